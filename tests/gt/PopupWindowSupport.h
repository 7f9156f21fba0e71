#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "gt/GTMessages.h"
#include "gt/GTShandowCtrl.h"
#include "gt/GTWindow.h"
#include "platform/Process.h"
#include "platform/SyntheticInput.h"
#include "tests/gt/WidgetTestSupport.h"
#include "tests/support/TempDir.h"

// What the tests of menus and shadows as real windows share.
namespace gttest {

// A plain window in one colour that counts its paints.
class PlainWindow : public GTWindow {
public:
    explicit PlainWindow(GTColor color = GTRgb(240, 240, 240)) : fill(color) {}
    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        Root().AddChild(&fill);
        return 0;
    }
    void OnSize(int type, int width, int height) override {
        GTWindow::OnSize(type, width, height);
        fill.SetGeometry(GTRect::FromSize(0, 0, width, height));
    }
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        GTWindow::OnPaint(surface, area);
    }

    Probe fill;
    int paints { 0 };
};

// A compositing manager (xcompmgr) on the test's display for as long as the object lives.
class Compositor {
public:
    Compositor() {
        for (const char* path : { "/usr/bin/xcompmgr", "/usr/local/bin/xcompmgr" }) {
            if (std::filesystem::exists(path)) {
                m_pid = platform::StartProcess(path, {}, {});
                break;
            }
        }
    }
    ~Compositor() { Stop(); }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool Started() const { return m_pid > 0; }
    void Stop() {
        if (m_pid > 0) platform::StopProcess(m_pid, 2000);
        m_pid = -1;
    }

private:
    int m_pid { -1 };
};

constexpr const char* NO_COMPOSITOR = "xcompmgr is not installed (scripts/install-deps.sh installs it)";

// The shadow's screen rectangle; empty while none is shown.
inline GTRect ShadowOnScreen(const GTShandowCtrl& shadow) {
    const platform::WindowRect r = shadow.ShadowRect();
    return GTRect { r.left, r.top, r.right, r.bottom };
}

// Real windows on the display, driven by real input; the menu skin's two pictures loaded.
class RealDesktopTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t MENU_GROUND = Stored(30, 31, 34);

    void SetUp() override {
        if (const char* reason = platform::synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<platform::synthetic::ExclusiveUse>();
        ASSERT_TRUE(LoadSolidSkin(m_dir.Path(), {
                                                    { "menu.bkg", 30, 31, 34, 60, 40 },
                                                    { "menu.icon", 200, 160, 60, 16, 16 },
                                                }));
        ASSERT_TRUE(GTShandowCtrl::InitShadows());
    }
    void TearDown() override {
        if (m_display) {
            platform::synthetic::Release(1);
            platform::synthetic::MoveTo(0, 0);
        }
        GTResourceManager::Instance().Clear();
    }

    // Opens the window and waits until it has been painted.
    void Open(PlainWindow& window, const GTRect& rect, const char* title = "plain window") {
        ASSERT_TRUE(window.CreateHostWindow(rect, title, 0, WS_POPUP | WS_VISIBLE, nullptr));
        ASSERT_TRUE(platform::synthetic::PumpUntil([&] { return window.paints > 0; }, std::chrono::seconds(10)));
    }

    test::TempDir m_dir;
    std::unique_ptr<platform::synthetic::ExclusiveUse> m_display;
};

}  // namespace gttest
