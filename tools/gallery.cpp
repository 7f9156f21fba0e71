// gallery: every control of the toolkit in each of its states, on the default skin, and the
// secondary dialogs (both confirmations, both hint-overlay steps, the loading animation), the
// tray menu and the drop shadow, the update progress dialog and the launcher's top bar.
//
//   gallery                 opens a real window (drag it by its top band; the bottom row reacts
//                           to the mouse; close it with its close button); the tray menu opens
//                           over it, beside a small window with its drop shadow
//   gallery --png FILE      draws the same picture into FILE without a display
//   --skin SCHEMA           another skin than skin/default/index.schema beside the program
//
// This file holds the window's frame (background, top band, window buttons), its timers and its
// drawing into a picture; each section is a panel of its own in tools/gallery/.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/PathUtils.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"
#include "gt/GTShandowCtrl.h"
#include "gt/GTSkinNames.h"
#include "gt/GTWindow.h"
#include "platform/Application.h"
#include "tools/gallery/GalleryPanel.h"

namespace {

using namespace gallery;

constexpr int WINDOW_WIDTH = 1260;
constexpr int WINDOW_HEIGHT = 1806;
constexpr int TOP_BAND = 71;
constexpr std::uint32_t TIMER_PROGRESS = 1;
constexpr std::uint32_t TIMER_MENUS = 2;

class GalleryWindow : public GTWindow {
public:
    GalleryWindow() {
        for (auto make : { MakeButtonsPanel, MakeTogglesPanel, MakeTextsPanel, MakePicturesPanel, MakeLivePanel,
                           MakeRichTextPanel, MakeDialogsPanel, MakeMenuPanel, MakeProgressPanel, MakeTopBarPanel })
            m_panels.push_back(make());
    }

    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        return CreateWidgets() ? 0 : -1;
    }

    bool CreateWidgets() override {
        m_background.SetSkin(skin::BNFRAME_BG);
        Root().AddChild(&m_background);
        m_topBand.SetSkin(skin::FRAME_TOP_BKG);
        Root().AddChild(&m_topBand);
        m_page.Text(24, 18, 700, 32, "GT 控件一览 · 默认皮肤", HOT_TEXT, 24, 700, true);
        m_page.Text(
            24, 46, 900, 20,
            "每个控件的每种状态：常态、悬停、按下、禁用（单选与复选：未选中与选中）。背景、顶栏与各面板均为九宫格 "
            "GTBorder。",
            TEXT, 14);

        for (auto& panel : m_panels) panel->Build(m_page);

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
            for (auto& panel : m_panels) panel->OpenLive();
        }
        if (id != TIMER_PROGRESS) return;
        for (auto& panel : m_panels) panel->Tick();
    }

    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        GTWindow::OnPaint(surface, area);
        for (auto& panel : m_panels) panel->ShowHover();
    }

    void OnDestroy() override {
        KillTimer(TIMER_PROGRESS);
        KillTimer(TIMER_MENUS);
        if (platform::Application* app = platform::Application::Current()) app->MainWindowDestroyed();
    }

    // The menus' commands land here.
    void OnCommand(std::uint16_t id) override {
        for (auto& panel : m_panels) panel->OnMenuCommand(id);
    }

    // Draws the whole window into a picture (no display needed); true when it was written.
    bool WritePng(const std::string& path) {
        for (auto& panel : m_panels) panel->PrepareForPicture();
        // Controls shown hovered learn where their text lies in a first pass; then they show hover.
        Render(nullptr);
        for (auto& panel : m_panels) panel->ShowHover();
        return Render(path.c_str());
    }

private:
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
        for (auto& panel : m_panels) panel->DrawOver(cr);
        cairo_destroy(cr);
        bool written = !path || cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(image);
        return written;
    }

    GalleryPage m_page { *this };
    std::vector<std::unique_ptr<GalleryPanel>> m_panels;
    GTBorder m_background;
    GTBorder m_topBand;
    GTButton m_minimize;
    GTButton m_close;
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
