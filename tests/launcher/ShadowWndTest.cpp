/*
 * Tests CDlgShadowWnd, a two-step hint overlay. Step one's text and button sit at fixed places on
 * the left; step two's arrow, text and button are placed relative to the right edge. The first
 * button switches the overlay to step two, and the second posts WM_HINT_DISMISSED to the parent
 * target set before the overlay is built. The layout tests read geometry, and the painting tests
 * read pixels of a plain-coloured skin. The real-display test checks that the overlay becomes
 * layered and translucent, ignores close requests, and is destroyed by its parent on dismissal.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "game/GameMessages.h"
#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "launcher/CDlgShadowWnd.h"
#include "tests/support/MouseInputBuilder.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
using gttest::Stored;
namespace synthetic = platform::synthetic;

namespace {

// The overlay's pictures in plain colours, at the default skin's sizes.
const std::vector<gttest::SkinBlock> SKIN = {
    { skin::KX_SHADOW_BKG, 10, 10, 10, 8, 8 },
    { skin::KX_SHADOW_TXT2, 200, 0, 0, 211, 149 },
    { skin::KX_SHADOW_TXT, 0, 200, 0, 208, 122 },
    { skin::KX_SHADOW_ARROW, 0, 0, 200, 84, 187 },
    { std::string(skin::KX_SHADOW_BTNCLOSE) + skin::STATE_NORMAL, 200, 200, 0, 110, 36 },
};
// The overlay's background colour; a pixel of this colour means nothing else was drawn at that
// point.
constexpr std::uint32_t FRAME = Stored(10, 10, 10);
constexpr std::uint32_t STEP1_TEXT = Stored(200, 0, 0);
constexpr std::uint32_t STEP2_TEXT = Stored(0, 200, 0);
constexpr std::uint32_t ARROW = Stored(0, 0, 200);
constexpr std::uint32_t BUTTON = Stored(200, 200, 0);

// The overlay size used for building and for the painting checks.
constexpr int WIDTH = 1022;
constexpr int HEIGHT = 666;

class ShadowWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN));
        // The parent target is set before building, because the dismissal message is sent to it.
        m_overlay.SetParentTarget(m_parent.Id());
        test::BuildWithoutDesktop(m_overlay, WIDTH, HEIGHT);
    }
    void TearDown() override { GTResourceManager::Instance().Clear(); }

    void Click(int x, int y) {
        m_mouse.Click(x, y);
        test::Deliver();
    }
    // Clicks the centre of the button's window rectangle.
    void Click(GTButton& button) {
        const GTRect r = button.WindowRect();
        Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }

    test::TempDir m_dir;
    test::RecordingTarget m_parent;
    CDlgShadowWnd m_overlay;
    // Declared last, so the overlay it sends input to is already built.
    test::MouseInputBuilder m_mouse { m_overlay, 1, 72 };
};

}  // namespace

// For width 1022, step two's arrow spans 731 to 815, its text spans 522 to 730 (208 wide, as in
// the skin) and its button spans 577 to 687. Step one's positions do not change with the size.
TEST_F(ShadowWndTest, StepOneSitsAtTheLeftAndStepTwoHangsFromTheRightEdge) {
    struct Case {
        int width, height;
    };
    for (const Case& c : { Case { WIDTH, HEIGHT }, Case { 700, 420 } }) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const int w = c.width;
        m_overlay.OnSize(SIZE_RESTORED, c.width, c.height);
        EXPECT_EQ(m_overlay.Step1Text().Geometry(), (GTRect { 110, 0, 321, 149 }));
        EXPECT_EQ(m_overlay.Step1Button().Geometry(), (GTRect { 165, 149, 275, 185 }));
        EXPECT_EQ(m_overlay.Step2Arrow().Geometry(), (GTRect { w - 291, 164, w - 207, 351 }));
        EXPECT_EQ(m_overlay.Step2Text().Geometry(), (GTRect { w - 500, 142, w - 292, 264 }));
        EXPECT_EQ(m_overlay.Step2Button().Geometry(), (GTRect { w - 445, 264, w - 335, 300 }));
    }
}

TEST_F(ShadowWndTest, FirstButtonSwitchesToStepTwoAndSecondTellsTheParent) {
    // Step 1: its text and button on the dimmed frame; step 2's place is empty.
    auto shown = test::PaintWhole(m_overlay);
    EXPECT_EQ(m_overlay.Step(), 1);
    // The point (200, 70) lies in step one's text and (220, 165) lies in step one's button; the
    // points at WIDTH - 400, WIDTH - 250 and WIDTH - 390 later fall in step two's text, arrow and
    // button.
    EXPECT_EQ(shown->At(200, 70), STEP1_TEXT);
    EXPECT_EQ(shown->At(220, 165), BUTTON);
    EXPECT_EQ(shown->At(WIDTH - 400, 200), FRAME);
    EXPECT_EQ(shown->At(WIDTH - 250, 300), FRAME);
    EXPECT_EQ(shown->At(5, HEIGHT - 5), FRAME);

    // Where step 2's button will be, a click reaches nothing yet.
    Click(WIDTH - 390, 280);
    EXPECT_EQ(m_overlay.Step(), 1);
    EXPECT_TRUE(m_parent.messages.empty());

    Click(m_overlay.Step1Button());
    EXPECT_EQ(m_overlay.Step(), 2);
    // Switching to step two tells the parent nothing; only the second button does.
    EXPECT_TRUE(m_parent.messages.empty());
    shown = test::PaintWhole(m_overlay);
    EXPECT_EQ(shown->At(200, 70), FRAME);
    EXPECT_EQ(shown->At(220, 165), FRAME);
    EXPECT_EQ(shown->At(WIDTH - 400, 200), STEP2_TEXT);
    EXPECT_EQ(shown->At(WIDTH - 250, 300), ARROW);
    EXPECT_EQ(shown->At(WIDTH - 390, 280), BUTTON);

    Click(m_overlay.Step2Button());
    EXPECT_EQ(m_parent.messages, std::vector<std::uint32_t> { WM_HINT_DISMISSED });
    // Pins the message's numeric value, so a change to the number makes this test fail.
    EXPECT_EQ(WM_HINT_DISMISSED, 5055u);
}

namespace {

// The launcher's part: destroys the overlay when it is dismissed.
class ParentWindow : public GTWindow {
public:
    CDlgShadowWnd* overlay { nullptr };
    int dismissed { 0 };

protected:
    // Handles the dismissal by destroying the overlay, which `overlay` must point to before the
    // message arrives; any other message goes to GTWindow.
    void OnMessage(platform::Message& message) override {
        if (message.id == WM_HINT_DISMISSED) {
            ++dismissed;
            overlay->DestroyWindow();
            return;
        }
        GTWindow::OnMessage(message);
    }
};

class PaintCounting : public CDlgShadowWnd {
public:
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        CDlgShadowWnd::OnPaint(surface, area);
    }
    int paints { 0 };
};

class RealShadowWndTest : public test::RealDisplayTest {};

}  // namespace

TEST_F(RealShadowWndTest, LayeredOverlayIgnoresCloseRequestsAndRealClicksWalkBothSteps) {
    ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN));
    ParentWindow parent;
    ASSERT_TRUE(
        parent.CreateHostWindow(GTRect::FromSize(40, 40, 800, 560), "launcher", 0, WS_POPUP | WS_VISIBLE, nullptr));
    PaintCounting overlay;
    parent.overlay = &overlay;
    // As the launcher creates it: a tool window owned by the launcher, without the layered style.
    ASSERT_TRUE(overlay.CreateHostWindow(GTRect::FromSize(41, 112, 798, 458), GT_HOST_WINDOW_CLASS, WS_EX_TOOLWINDOW,
                                         WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, &parent));
    // The window was created without WS_EX_LAYERED, so the overlay must have added that style
    // itself.
    EXPECT_TRUE(overlay.GetExStyle() & WS_EX_LAYERED);
    overlay.ShowWindow(SW_SHOW);
    overlay.BringToFront();
    // Waiting for the first paint ensures the translucency check reads a drawn overlay.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return overlay.paints > 0; }, 10s));
    // The overlay is drawn in its parent's own window, everything at alpha 180 of 255 over it.
    EXPECT_TRUE(overlay.Host()->IsPartOfOwner());
    EXPECT_TRUE(test::ShowsTranslucentlyOverItsOwner(overlay, 5, 400, 0x0A0A0A, CDlgShadowWnd::ALPHA));

    // Messages are handled in posting order: once the marker arrives, both requests were heard.
    test::RecordingTarget marker;
    overlay.Post(WM_CLOSE);
    overlay.Post(WM_SYSCOMMAND, SC_CLOSE);
    marker.Post(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !marker.messages.empty(); }, 5s));
    // Both close requests were handled, and the overlay still exists.
    ASSERT_TRUE(overlay.IsWindow());

    const GTRect step1 = overlay.Step1Button().Geometry();
    ClickAt(overlay, step1.left + 20, step1.top + 10);
    // The step changes only after the click has gone through the message loop, so the test pumps
    // until it does.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return overlay.Step() == 2; }, 5s));
    const GTRect step2 = overlay.Step2Button().Geometry();
    ClickAt(overlay, step2.left + 20, step2.top + 10);
    // The second button's message makes ParentWindow destroy the overlay, so its window goes away.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !overlay.IsWindow(); }, 5s));
    EXPECT_EQ(parent.dismissed, 1);
}
