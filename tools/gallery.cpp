// gallery: every control of the toolkit in each of its states, on the default skin, and the
// secondary dialogs (both confirmations, both hint-overlay steps, the loading animation), the
// tray menu and the drop shadow, the update progress dialog and the launcher's top bar.
//
//   gallery                 opens a real window (drag it by its top band; the bottom row reacts
//                           to the mouse; close it with its close button); the tray menu opens
//                           over it, beside a small window with its drop shadow
//   gallery --png FILE      draws the same picture into FILE without a display
//   --skin SCHEMA           another skin than skin/default/index.schema beside the program
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/PathUtils.h"
#include "game/CPictureEx.h"
#include "game/GameMessages.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTCheckBox.h"
#include "gt/GTComboBoxEx.h"
#include "gt/GTFontPool.h"
#include "gt/GTLabel.h"
#include "gt/GTLinkLabel.h"
#include "gt/GTMenu.h"
#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTPicture.h"
#include "gt/GTPopMenu.h"
#include "gt/GTProgress.h"
#include "gt/GTRadioButton.h"
#include "gt/GTResourceManager.h"
#include "gt/GTRichText.h"
#include "gt/GTShadowPicture.h"
#include "gt/GTShandowCtrl.h"
#include "gt/GTSkinNames.h"
#include "gt/GTWindow.h"
#include "launcher/CDlgFrameTop.h"
#include "launcher/CDlgProgress.h"
#include "launcher/CDlgShadowWnd.h"
#include "launcher/KXSetupDlg.h"
#include "platform/Application.h"
#include "platform/LayeredPixels.h"

namespace {

constexpr int WINDOW_WIDTH = 1260;
constexpr int WINDOW_HEIGHT = 1806;
constexpr int TOP_BAND = 71;
constexpr GTColor TEXT = GTRgb(0x96, 0x96, 0x96);
constexpr GTColor HOT_TEXT = GTRgb(0xF6, 0xC2, 0x78);
constexpr const char* FACE = "微软雅黑";
constexpr std::uint32_t TIMER_PROGRESS = 1;
constexpr std::uint32_t TIMER_MENUS = 2;

// ---- Menus and the drop shadow: section constants ----
constexpr int MENU_PANEL_Y = 1204;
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
        m_frame.SetSkin(skin::CHATPANEL_CTRLFRAME, 5, 5, 5, 5);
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

enum class Look { Normal, Hot, Pushed, Disabled };

// ---- the secondary dialogs' section ----

// A window built without a desktop window, shown as a picture inside the gallery: its whole tree
// painted at its own size, with a layered window's colour key and alpha applied as the screen
// would show them, scaled into the widget. Optionally over a stand-in web page (what the hint
// overlay lies on) and cut to a rounded shape (the confirmation's region).
class WindowSnapshot : public GTWidget {
public:
    WindowSnapshot(GTWindow& window, int width, int height) : m_window(window), m_width(width), m_height(height) {}

    void SetLayered(const platform::LayeredAttributes& attributes) {
        m_layered = true;
        m_attributes = attributes;
    }
    void SetOverPage(bool overPage) { m_overPage = overPage; }
    void SetCornerEllipse(int ellipse) { m_cornerEllipse = ellipse; }

    // Overridden from GTWidget:
    void PaintSelf(GTPainter& painter) override {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        cairo_t* cr = cairo_create(image);
        {
            const GTRect all = GTRect::FromSize(0, 0, m_width, m_height);
            GTPainter window(cr, false);
            m_window.Root().InvalidateRect(all, true);
            m_window.Root().Paint(window);
        }
        cairo_destroy(cr);
        cairo_surface_flush(image);
        if (m_layered)
            platform::ApplyLayeredAttributes(cairo_image_surface_get_data(image), m_width, m_height,
                                             cairo_image_surface_get_stride(image), { 0, 0, m_width, m_height },
                                             m_attributes);
        cairo_surface_mark_dirty(image);

        const GTRect own = GTRect::FromSize(0, 0, Width(), Height());
        if (m_cornerEllipse) painter.IntersectClipRoundRect(own, m_cornerEllipse, m_cornerEllipse);
        if (m_overPage) PaintPage(painter, own);
        cairo_t* target = painter.Context();
        cairo_save(target);
        cairo_scale(target, static_cast<double>(Width()) / m_width, static_cast<double>(Height()) / m_height);
        cairo_set_source_surface(target, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(target), CAIRO_FILTER_GOOD);
        cairo_paint(target);
        cairo_restore(target);
        cairo_surface_destroy(image);
    }

private:
    // A light page with a banner and lines of text, as the platform page shows under the hint.
    static void PaintPage(GTPainter& painter, const GTRect& r) {
        painter.FillRect(r, GTRgb(0xF7, 0xF4, 0xEC));
        painter.FillRect(GTRect { r.left, r.top, r.right, r.top + r.Height() / 4 }, GTRgb(0x3A, 0x6E, 0x9E));
        for (int i = 0; i < 6; ++i) {
            const int y = r.top + r.Height() / 3 + i * 14;
            painter.FillRect(GTRect { r.left + 12, y, r.right - 12 - (i % 3) * 30, y + 6 }, GTRgb(0xC8, 0xC2, 0xB4));
        }
    }

