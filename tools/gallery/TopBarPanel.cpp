// The gallery's launcher top bar at the launcher's width, signed in, on the game page.

#include "gt/GTMessages.h"
#include "launcher/CDlgFrameTop.h"
#include "tools/gallery/GalleryPanel.h"
#include "tools/gallery/WindowSnapshot.h"

namespace gallery {

namespace {

// The top bar's launcher in the gallery: never maximised, its requests lead nowhere.
class NoFrame : public CDlgFrameTopOwner {
public:
    void ShowHallPage() override {}
    void ShowPlatformPage() override {}
    platform::TargetId FrameTarget() const override { return 0; }
    bool IsFrameMaximized() const override { return false; }
    void MoveFrameTo(int, int) override {}
    void ShowAccountMenu(const GTRect&) override {}
};

class TopBarPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        // Below the update progress dialogs.
        const int top = MENU_PANEL_Y + 448;
        page.Panel(16, top, 1228, 112);
        page.Title(30, top + 6, "启动器顶栏 CDlgFrameTop（1022 宽，半透明 180/255，可拖动启动器）");
        const int width = 1022;
        m_topBar.OnCreate();
        m_topBar.OnSize(SIZE_RESTORED, width, CDlgFrameTop::HEIGHT);
        m_topBar.SetAccount("玩家一号");
        m_topBar.SelectGamePage();
        auto& view = page.Keep(std::make_unique<WindowSnapshot>(m_topBar, width, CDlgFrameTop::HEIGHT));
        view.SetLayered({ CDlgFrameTop::COLOR_KEY, CDlgFrameTop::ALPHA, LWA_COLORKEY | LWA_ALPHA });
        view.SetGeometry(GTRect::FromSize(30, top + 32, width, CDlgFrameTop::HEIGHT));
        view.SetWidgetEnabled(false);
        page.Add(view);
    }

private:
    NoFrame m_noFrame;
    CDlgFrameTop m_topBar { m_noFrame };
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeTopBarPanel() { return std::make_unique<TopBarPanel>(); }

}  // namespace gallery
