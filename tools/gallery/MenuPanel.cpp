// The gallery's menus and drop shadow: the launcher's tray menu with a sub-menu, opened and
// browsed by keys, and a small window with its shadow. In the real window both are windows of
// their own over the gallery; the picture drawn without a display paints them where those
// windows would be.

#include "gt/GTBorder.h"
#include "gt/GTComboBoxEx.h"
#include "gt/GTMenu.h"
#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTPopMenu.h"
#include "gt/GTShadowPicture.h"
#include "gt/GTShandowCtrl.h"
#include "gt/GTSkinNames.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// Where the tray menu opens and where the sample window sits (gallery client coordinates).
constexpr GTPoint TRAY_MENU_AT { 940, MENU_PANEL_Y + 10 };
const GTRect SHADOW_SAMPLE = GTRect::FromSize(650, MENU_PANEL_Y + 24, 260, 80);
// The launcher's tray and account commands.
constexpr std::uint32_t CMD_RESTORE = 1333;
constexpr std::uint32_t CMD_SWITCH = 1334;
constexpr std::uint32_t CMD_ACCOUNT = 1335;
constexpr std::uint32_t CMD_EXIT = 1336;
constexpr std::uint32_t CMD_PASSWORD = 1337;
constexpr std::uint32_t CMD_FEEDBACK = 1338;

// A small window that shows its drop shadow: a framed panel with two lines of text.
class ShadowSample : public GTWindow {
public:
    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        m_frame.SetSkin(skin::CHATPANEL_CTRLFRAME);
        Root().AddChild(&m_frame);
        for (GTLabel* label : { &m_title, &m_line }) {
            label->SetTextColor(TEXT);
            Root().AddChild(label);
        }
        m_title.SetFont(16, 700, FACE);
        m_title.SetTextColor(HOT_TEXT);
        m_title.SetText("带阴影的窗口");
        m_line.SetFont(13, 400, FACE);
        m_line.SetText("阴影窗口穿透点击，随窗口移动、缩放、显隐");
        return 0;
    }
    void OnSize(int type, int width, int height) override {
        GTWindow::OnSize(type, width, height);
        m_frame.SetGeometry(GTRect::FromSize(0, 0, width, height));
        m_title.SetGeometry(GTRect::FromSize(14, 12, width - 28, 24));
        m_line.SetGeometry(GTRect::FromSize(14, 42, width - 28, 22));
    }

private:
    GTBorder m_frame;
    GTLabel m_title;
    GTLabel m_line;
};

// Draws a shadow picture for a window at `place` (picture coordinates).
void DrawShadow(cairo_t* cr, const GTRect& place, const platform::WindowRegion& shape) {
    const GTShadowStyle style;
    std::unique_ptr<GTImage> picture = MakeShadowPicture(style, place.Width(), place.Height(), shape);
    const GTRect at = ShadowRectFor(style, place);
    GTPainter painter(cr, false);
    painter.DrawSurface(picture->Surface(), GTRect::FromSize(0, 0, picture->Width(), picture->Height()), at);
}

class MenuPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        m_window = &page.Window();
        page.Panel(16, MENU_PANEL_Y, 1228, 112);
        page.Title(30, MENU_PANEL_Y + 6, "菜单与阴影 GTMenu · GTPopMenu · GTShandowCtrl");
        m_menuButton.SetSkinName(skin::NAME_BTNNAME);
        m_menuButton.SetCaption("托盘菜单");
        m_menuButton.SetFont(FACE);
        m_menuButton.SetTextColor(TEXT);
        m_menuButton.SetGeometry(GTRect::FromSize(30, MENU_PANEL_Y + 44, 0, 0));
        m_menuButton.LoadSkin();
        page.Add(m_menuButton);
        m_menuButton.Clicked.connect([this](GTWidget*) {
            const GTRect& b = m_menuButton.Geometry();
            OpenTrayMenu(GTPoint { b.left, b.bottom }, false);
        });
        page.Text(200, MENU_PANEL_Y + 36, 420, 20, "托盘菜单：子菜单「更多」，「切换账号」未登录时禁用", TEXT, 13);
        page.Text(200, MENU_PANEL_Y + 58, 420, 20, "方向键、回车、Esc；点菜单外关闭；命令投递给所属窗口", TEXT, 13);
        page.Text(200, MENU_PANEL_Y + 80, 420, 20, "阴影只在合成器运行时出现；每个菜单也带阴影", TEXT, 13);

        // The launcher's tray menu, with the account menu's commands as a sub-menu.
        m_trayMenu.SetBackgroundSkin(skin::MENU_BKG);
        m_trayMenu.AddItem(CMD_RESTORE, "显示主界面");
        m_trayMenu.AddSeparator();
        m_trayMenu.AddItem(CMD_SWITCH, "切换账号", skin::MENU_ICON);
        m_trayMenu.AddItem(CMD_FEEDBACK, "反馈");
        auto more = std::make_unique<GTMenu>();
        more->SetBackgroundSkin(skin::MENU_BKG);
        more->AddItem(CMD_ACCOUNT, "账号详情");
        more->AddItem(CMD_PASSWORD, "修改密码");
        m_trayMenu.AddSubMenu("更多", std::move(more));
        m_trayMenu.AddSeparator();
        m_trayMenu.AddItem(CMD_EXIT, "退出");
        m_trayMenu.SetItemEnabled(CMD_SWITCH, false);
        m_trayMenu.SetOwner(m_window);
        m_shadowSample.OnCreate();
        m_shadowSample.OnSize(SIZE_RESTORED, SHADOW_SAMPLE.Width(), SHADOW_SAMPLE.Height());
    }

    // The menu windows and the sample window with its shadow, once the gallery is shown.
    void OpenLive() override {
        m_trayMenu.Create(m_window);
        GTRect sample = SHADOW_SAMPLE;
        m_window->ClientToScreen(sample.left, sample.top);
        m_shadowSample.CreateHostWindow(
            GTRect::FromSize(sample.left, sample.top, SHADOW_SAMPLE.Width(), SHADOW_SAMPLE.Height()), "带阴影的窗口",
            WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, m_window);
        m_sampleShadow.Attach(m_shadowSample);
        OpenTrayMenu(TRAY_MENU_AT, true);
    }

    // The same menus, opened without windows at the same places.
    void PrepareForPicture() override { OpenTrayMenu(TRAY_MENU_AT, true); }

    // The sample window with its shadow, then every open menu with its shadow.
    void DrawOver(cairo_t* cr) override {
        DrawShadow(cr, SHADOW_SAMPLE, platform::WindowRegion());
        cairo_save(cr);
        cairo_translate(cr, SHADOW_SAMPLE.left, SHADOW_SAMPLE.top);
        {
            GTPainter painter(cr, false);
            GTRect all = GTRect::FromSize(0, 0, SHADOW_SAMPLE.Width(), SHADOW_SAMPLE.Height());
            m_shadowSample.Root().InvalidateRect(all, true);
            m_shadowSample.Root().Paint(painter);
        }
        cairo_restore(cr);
        for (GTMenu* menu = &m_trayMenu; menu && menu->IsShown(); menu = menu->OpenSubMenu()) {
            const GTRect& place = menu->ScreenRect();
            DrawShadow(
                cr, place,
                platform::WindowRegion::RoundRect(platform::WindowRect { 0, 0, place.Width(), place.Height() }, 5, 5));
            cairo_save(cr);
            cairo_translate(cr, place.left, place.top);
            {
                GTPainter painter(cr, false);
                menu->PaintMenu(painter);
            }
            cairo_restore(cr);
        }
    }

private:
    // Opens the tray menu at a client point; `browse` then walks the keys down to 更多 and into
    // its sub-menu, so both menus show a highlighted entry.
    void OpenTrayMenu(GTPoint at, bool browse) {
        m_window->ClientToScreen(at.x, at.y);
        m_trayMenu.ShowAt(at.x, at.y);
        if (!browse) return;
        platform::KeyInput key;
        for (std::uint32_t code : { GT_VK_DOWN, GT_VK_DOWN, GT_VK_DOWN, GT_VK_RIGHT, GT_VK_DOWN }) {
            key.keyCode = code;
            m_trayMenu.OnKeyDown(key);
        }
    }

    GTWindow* m_window { nullptr };
    GTComboBoxEx m_menuButton;
    GTPopMenu m_trayMenu { &m_menuButton };
    ShadowSample m_shadowSample;
    GTShandowCtrl m_sampleShadow;
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeMenuPanel() { return std::make_unique<MenuPanel>(); }

}  // namespace gallery