    GTWindow& m_window;
    int m_width;
    int m_height;
    bool m_layered { false };
    platform::LayeredAttributes m_attributes;
    bool m_overPage { false };
    int m_cornerEllipse { 0 };
};

// The memory picture of an animated picture, for the gallery drawn without a display.
class CanvasView : public GTWidget {
public:
    explicit CanvasView(const CPictureEx& picture) : m_picture(picture) {}

    // Overridden from GTWidget:
    void PaintSelf(GTPainter& painter) override {
        if (const GTImage* canvas = m_picture.Canvas()) {
            const GTRect all = GTRect::FromSize(0, 0, canvas->Width(), canvas->Height());
            painter.DrawImage(*canvas, all, all);
        }
    }

private:
    const CPictureEx& m_picture;
};

// The confirmation's owner in the gallery: its buttons lead nowhere.
class NoOwner : public KXSetupDlgOwner {
public:
    platform::TargetId MainWindowTarget() const override { return 0; }
    void Logout() override {}
    void ConfirmationDeclined() override {}
};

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

class GalleryWindow : public GTWindow {
public:
    GalleryWindow() = default;

    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        return CreateWidgets() ? 0 : -1;
    }

    bool CreateWidgets() override {
        m_background.SetSkin(skin::BNFRAME_BG, 240, 100, 240, 50);
        Root().AddChild(&m_background);
        m_topBand.SetSkin(skin::FRAME_TOP_BKG, 240, 0, 240, 0);
        Root().AddChild(&m_topBand);
        Text(24, 18, 700, 32, "GT 控件一览 · 默认皮肤", HOT_TEXT, 24, 700, true);
        Text(24, 46, 900, 20,
             "每个控件的每种状态：常态、悬停、按下、禁用（单选与复选：未选中与选中）。背景、顶栏与各面板均为九宫格 "
             "GTBorder。",
             TEXT, 14);

        BuildButtons();
        BuildToggles();
        BuildTexts();
        BuildPictures();
        BuildLiveRow();
        BuildRichText();
        BuildDialogs();
        BuildMenuSection();
        BuildProgressDialogs();
        BuildTopBar();

        for (GTButton* b : { &m_minimize, &m_close }) Root().AddChild(b);
        m_minimize.SetSkinName(skin::LOGIN_ICON_BTNMIN);
        m_minimize.LoadSkin();
        m_close.SetSkinName(skin::LOGIN_ICON_BTNCLOSE);
        m_close.LoadSkin();
        m_minimize.Clicked.connect([this](GTWidget*) { Post(WM_SYSCOMMAND, SC_MINIMIZE); });
        m_close.Clicked.connect([this](GTWidget*) { Post(WM_CLOSE); });
        SetTimer(TIMER_PROGRESS, 60);
        SetTimer(TIMER_MENUS, 400);
        return true;
    }

    void OnSize(int type, int width, int height) override {
        GTWindow::OnSize(type, width, height);
        m_background.SetGeometry(GTRect::FromSize(0, 0, width, height));
        m_topBand.SetGeometry(GTRect::FromSize(0, 0, width, TOP_BAND));
        m_close.SetGeometry(GTRect::FromSize(width - 20 - m_close.Width(), 8, m_close.Width(), m_close.Height()));
        m_minimize.SetGeometry(GTRect::FromSize(m_close.Geometry().left - 5 - m_minimize.Width(), 8, m_minimize.Width(),
                                                m_minimize.Height()));
        SetWindowRegion(platform::WindowRegion::RoundRect({ 0, 0, width, height }, 4, 4));
    }

    int OnHitTest(int x, int y) override {
        if (y >= TOP_BAND) return HTCLIENT;
        for (GTButton* b : { &m_minimize, &m_close }) {
            if (b->Geometry().Contains(x, y)) return HTCLIENT;
        }
        return HTCAPTION;
    }

    void OnTimer(std::uint32_t id) override {
        if (id == TIMER_MENUS) {
            KillTimer(TIMER_MENUS);
            OpenLiveMenuSection();
        }
        if (id != TIMER_PROGRESS) return;
        m_liveProgress.SetValue((m_liveProgress.Value() + 1) % 101);
    }

    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        GTWindow::OnPaint(surface, area);
        // The still "hovered" link learns where its text lies from its first paint.
        if (m_hoveredLink && !m_hoveredLink->IsHover()) HoverStillLink();
        // The rich text's second link starts out hovered, once its first paint placed it.
        if (!m_richHoverShown) HoverRichLink();
    }

    void OnDestroy() override {
        KillTimer(TIMER_PROGRESS);
        KillTimer(TIMER_MENUS);
        if (platform::Application* app = platform::Application::Current()) app->MainWindowDestroyed();
    }

    // Draws the whole window into a picture (no display needed); true when it was written.
    bool WritePng(const std::string& path) {
        OpenMenuSectionPicture();
        // The links learn where their text lies in a first pass; then the hovered copy shows hover.
        Render(nullptr);
        HoverStillLink();
        HoverRichLink();
        return Render(path.c_str());
    }

