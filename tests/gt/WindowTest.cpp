/*
 * Drives GTWindow on the synthetic desktop with real pointer and keyboard input. A skinned button
 * must go hot, pushed and clicked; a key released while another window is active must come back as
 * a new press; a drag in the caption band must move the window; centring must apply only once;
 * layered windows must honour a colour key and alpha or show a pushed picture; a child window must
 * sit inside its parent and get the refresh. RealWindowTest skips when the desktop cannot be used,
 * holds exclusive use of it for the test, and loads a solid skin before each test, clearing it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTMessages.h"
#include "gt/GTWindow.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "tests/gt/WidgetTestSupport.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
using gttest::Stored;
namespace synthetic = platform::synthetic;

namespace {

// Height of the top band that OnHitTest reports as caption.
constexpr int CAPTION_HEIGHT = 30;

// A window with a background, one button under a caption band, counting paints and clicks.
class ButtonWindow : public GTWindow {
public:
    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        // Window creation fails (-1) when either the base or the widget setup fails.
        return CreateWidgets() ? 0 : -1;
    }
    bool CreateWidgets() override {
        // The background is added before the button, and the pixel checks expect the button drawn
        // over it.
        background.SetSkin("win.bkg", 0, 0, 0, 0);
        Root().AddChild(&background);
        // Zero size here; the test expects 80 by 30 once LoadSkin has read the "btn" pictures.
        button.SetGeometry(GTRect::FromSize(60, 60, 0, 0));
        button.SetSkinName("btn");
        button.LoadSkin();
        Root().AddChild(&button);
        button.Clicked.connect(sigc::mem_fun(*this, &ButtonWindow::OnButton));
        return true;
    }
    // The background is resized to the whole client area on every size change.
    void OnSize(int type, int width, int height) override {
        GTWindow::OnSize(type, width, height);
        background.SetGeometry(GTRect::FromSize(0, 0, width, height));
    }
    // Points in the caption band are handed to the desktop, which drags the window; the drag test
    // expects no widget to see those presses.
    int OnHitTest(int x, int y) override { return y < CAPTION_HEIGHT ? HTCAPTION : HTCLIENT; }
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        // Counted so Open and the tests can wait for the first real paint.
        ++paints;
        GTWindow::OnPaint(surface, area);
    }
    void OnButton(GTWidget*) { ++clicks; }

    // Screen position of a client point.
    GTPoint Screen(int x, int y) const {
        // `x` and `y` are copies, converted in place.
        ClientToScreen(x, y);
        return GTPoint { x, y };
    }

    GTBorder background;
    GTButton button;
    int paints { 0 };
    int clicks { 0 };
};

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a usable desktop the test is skipped with the reason given.
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        // Exclusive use of the desktop is held until the fixture is destroyed.
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        // An 8 by 8 background and three 80 by 30 button states: red normal, green hot, blue
        // pushed.
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), {
                                                            { "win.bkg", 40, 40, 48, 8, 8 },
                                                            { "btn.normal", 200, 0, 0, 80, 30 },
                                                            { "btn.hot", 0, 200, 0, 80, 30 },
                                                            { "btn.pushed", 0, 0, 200, 80, 30 },
                                                        }));
    }
    void TearDown() override {
        // Button 1 is released only when the desktop was taken, so a test that failed mid-press
        // does not leave it held.
        if (m_display) synthetic::Release(1);
        GTResourceManager::Instance().Clear();
    }

    // Opens the window and waits until it has been painted on the display.
    void Open(ButtonWindow& window, int x, int y) {
        ASSERT_TRUE(window.CreateHostWindow(GTRect::FromSize(x, y, 320, 200), "GT window test", 0,
                                            WS_POPUP | WS_VISIBLE, nullptr));
        window.BringToFront();
        // Returns only once the window has painted, or fails after 10 s.
        ASSERT_TRUE(synthetic::PumpUntil([&] { return window.paints > 0; }, 10s));
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
};

}  // namespace

TEST_F(RealWindowTest, ClickingTheButtonWithRealInputEmitsClicked) {
    ButtonWindow window;
    Open(window, 120, 140);
    // The button's size comes from its skin: the 80 by 30 pictures.
    ASSERT_EQ(window.button.Geometry(), GTRect::FromSize(60, 60, 80, 30));
    // Stored gives the decoded skin colour: red 200 becomes (200 * 255) >> 8 = 199.
    EXPECT_EQ(synthetic::ReadWindowPixel(*window.Host(), 100, 75), Stored(200, 0, 0));
    // (10, 150) is off the button, so the background colour shows.
    EXPECT_EQ(synthetic::ReadWindowPixel(*window.Host(), 10, 150), Stored(40, 40, 48));

    GTPoint centre = window.Screen(100, 75);
    synthetic::MoveTo(centre.x, centre.y);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.button.GetState() == GTButton::Hot; }, 5s));
    // The hover reaches the screen through one repaint request.
    EXPECT_TRUE(synthetic::PumpUntil(
        [&] { return synthetic::ReadWindowPixel(*window.Host(), 100, 75) == Stored(0, 200, 0); }, 5s));

    synthetic::Press(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.button.GetState() == GTButton::Pushed; }, 5s));
    // The window holds the mouse while the button is pushed and lets go on release.
    EXPECT_TRUE(window.IsMouseCaptured());
    synthetic::Release(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.clicks == 1; }, 5s));
    EXPECT_FALSE(window.IsMouseCaptured());
    EXPECT_EQ(window.button.GetState(), GTButton::Normal);
}

// A key released while another window had the keyboard is not held any more: pressed again in
// the first window, it is a new press, not a repeat.
TEST_F(RealWindowTest, AKeyReleasedElsewhereIsNoRepeatWhenPressedAgain) {
    // Records the flags of each key press and tracks whether the window is active.
    struct KeyWindow : ButtonWindow {
        std::vector<std::uint32_t> flags;
        bool active { false };
        void OnKeyDown(const platform::KeyInput& input) override {
            flags.push_back(input.keyFlags);
            ButtonWindow::OnKeyDown(input);
        }
        void OnActivate(bool on) override {
            active = on;
            ButtonWindow::OnActivate(on);
        }
    };
    // Bit 30 of the key flags marks a repeat.
    constexpr std::uint32_t REPEAT = 1u << 30;
    KeyWindow first;
    ButtonWindow second;
    Open(first, 60, 60);
    // Keys go to the active window, so the first must be active before any is pressed.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return first.active; }, 5s));
    ASSERT_TRUE(synthetic::KeyDown("a"));
    ASSERT_TRUE(synthetic::PumpUntil([&] { return first.flags.size() == 1; }, 5s));
    EXPECT_EQ(first.flags[0] & REPEAT, 0u);

    Open(second, 500, 60);
    // Opening the second window takes activation from the first.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !first.active; }, 5s));
    // The key is released while the second window is active, so the first never sees the release.
    ASSERT_TRUE(synthetic::KeyUp("a"));
    first.BringToFront();
    ASSERT_TRUE(synthetic::PumpUntil([&] { return first.active; }, 5s));
    ASSERT_TRUE(synthetic::KeyDown("a"));
    ASSERT_TRUE(synthetic::PumpUntil([&] { return first.flags.size() == 2; }, 5s));
    // The second press in the first window must not carry the repeat bit.
    EXPECT_EQ(first.flags[1] & REPEAT, 0u);
    ASSERT_TRUE(synthetic::KeyUp("a"));
}

TEST_F(RealWindowTest, DraggingTheCaptionMovesTheWindow) {
    ButtonWindow window;
    Open(window, 100, 100);
    GTRect start = window.GetWindowRect();
    GTPoint grip = window.Screen(200, CAPTION_HEIGHT / 2);
    synthetic::MoveTo(grip.x, grip.y);
    synthetic::Press(1);
    // Four steps of (20, 15) move the pointer 80 right and 60 down in all.
    for (int step = 1; step <= 4; ++step) synthetic::MoveTo(grip.x + 20 * step, grip.y + 15 * step);
    synthetic::Release(1);

    GTRect expected = start.Offset(80, 60);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return window.GetWindowRect() == expected; }, 5s))
        << "window at " << window.GetWindowRect().left << "," << window.GetWindowRect().top << ", expected "
        << expected.left << "," << expected.top;
    // The press in the caption was the desktop's: the widgets saw nothing of it.
    EXPECT_EQ(window.clicks, 0);
    // No widget took the press.
    EXPECT_EQ(window.Root().PressTarget(), nullptr);
    EXPECT_FALSE(window.IsMouseCaptured());
}

TEST_F(RealWindowTest, ACentredWindowMovedByThePlayerKeepsItsPlaceWhenShownAgain) {
    ButtonWindow window;
    // Created without WS_VISIBLE so it can be centred before it is shown.
    ASSERT_TRUE(window.CreateHostWindow(GTRect::FromSize(0, 0, 320, 200), "GT window test", 0, WS_POPUP, nullptr));
    window.CentreWindow();
    const platform::WindowRect area = platform::Window::PrimaryWorkArea();
    EXPECT_EQ(window.GetWindowRect(),
              GTRect::FromSize(area.left + (area.Width() - 320) / 2, area.top + (area.Height() - 200) / 2, 320, 200));
    window.ShowWindow(SW_SHOW);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.paints > 0; }, 10s));

    // The player drags it aside, then it goes to the tray and comes back.
    GTPoint grip = window.Screen(200, CAPTION_HEIGHT / 2);
    synthetic::MoveTo(grip.x, grip.y);
    synthetic::Press(1);
    for (int step = 1; step <= 4; ++step) synthetic::MoveTo(grip.x - 20 * step, grip.y - 15 * step);
    synthetic::Release(1);
    // The upward drag moves the window by (-80, -60) from where it was centred.
    const GTRect dragged = window.GetWindowRect().Offset(-80, -60);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.GetWindowRect() == dragged; }, 5s));
    window.ShowWindow(SW_HIDE);
    // The result is not checked; this only gives the hide up to 1 s.
    synthetic::PumpUntil([&] { return !window.IsWindowVisible(); }, 1s);
    window.ShowWindow(SW_SHOW);
    // Centring was asked for once: showing the window again does not centre it again.
    EXPECT_FALSE(synthetic::PumpUntil([&] { return window.GetWindowRect() != dragged; }, 500ms))
        << "window at " << window.GetWindowRect().left << "," << window.GetWindowRect().top;
}

namespace {

// Two halves: magenta on the left, red on the right.
class LayeredWindow : public GTWindow {
public:
    int OnCreate() override {
        if (GTWindow::OnCreate() == -1) return -1;
        Root().AddChild(&left);
        Root().AddChild(&right);
        return 0;
    }
    void OnSize(int type, int width, int height) override {
        GTWindow::OnSize(type, width, height);
        // The right half is only half the height, so its lower quarter of the window has no
        // widget.
        left.SetGeometry(GTRect::FromSize(0, 0, width / 2, height));
        right.SetGeometry(GTRect::FromSize(width / 2, 0, width / 2, height / 2));
    }
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        GTWindow::OnPaint(surface, area);
    }

    // The left half's colour is the one later used as the colour key.
    gttest::Probe left { GTRgb(255, 0, 255) };
    gttest::Probe right { GTRgb(200, 0, 0) };
    int paints { 0 };
};

// Top byte of a pixel; an unread pixel gives 0xFFFFFFFF, which matches no alpha, so a failed read
// fails the check.
std::uint32_t Alpha(std::optional<std::uint32_t> argb) { return argb ? *argb >> 24 : 0xFFFFFFFF; }

}  // namespace

TEST_F(RealWindowTest, LayeredWindowShowsTheKeyColourTransparentAndTheRestAtItsAlpha) {
    LayeredWindow window;
    ASSERT_TRUE(window.CreateHostWindow(GTRect::FromSize(300, 300, 200, 100), "layered", WS_EX_LAYERED,
                                        WS_POPUP | WS_VISIBLE, nullptr));
    // Magenta becomes fully transparent and everything else is drawn at alpha 180.
    window.SetLayeredAttributes(GTRgb(255, 0, 255), 180, LWA_COLORKEY | LWA_ALPHA);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.paints > 0; }, 10s));
    // Waits until the pixel can be read at all, so the checks below see a painted window.
    ASSERT_TRUE(
        synthetic::PumpUntil([&] { return synthetic::ReadWindowPixel(*window.Host(), 150, 20).has_value(); }, 5s));
    EXPECT_EQ(Alpha(synthetic::ReadWindowPixel(*window.Host(), 20, 20)), 0u);
    std::optional<std::uint32_t> red = synthetic::ReadWindowPixel(*window.Host(), 150, 20);
    // Alpha and red are allowed small deviations: 1 and 2.
    EXPECT_NEAR(static_cast<int>(Alpha(red)), 180, 1);
    EXPECT_NEAR(static_cast<int>((*red >> 16) & 0xFF), 200, 2);
}

TEST_F(RealWindowTest, LayeredWindowShowsThePushedPictureWithItsAlpha) {
    LayeredWindow window;
    ASSERT_TRUE(window.CreateHostWindow(GTRect::FromSize(300, 300, 200, 100), "layered", WS_EX_LAYERED,
                                        WS_POPUP | WS_VISIBLE, nullptr));
    // With the left half hidden, the pushed picture holds only the right half's red.
    window.left.SetVisible(false);
    window.PaintLayered();
    // Nothing paints a pushed window: the picture is its whole content.
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] { return synthetic::ReadWindowPixel(*window.Host(), 150, 20) == gttest::Painted(GTRgb(200, 0, 0)); }, 5s));
    EXPECT_EQ(window.paints, 0);
    EXPECT_EQ(Alpha(synthetic::ReadWindowPixel(*window.Host(), 20, 20)), 0u);
    // (150, 80) is below the right half, where nothing is drawn, so it is transparent too.
    EXPECT_EQ(Alpha(synthetic::ReadWindowPixel(*window.Host(), 150, 80)), 0u);
}

namespace {

class RefreshWindow : public LayeredWindow {
public:
    // Counts the refreshes that reach this window.
    void OnRefresh() override { ++refreshes; }
    int refreshes { 0 };
};

}  // namespace

TEST_F(RealWindowTest, ChildWindowSitsInItsParentAndHearsTheRefresh) {
    RefreshWindow parent, child;
    ASSERT_TRUE(parent.CreateHostWindow(GTRect::FromSize(200, 200, 240, 160), WS_POPUP | WS_VISIBLE, nullptr));
    // The child's rectangle is in its parent's client coordinates.
    ASSERT_TRUE(child.CreateHostWindow(GTRect::FromSize(40, 30, 100, 60), WS_CHILD | WS_VISIBLE, &parent));
    ASSERT_TRUE(synthetic::PumpUntil([&] { return child.paints > 0 && parent.paints > 0; }, 10s));
    int x = 0, y = 0;
    child.ClientToScreen(x, y);
    GTRect parentRect = parent.GetWindowRect();
    // The child's client origin is 40 and 30 pixels in from the parent's corner.
    EXPECT_EQ(x, parentRect.left + 40);
    EXPECT_EQ(y, parentRect.top + 30);
    EXPECT_EQ(child.GetClientRect(), GTRect::FromSize(0, 0, 100, 60));
    // The child's left half is magenta, the parent's right half red above its middle.
    EXPECT_EQ(synthetic::ReadWindowPixel(*child.Host(), 10, 10), gttest::Painted(GTRgb(255, 0, 255)));
    EXPECT_EQ(synthetic::ReadWindowPixel(*parent.Host(), 200, 10), gttest::Painted(GTRgb(200, 0, 0)));

    // A top-level window passes the refresh on; a child window only when asked to.
    parent.Post(WM_GT_REFRESH);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return parent.refreshes == 1; }, 5s));
    // The refresh posted to the parent also reached the child.
    EXPECT_EQ(child.refreshes, 1);
    child.Post(WM_GT_REFRESH);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return child.refreshes == 2; }, 5s));
    // A refresh posted to the child does not go up to the parent.
    EXPECT_EQ(parent.refreshes, 1);

    parent.DestroyWindow();
    // Destroying the parent also destroys the child window.
    EXPECT_FALSE(child.IsWindow());
}
