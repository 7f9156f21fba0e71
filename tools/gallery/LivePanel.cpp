// The gallery's live row: a button, a check box and two radio buttons that react in the real
// window, a status line, and progress bars (one of them running).

#include <string>

#include "gt/GTButton.h"
#include "gt/GTCheckBox.h"
#include "gt/GTProgress.h"
#include "gt/GTRadioButton.h"
#include "gt/GTSkinNames.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// A panel whose widgets react to input. The button counts clicks, the check box and the radio pair
// report their state in the status label, and only the rightmost progress bar moves, advanced by
// Tick.
class LivePanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        page.Panel(16, 738, 1228, 80);
        page.Title(30, 744, "试一试（真实窗口中可操作）· 进度条 GTProgress");
        m_button.SetSkinName(skin::TIPS_BTN_OK);
        m_button.SetGeometry(GTRect::FromSize(30, 772, 0, 0));
        m_button.LoadSkin();
        page.Add(m_button);
        m_check.SetSkinName(skin::BNFRAME_BTN_KX);
        m_check.SetGeometry(GTRect::FromSize(140, 766, 0, 0));
        m_check.LoadSkin();
        m_check.Layout();
        page.Add(m_check);
        m_game.SetSkinName(skin::BNFRAME_BTN_GAME);
        m_game.SetGeometry(GTRect::FromSize(260, 766, 0, 0));
        m_game.LoadSkin();
        // The game radio starts checked, so the pair opens with one selection, which `choose` then
        // keeps up.
        m_game.SetChecked(true);
        page.Add(m_game);
        m_kx.SetSkinName(skin::BNFRAME_BTN_KX);
        m_kx.SetGeometry(GTRect::FromSize(374, 766, 0, 0));
        m_kx.LoadSkin();
        page.Add(m_kx);
        m_status.SetGeometry(GTRect::FromSize(494, 772, 250, 32));
        m_status.SetFont(14, 400, FACE);
        m_status.SetTextColor(TEXT);
        m_status.SetText("点一点左边的控件");
        page.Add(m_status);

        // The counter goes up before the text is built, so the first click reads 1, the second 2.
        m_button.Clicked.connect([this](GTWidget*) {
            ++m_clicks;
            m_status.SetText("确定按钮被点击 " + std::to_string(m_clicks) + " 次");
        });
        m_check.Toggled.connect(
            [this](GTWidget*) { m_status.SetText(m_check.IsChecked() ? "复选框：选中" : "复选框：未选中"); });
        // One handler serves both radios. It checks the chosen one and clears the other, so the
        // two act as a group. A pointer that is neither radio clears both and shows the platform
        // text.
        auto choose = [this](GTWidget* chosen) {
            m_game.SetChecked(chosen == &m_game);
            m_kx.SetChecked(chosen == &m_kx);
            m_status.SetText(chosen == &m_game ? "单选：游戏大厅" : "单选：平台");
        };
        m_game.Chosen.connect(choose);
        m_kx.Chosen.connect(choose);

        // These two bars are fixed at 0 and 45 out of 100. The page keeps them and they are
        // disabled, so they only show a value.
        Progress(page, 760, 772, 150, 0);
        Progress(page, 920, 772, 150, 45);
        // This bar is set up like the helper's bars but is kept as a member and left enabled,
        // because Tick steps it.
        m_progress.SetImages(skin::PROGRESS_BAR_BG_LEFT, skin::PROGRESS_BAR_BG_MID, skin::PROGRESS_BAR_BG_RIGHT,
                             skin::PROGRESS_BAR);
        m_progress.SetRange(0, 100);
        // It starts full, so the first Tick wraps it to 0.
        m_progress.SetValue(100);
        m_progress.SetGeometry(GTRect::FromSize(1080, 772, 150, 31));
        page.Add(m_progress);
    }

    // Adding 1 and taking modulo 101 runs the value through every step from 0 to 100 within its
    // range: 99 becomes 100, and 100 becomes 0.
    void Tick() override { m_progress.SetValue((m_progress.Value() + 1) % 101); }

    // Any menu command id is shown in the status line; for example, id 7 gives "菜单命令 7".
    void OnMenuCommand(std::uint16_t id) override { m_status.SetText("菜单命令 " + std::to_string(id)); }

private:
    // Builds a display-only bar that the page keeps. Its height of 31 matches the trough pictures,
    // and the returned reference lets a caller adjust it further.
    static GTProgress& Progress(GalleryPage& page, int x, int y, int width, int value) {
        auto& progress = page.Keep(std::make_unique<GTProgress>());
        progress.SetImages(skin::PROGRESS_BAR_BG_LEFT, skin::PROGRESS_BAR_BG_MID, skin::PROGRESS_BAR_BG_RIGHT,
                           skin::PROGRESS_BAR);
        progress.SetRange(0, 100);
        progress.SetValue(value);
        progress.SetGeometry(GTRect::FromSize(x, y, width, 31));
        progress.SetWidgetEnabled(false);
        page.Add(progress);
        return progress;
    }

    GTButton m_button;
    GTCheckBox m_check;
    GTRadioButton m_game;
    GTRadioButton m_kx;
    GTLabel m_status;
    GTProgress m_progress;
    // Counts button clicks since Build; read only for the status text.
    int m_clicks { 0 };
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeLivePanel() { return std::make_unique<LivePanel>(); }

}  // namespace gallery