private:
    void HoverRichLink() {
        if (m_richText.Links().size() < 2) return;
        const GTRect& hit = m_richText.Links()[1].rect;
        m_richText.OnMouseMove(GTEvent::Mouse(GTEvent::MouseMove, hit.left + 1, hit.top + 1, 0));
        m_richHoverShown = true;
    }

    void HoverStillLink() {
        const GTRect& hit = m_hoveredLink->Links().front().hitRect;
        if (!hit.IsEmpty())
            m_hoveredLink->OnMouseEnter(GTEvent::Mouse(GTEvent::MouseEnter, hit.left + 1, hit.top + 1, 0));
    }

    bool Render(const char* path) {
        int width = Root().Width(), height = Root().Height();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(image);
        {
            GTRect all = GTRect::FromSize(0, 0, width, height);
            GTPainter painter(cr, all);
            Root().InvalidateRect(all, true);
            Root().Paint(painter);
        }
        DrawMenuSectionWindows(cr);
        cairo_destroy(cr);
        bool written = !path || cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(image);
        return written;
    }

    template <typename T>
    T& Keep(std::unique_ptr<T> widget) {
        T& ref = *widget;
        m_owned.push_back(std::move(widget));
        return ref;
    }

    GTLabel& Text(int x, int y, int width, int height, const std::string& text, GTColor color, int size = 14,
                  int weight = 400, bool shadow = false) {
        auto& label = Keep(std::make_unique<GTLabel>());
        label.SetText(text);
        label.SetFont(size, weight, FACE);
        label.SetTextColor(color);
        label.SetShadowColor(GTRgb(0, 0, 0));
        label.SetShadow(shadow);
        label.SetGeometry(GTRect::FromSize(x, y, width, height));
        Root().AddChild(&label);
        return label;
    }

    void Title(int x, int y, const std::string& text) { Text(x, y, 560, 22, text, HOT_TEXT, 15, 700); }

    // A frame behind a section.
    void Panel(int x, int y, int width, int height) {
        auto& panel = Keep(std::make_unique<GTBorder>());
        panel.SetSkin(skin::CHATPANEL_CTRLFRAME, 5, 5, 5, 5);
        panel.SetGeometry(GTRect::FromSize(x, y, width, height));
        panel.SetWidgetEnabled(false);
        Root().AddChild(&panel);
    }

    static void Apply(GTButton& button, Look look) {
        switch (look) {
            case Look::Normal: break;
            case Look::Hot: button.SetHot(true); break;
            case Look::Pushed: button.OnKeyDown(GTEvent::Key(GTEvent::KeyDown, GT_VK_SPACE, 1, 0, 0)); break;
            case Look::Disabled: button.SetEnabled(false); break;
        }
    }

    // A copy of a control that shows one state and does not react to the mouse.
    template <typename T>
    T& Still(int x, int y, const std::string& skinName, const std::string& caption = {}) {
        auto& control = Keep(std::make_unique<T>());
        control.SetGeometry(GTRect::FromSize(x, y, 0, 0));
        control.SetSkinName(skinName);
        control.SetCaption(caption);
        control.SetTextColor(TEXT);
        control.LoadSkin();
        control.Layout();
        control.SetWidgetEnabled(false);
        Root().AddChild(&control);
        return control;
    }

    // One row of a button table: the skin names drawn side by side in each of the four states,
    // centred on the row.
    int ButtonRow(int y, int cell, const std::string& label, const std::vector<std::string>& names,
                  const std::string& caption = {}) {
        int rowHeight = 24;
        std::vector<GTButton*> made;
        const Look looks[] = { Look::Normal, Look::Hot, Look::Pushed, Look::Disabled };
        for (int column = 0; column < 4; ++column) {
            int x = 190 + column * cell;
            for (const std::string& name : names) {
                GTButton& b = caption.empty() ? Still<GTButton>(x, y, name) : Still<GTComboBoxEx>(x, y, name, caption);
                if (!caption.empty()) b.SetFont(FACE);
                Apply(b, looks[column]);
                x += b.Width() + 4;
                rowHeight = std::max(rowHeight, b.Height());
                made.push_back(&b);
            }
        }
        for (GTButton* b : made) {
            const GTRect& g = b->Geometry();
            b->SetGeometry(g.Offset(0, (rowHeight - g.Height()) / 2));
        }
        Text(36, y, 150, rowHeight, label, TEXT, 13);
        return y + rowHeight + 8;
    }

    void StateHeader(int y, int cell, int first = 190) {
        const char* names[] = { "常态 normal", "悬停 hot", "按下 pushed", "禁用 disable" };
        for (int i = 0; i < 4; ++i) Text(first + i * cell, y, cell - 8, 20, names[i], HOT_TEXT, 12);
    }

    void BuildButtons() {
        Panel(16, 84, 660, 478);
        Title(30, 90, "按钮 GTButton");
        const int cell = 118;
        StateHeader(114, cell);
        int y = 140;
        y = ButtonRow(y, cell, "窗口按钮",
                      { skin::LOGIN_ICON_BTNMIN, skin::LOGIN_ICON_BTNMAX, skin::LOGIN_ICON_BTNRESTORE,
                        skin::LOGIN_ICON_BTNCLOSE });
        y = ButtonRow(y, cell, "新闻", { skin::BNFRAME_BTN_NEWS });
        y = ButtonRow(y, cell, "论坛", { skin::BNFRAME_BTN_FORUM });
        y = ButtonRow(y, cell, "客服", { skin::BNFRAME_BTN_CUSTOMS });
        y = ButtonRow(y, cell, "刷新 · 截图", { skin::TOOLBAR_BTNREFRESH, skin::TOOLBAR_BTNCAPTURE });
        y = ButtonRow(y, cell, "充值", { skin::TOOLBAR_BTNCHARGE });
        y = ButtonRow(y, cell, "工具栏论坛", { skin::TOOLBAR_BTNFORUM });
        y = ButtonRow(y, cell, "工具栏客服", { skin::TOOLBAR_BTNCUSTOM });
        y = ButtonRow(y, cell, "确定", { skin::TIPS_BTN_OK });
        y = ButtonRow(y, cell, "取消", { skin::TIPS_BTN_CANCEL });
        ButtonRow(y, cell, "提示层关闭", { skin::KX_SHADOW_BTNCLOSE });

        Panel(16, 570, 1228, 160);
        Title(30, 576, "宽按钮与下拉按钮 GTButton · GTComboBoxEx");
        const int wide = 256;
        StateHeader(598, wide);
        y = 622;
        y = ButtonRow(y, wide, "清除缓存", { skin::TOOLBAR_BTNCLEARCACHE });
        y = ButtonRow(y, wide, "截图另存", { skin::TOOLBAR_BTNCAPTUREIMG });
        ButtonRow(y, wide, "账号（下拉）", { skin::NAME_BTNNAME }, "玩家一号");
    }

    void BuildToggles() {
        const int x0 = 692;
        Panel(684, 84, 560, 232);
        Title(x0 + 6, 90, "单选按钮 GTRadioButton · 复选框 GTCheckBox");
        const char* heads[] = { "未选中", "未选中悬停", "选中", "选中悬停", "禁用" };
        for (int i = 0; i < 5; ++i) Text(x0 + 6 + i * 108, 112, 104, 20, heads[i], HOT_TEXT, 12);
        struct Row {
            const char* name;
            bool radio;
        };
        const Row rows[] = { { skin::BNFRAME_BTN_GAME, true },
                             { skin::BNFRAME_BTN_KX, true },
                             { skin::BNFRAME_BTN_KX, false } };
        int y = 134;
        for (const Row& row : rows) {
            for (int i = 0; i < 5; ++i) {
                int x = x0 - 2 + i * 108;
                GTCheckBox& c = row.radio ? Still<GTRadioButton>(x, y, row.name) : Still<GTCheckBox>(x, y, row.name);
                c.SetChecked(i == 2 || i == 3);
                if (i == 1 || i == 3) c.SetHot(true);
                if (i == 4) c.SetEnabled(false);
            }
            y += 54;
        }
        Text(x0 + 6, 292, 540, 18, "上两行为单选（页面切换），下一行同一图片作复选框", TEXT, 12);
    }

    void BuildTexts() {
        const int x0 = 692;
        Panel(684, 324, 560, 108);
        Title(x0 + 6, 330, "文字 GTLabel · GTLinkLabel");
        Text(x0 + 6, 354, 260, 24, "普通文字 #969696", TEXT, 16);
        Text(x0 + 276, 354, 260, 24, "高亮文字 #F6C278", HOT_TEXT, 16);
        Text(x0 + 6, 378, 260, 24, "带阴影的文字", GTRgb(0xF0, 0xE6, 0xD2), 18, 700, true);
        Text(x0 + 276, 378, 260, 24, "Hi,欢迎您回来！", GTRgb(0x5E, 0x99, 0xC6), 20, 700);

        auto& normalLink = Keep(std::make_unique<GTLinkLabel>());
        normalLink.SetFont(FACE);
        normalLink.SetLink("链接：官方网站", "http://example.invalid/news/index", TEXT);
        normalLink.SetLinkColors(TEXT, HOT_TEXT);
        normalLink.SetGeometry(GTRect::FromSize(x0 + 6, 402, 260, 24));
        normalLink.SetWidgetEnabled(false);
        Root().AddChild(&normalLink);
        auto& hoveredLink = Keep(std::make_unique<GTLinkLabel>());
        hoveredLink.SetFont(FACE);
        hoveredLink.SetLink("链接悬停：官方论坛", "http://example.invalid/", TEXT);
        hoveredLink.SetLinkColors(TEXT, HOT_TEXT);
        hoveredLink.SetGeometry(GTRect::FromSize(x0 + 276, 402, 260, 24));
        hoveredLink.SetWidgetEnabled(false);
        Root().AddChild(&hoveredLink);
        m_hoveredLink = &hoveredLink;
    }

    GTPicture& Picture(int x, int y, const std::string& name) {
        auto& picture = Keep(std::make_unique<GTPicture>());
        picture.SetGeometry(GTRect::FromSize(x, y, 0, 0));
        Root().AddChild(&picture);
        picture.SetPicture(name);
        picture.SetWidgetEnabled(false);
        return picture;
    }

    void BuildPictures() {
        const int x0 = 692;
        Panel(684, 440, 560, 122);
        Title(x0 + 6, 446, "图片 GTPicture");
        Picture(x0 + 8, 470, skin::TIPS_MSG_EXIT);
        Picture(x0 + 208, 470, skin::TIPS_MSG_SWITCH);
        Picture(x0 + 410, 472, skin::PUSHMSG_ICON);
        Picture(x0 + 436, 472, skin::MENU_ICON);
        const char* steps[] = { skin::PROGRESS_STATUS_1, skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2,
                                skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3 };
        for (int i = 0; i < 5; ++i) Picture(x0 + 8 + i * 104, 524, steps[i]);
    }

    GTProgress& Progress(int x, int y, int width, int value) {
        auto& progress = Keep(std::make_unique<GTProgress>());
        progress.SetImages(skin::PROGRESS_BAR_BG_LEFT, skin::PROGRESS_BAR_BG_MID, skin::PROGRESS_BAR_BG_RIGHT,
                           skin::PROGRESS_BAR);
        progress.SetRange(0, 100);
        progress.SetValue(value);
        progress.SetGeometry(GTRect::FromSize(x, y, width, 31));
        progress.SetWidgetEnabled(false);
        Root().AddChild(&progress);
        return progress;
    }

    void BuildLiveRow() {
        Panel(16, 738, 1228, 80);
        Title(30, 744, "试一试（真实窗口中可操作）· 进度条 GTProgress");
        m_liveButton.SetSkinName(skin::TIPS_BTN_OK);
        m_liveButton.SetGeometry(GTRect::FromSize(30, 772, 0, 0));
        m_liveButton.LoadSkin();
        Root().AddChild(&m_liveButton);
        m_liveCheck.SetSkinName(skin::BNFRAME_BTN_KX);
        m_liveCheck.SetGeometry(GTRect::FromSize(140, 766, 0, 0));
        m_liveCheck.LoadSkin();
        m_liveCheck.Layout();
        Root().AddChild(&m_liveCheck);
        m_liveGame.SetSkinName(skin::BNFRAME_BTN_GAME);
        m_liveGame.SetGeometry(GTRect::FromSize(260, 766, 0, 0));
        m_liveGame.LoadSkin();
        m_liveGame.SetChecked(true);
        Root().AddChild(&m_liveGame);
        m_liveKx.SetSkinName(skin::BNFRAME_BTN_KX);
        m_liveKx.SetGeometry(GTRect::FromSize(374, 766, 0, 0));
        m_liveKx.LoadSkin();
        Root().AddChild(&m_liveKx);
        m_liveStatus.SetGeometry(GTRect::FromSize(494, 772, 250, 32));
        m_liveStatus.SetFont(14, 400, FACE);
        m_liveStatus.SetTextColor(TEXT);
        m_liveStatus.SetText("点一点左边的控件");
        Root().AddChild(&m_liveStatus);

        m_liveButton.Clicked.connect([this](GTWidget*) {
            ++m_clicks;
            m_liveStatus.SetText("确定按钮被点击 " + std::to_string(m_clicks) + " 次");
        });
        m_liveCheck.Toggled.connect(
            [this](GTWidget*) { m_liveStatus.SetText(m_liveCheck.IsChecked() ? "复选框：选中" : "复选框：未选中"); });
        auto choose = [this](GTWidget* chosen) {
            m_liveGame.SetChecked(chosen == &m_liveGame);
            m_liveKx.SetChecked(chosen == &m_liveKx);
            m_liveStatus.SetText(chosen == &m_liveGame ? "单选：游戏大厅" : "单选：平台");
        };
        m_liveGame.Chosen.connect(choose);
        m_liveKx.Chosen.connect(choose);

        Progress(760, 772, 150, 0);
        Progress(920, 772, 150, 45);
        m_liveProgress.SetImages(skin::PROGRESS_BAR_BG_LEFT, skin::PROGRESS_BAR_BG_MID, skin::PROGRESS_BAR_BG_RIGHT,
                                 skin::PROGRESS_BAR);
        m_liveProgress.SetRange(0, 100);
        m_liveProgress.SetValue(100);
        m_liveProgress.SetGeometry(GTRect::FromSize(1080, 772, 150, 31));
        Root().AddChild(&m_liveProgress);
    }

    void BuildRichText() {
        Panel(16, 826, 1228, 104);
        Title(30, 832, "富文本 GTRichText（粗体、颜色、换行、自动折行、链接；第二个链接为悬停状态）");
        GTRichText::TextStyle style;
        style.lineHeight = 20;
        m_richText.SetTextStyle(style);
        m_richText.SetTextColor(TEXT);
        GTRichText::LinkStyle links;
        links.linkColor = GTRgb(0x5E, 0x99, 0xC6);
        links.hoverColor = HOT_TEXT;
        links.pressedColor = GTRgb(0xF0, 0xE6, 0xD2);
        links.hoverFont = GTFontPool::Instance().Lookup(GTFontPool::UNDERLINE);
        m_richText.SetLinkStyle(links);
        m_richText.SetText(
            "<b>Talvane 微端</b> 版本 1.1.6.0<br/>游戏的<c color=\"F6C278\">资源文件</c>会在后台自动更新，"
            "遇到问题请访问+ <a href=\"http://www.example.invalid/\" id=\"1\">官方网站</a>+ 或+ "
            "<a href=\"http://bbs.example.invalid/\" id=\"2\">玩家论坛</a>。这一段文字较长，用来展示在控件右边缘"
            "自动折行的效果：折行只落在完整的字符之间，<c color=\"E07060\">多字节字符绝不会从中间截断</c>。");
        m_richText.SetGeometry(GTRect::FromSize(30, 858, 640, 64));
        Root().AddChild(&m_richText);
        m_richStatus.SetGeometry(GTRect::FromSize(700, 856, 530, 24));
        m_richStatus.SetFont(14, 400, FACE);
        m_richStatus.SetTextColor(TEXT);
        m_richStatus.SetText("点一点左边的链接");
        Root().AddChild(&m_richStatus);
        m_richText.LinkClicked.connect([this](GTWidget*, const std::string& text, const std::string& target) {
            m_richStatus.SetText("链接「" + text + "」→ " + target);
        });
    }

    // Both confirmations, both overlay steps (an overlay over a launcher of 522 × 462, drawn at
    // 45 %) and the loading animation: playing in a child window of the real gallery, its first
    // frame in the picture drawn without a display.
    void BuildDialogs() {
        const int top = 938;
        Panel(16, top, 1228, 258);
        Title(30, top + 6, "次级窗口 KXSetupDlg · CDlgShadowWnd · 动画 CPictureEx");
        const int y = top + 28;

        const char* modes[] = { "确认：退出（模式 0）", "确认：切换账号（模式 1）" };
        for (int mode = 0; mode < 2; ++mode) {
            KXSetupDlg& dialog = m_confirmations[mode];
            dialog.OnCreate();
            dialog.OnSize(SIZE_RESTORED, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT);
            dialog.SetMode("", mode);
            const int x = 30 + mode * (KXSetupDlg::WIDTH + 10);
            auto& view = Keep(std::make_unique<WindowSnapshot>(dialog, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT));
            view.SetCornerEllipse(4);
            view.SetGeometry(GTRect::FromSize(x, y, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT));
            view.SetWidgetEnabled(false);
            Root().AddChild(&view);
            Text(x, y + KXSetupDlg::HEIGHT + 1, KXSetupDlg::WIDTH, 16, modes[mode], TEXT, 12);
        }

        const int overlayWidth = 520, overlayHeight = 360;
        const int shownWidth = overlayWidth * 45 / 100, shownHeight = overlayHeight * 45 / 100;
        const char* steps[] = { "提示层：第一步", "提示层：第二步（点击第一步按钮后）" };
        for (int step = 0; step < 2; ++step) {
            CDlgShadowWnd& overlay = m_overlays[step];
            overlay.OnCreate();
            overlay.OnSize(SIZE_RESTORED, overlayWidth, overlayHeight);
            if (step == 1) overlay.Step1Button().Clicked.emit(&overlay.Step1Button());
            const int x = 694 + step * (shownWidth + 12);
            auto& view = Keep(std::make_unique<WindowSnapshot>(overlay, overlayWidth, overlayHeight));
            view.SetLayered({ CDlgShadowWnd::COLOR_KEY, CDlgShadowWnd::ALPHA, LWA_COLORKEY | LWA_ALPHA });
            view.SetOverPage(true);
            view.SetGeometry(GTRect::FromSize(x, y, shownWidth, shownHeight));
            view.SetWidgetEnabled(false);
            Root().AddChild(&view);
            Text(x, y + shownHeight + 2, shownWidth, 18, steps[step], TEXT, 12);
        }

        const int pictureX = 1186, pictureY = y + 24;
        if (m_loading.Load(IDR_GIF_LOADING)) {
            const GTSize size = m_loading.PictureSize();
            if (IsWindow())
                m_loading.CreateHostWindow(GTRect::FromSize(pictureX, pictureY, size.width, size.height),
                                           WS_CHILD | WS_VISIBLE, this);
            m_loading.Draw();
            auto& view = Keep(std::make_unique<CanvasView>(m_loading));
            view.SetGeometry(GTRect::FromSize(pictureX, pictureY, size.width, size.height));
            view.SetWidgetEnabled(false);
            Root().AddChild(&view);
        }
        Text(pictureX, pictureY + 54, 58, 18, "加载动画", TEXT, 12);
    }

    // ---- Menus and the drop shadow ----

    void BuildMenuSection() {
        Panel(16, MENU_PANEL_Y, 1228, 112);
        Title(30, MENU_PANEL_Y + 6, "菜单与阴影 GTMenu · GTPopMenu · GTShandowCtrl");
        m_menuButton.SetSkinName(skin::NAME_BTNNAME);
        m_menuButton.SetCaption("托盘菜单");
        m_menuButton.SetFont(FACE);
        m_menuButton.SetTextColor(TEXT);
        m_menuButton.SetGeometry(GTRect::FromSize(30, MENU_PANEL_Y + 44, 0, 0));
        m_menuButton.LoadSkin();
        Root().AddChild(&m_menuButton);
        m_menuButton.Clicked.connect([this](GTWidget*) {
            const GTRect& b = m_menuButton.Geometry();
            OpenTrayMenu(GTPoint { b.left, b.bottom }, false);
        });
        Text(200, MENU_PANEL_Y + 36, 420, 20, "托盘菜单：子菜单「更多」，「切换账号」未登录时禁用", TEXT, 13);
        Text(200, MENU_PANEL_Y + 58, 420, 20, "方向键、回车、Esc；点菜单外关闭；命令投递给所属窗口", TEXT, 13);
        Text(200, MENU_PANEL_Y + 80, 420, 20, "阴影只在合成器运行时出现；每个菜单也带阴影", TEXT, 13);

        // The launcher's tray menu, with the account menu's commands as a sub-menu.
        const GTMargins cut { 40, 10, 0, 10 };
        m_trayMenu.SetBackgroundSkin(skin::MENU_BKG, cut);
        m_trayMenu.AddItem(CMD_RESTORE, "显示主界面");
        m_trayMenu.AddSeparator();
        m_trayMenu.AddItem(CMD_SWITCH, "切换账号", skin::MENU_ICON);
        m_trayMenu.AddItem(CMD_FEEDBACK, "反馈");
        auto more = std::make_unique<GTMenu>();
        more->SetBackgroundSkin(skin::MENU_BKG, cut);
        more->AddItem(CMD_ACCOUNT, "账号详情");
        more->AddItem(CMD_PASSWORD, "修改密码");
        m_trayMenu.AddSubMenu("更多", std::move(more));
        m_trayMenu.AddSeparator();
        m_trayMenu.AddItem(CMD_EXIT, "退出");
        m_trayMenu.SetItemEnabled(CMD_SWITCH, false);
        m_trayMenu.SetOwner(this);
        m_shadowSample.OnCreate();
        m_shadowSample.OnSize(SIZE_RESTORED, SHADOW_SAMPLE.Width(), SHADOW_SAMPLE.Height());
    }

    // ---- The update progress dialog, in the middle of checking and of fetching, and after a run
    // that could not fetch every file ----

    void BuildProgressDialogs() {
        // Below the tray menu, which opens past the bottom of its own panel.
        const int top = MENU_PANEL_Y + 136;
        Panel(16, top, 1228, 300);
        Title(30, top + 6, "更新进度窗口 CDlgProgress");
        const char* captions[] = { "阶段 1：FileVersion 40 个中已完成 10 个", "阶段 2：共 120 个文件，已完成 70 个",
                                   "结束时 3 个文件未能下载（磁盘已满）：重试、修复、跳过" };
        for (int i = 0; i < 3; ++i) {
            CDlgProgress& dialog = m_progress[i];
            dialog.OnCreate();
            dialog.OnSize(SIZE_RESTORED, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
            dialog.SetCounts(120, 40);
            dialog.Update(i == 0 ? 1 : 2, i == 0 ? 10 : i == 1 ? 70 : 117);
            if (i == 2) dialog.ShowFailure(3, TaskFailure::DISK_FULL);
            const int x = 30 + (i % 2) * (CDlgProgress::WIDTH + 16);
            const int y = top + 28 + (i / 2) * (CDlgProgress::HEIGHT + 20);
            auto& view = Keep(std::make_unique<WindowSnapshot>(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT));
            view.SetGeometry(GTRect::FromSize(x, y, CDlgProgress::WIDTH, CDlgProgress::HEIGHT));
            view.SetWidgetEnabled(false);
            Root().AddChild(&view);
            Text(x, y + CDlgProgress::HEIGHT + 2, CDlgProgress::WIDTH, 18, captions[i], TEXT, 12);
        }
    }

    // The menu's commands land here.
    void OnCommand(std::uint16_t id) override { m_liveStatus.SetText("菜单命令 " + std::to_string(id)); }

    // Opens the tray menu at a client point; `browse` then walks the keys down to 更多 and into
    // its sub-menu, so both menus show a highlighted entry.
    void OpenTrayMenu(GTPoint at, bool browse) {
        ClientToScreen(at.x, at.y);
        m_trayMenu.ShowAt(at.x, at.y);
        if (!browse) return;
        platform::KeyInput key;
        for (std::uint32_t code : { GT_VK_DOWN, GT_VK_DOWN, GT_VK_DOWN, GT_VK_RIGHT, GT_VK_DOWN }) {
            key.keyCode = code;
            m_trayMenu.OnKeyDown(key);
        }
    }

    // Live: the menu windows and the sample window with its shadow, once the gallery is shown.
    void OpenLiveMenuSection() {
        m_trayMenu.Create(this);
        GTRect sample = SHADOW_SAMPLE;
        ClientToScreen(sample.left, sample.top);
        m_shadowSample.CreateHostWindow(
            GTRect::FromSize(sample.left, sample.top, SHADOW_SAMPLE.Width(), SHADOW_SAMPLE.Height()), "带阴影的窗口",
            WS_EX_TOOLWINDOW, WS_POPUP | WS_VISIBLE, this);
        m_sampleShadow.Attach(m_shadowSample);
        OpenTrayMenu(TRAY_MENU_AT, true);
    }

    // The picture: the same menus, opened without windows at the same places.
    void OpenMenuSectionPicture() { OpenTrayMenu(TRAY_MENU_AT, true); }

    // Draws a shadow picture for a window at `place` (picture coordinates).
    static void DrawShadow(cairo_t* cr, const GTRect& place, const platform::WindowRegion& shape) {
        const GTShadowStyle style;
        std::unique_ptr<GTImage> picture = MakeShadowPicture(style, place.Width(), place.Height(), shape);
        const GTRect at = ShadowRectFor(style, place);
        GTPainter painter(cr, false);
        painter.DrawSurface(picture->Surface(), GTRect::FromSize(0, 0, picture->Width(), picture->Height()), at);
    }

    // The sample window with its shadow, then every open menu with its shadow, where their windows
    // would be over the gallery.
    void DrawMenuSectionWindows(cairo_t* cr) {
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

    // The launcher's top bar at the launcher's width, signed in, on the game page.
    void BuildTopBar() {
        // Below the update progress dialogs.
        const int top = MENU_PANEL_Y + 448;
        Panel(16, top, 1228, 112);
        Title(30, top + 6, "启动器顶栏 CDlgFrameTop（1022 宽，半透明 180/255，可拖动启动器）");
        const int width = 1022;
        m_topBar.OnCreate();
        m_topBar.OnSize(SIZE_RESTORED, width, CDlgFrameTop::HEIGHT);
        m_topBar.SetAccount("玩家一号");
        m_topBar.SelectGamePage();
        auto& view = Keep(std::make_unique<WindowSnapshot>(m_topBar, width, CDlgFrameTop::HEIGHT));
        view.SetLayered({ CDlgFrameTop::COLOR_KEY, CDlgFrameTop::ALPHA, LWA_COLORKEY | LWA_ALPHA });
        view.SetGeometry(GTRect::FromSize(30, top + 32, width, CDlgFrameTop::HEIGHT));
        view.SetWidgetEnabled(false);
        Root().AddChild(&view);
    }

    GTComboBoxEx m_menuButton;
    GTPopMenu m_trayMenu { &m_menuButton };
    ShadowSample m_shadowSample;
    GTShandowCtrl m_sampleShadow;

    GTBorder m_background;
    GTBorder m_topBand;
    GTButton m_minimize;
    GTButton m_close;
    GTButton m_liveButton;
    GTCheckBox m_liveCheck;
    GTRadioButton m_liveGame;
    GTRadioButton m_liveKx;
    GTLabel m_liveStatus;
    GTProgress m_liveProgress;
    GTLinkLabel* m_hoveredLink { nullptr };
    GTRichText m_richText;
    GTLabel m_richStatus;
    bool m_richHoverShown { false };
    int m_clicks { 0 };
    std::vector<std::unique_ptr<GTWidget>> m_owned;
    NoOwner m_noOwner;
    KXSetupDlg m_confirmations[2] { KXSetupDlg(m_noOwner), KXSetupDlg(m_noOwner) };
    CDlgShadowWnd m_overlays[2];
    CPictureEx m_loading;
    CDlgProgress m_progress[3];
    NoFrame m_noFrame;
    CDlgFrameTop m_topBar { m_noFrame };
};

class GalleryApp : public platform::Application {
public:
    explicit GalleryApp(std::string schema) : m_schema(std::move(schema)) {}

protected:
    bool InitInstance() override {
        if (!InitToolkit()) {
            std::fprintf(stderr, "gallery: no display (use --png FILE to draw without one)\n");
            SetExitCode(1);
            return false;
        }
        SetApplicationName("GT gallery");
        GTResourceManager::Instance().LoadSchema(m_schema);
        GTShandowCtrl::InitShadows();
        platform::WindowRect work = platform::Window::PrimaryWorkArea();
        int x = work.left + std::max(0, (work.Width() - WINDOW_WIDTH) / 2);
        int y = work.top + std::max(0, (work.Height() - WINDOW_HEIGHT) / 2);
        if (!m_window.CreateHostWindow(GTRect::FromSize(x, y, WINDOW_WIDTH, WINDOW_HEIGHT), "GT 控件一览", 0,
                                       WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_SYSMENU, nullptr)) {
            SetExitCode(1);
            return false;
        }
        MainWindowCreated();
        return true;
    }

private:
    std::string m_schema;
    GalleryWindow m_window;
};

}  // namespace

int main(int argc, char** argv) {
    std::string png;
    std::string schema = AppPath(skin::SCHEMA_PATH);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else if (std::strcmp(argv[i], "--skin") == 0 && i + 1 < argc) {
            schema = argv[++i];
        } else {
            std::fprintf(stderr, "usage: gallery [--png FILE] [--skin SCHEMA]\n");
            return 2;
        }
    }

    if (!png.empty()) {
        if (!GTResourceManager::Instance().LoadSchema(schema))
            std::fprintf(stderr, "gallery: the skin %s could not be read; drawing without pictures\n", schema.c_str());
        GalleryWindow window;
        window.OnCreate();
        window.OnSize(SIZE_RESTORED, WINDOW_WIDTH, WINDOW_HEIGHT);
        if (!window.WritePng(png)) {
            std::fprintf(stderr, "gallery: cannot write %s\n", png.c_str());
            return 1;
        }
        std::printf("%s\n", png.c_str());
        return 0;
    }
    GalleryApp app(schema);
    return app.Run(argc, argv);
}
