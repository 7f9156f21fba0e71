#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/Composition.h"
#include "platform/SyntheticDesktop.h"
#include "tests/gt/PopupWindowSupport.h"

using namespace std::chrono_literals;
using gttest::PlainWindow;
using gttest::ShadowOnScreen;
namespace synthetic = platform::synthetic;

namespace {

constexpr const char* TITLE = "shadow target";

int Brightness(std::optional<std::uint32_t> argb) {
    return argb ? static_cast<int>(((*argb >> 16) & 0xFF) + ((*argb >> 8) & 0xFF) + (*argb & 0xFF)) : -1;
}

class RealShadowTest : public gttest::RealDesktopTest {
protected:
    void SetUp() override {
        RealDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (platform::IsCompositionEnabled()) GTEST_SKIP() << "a compositor already runs on this display";
    }
};

}  // namespace

TEST_F(RealShadowTest, WithoutACompositorNoShadowIsDrawn) {
    PlainWindow target;
    Open(target, GTRect::FromSize(200, 150, 240, 160), TITLE);
    GTShandowCtrl shadow;
    ASSERT_TRUE(shadow.Attach(target));
    EXPECT_EQ(GTShandowCtrl::Find(target.Host()), &shadow);
    EXPECT_TRUE(ShadowOnScreen(shadow).IsEmpty());
    EXPECT_EQ(shadow.Status(), GTShandowCtrl::STATUS_ENABLED);
    target.ShowWindow(SW_HIDE);
    target.ShowWindow(SW_SHOW);
    EXPECT_TRUE(ShadowOnScreen(shadow).IsEmpty());
    // The desktop window is the client area alone.
    EXPECT_EQ(synthetic::FindDesktopWindow(TITLE), (platform::WindowRect { 200, 150, 440, 310 }));
    // A second shadow for the same window is refused.
    GTShandowCtrl second;
    EXPECT_FALSE(second.Attach(target));
    // The map forgets a window that goes.
    target.DestroyWindow();
    EXPECT_EQ(shadow.Target(), nullptr);
}

TEST_F(RealShadowTest, UnderACompositorTheShadowFollowsItsTarget) {
    PlainWindow backdrop(GTRgb(255, 255, 255));
    Open(backdrop, GTRect::FromSize(100, 100, 700, 500));
    PlainWindow target(GTRgb(40, 40, 160));
    Open(target, GTRect::FromSize(200, 150, 240, 160), TITLE);
    GTShandowCtrl shadow;
    ASSERT_TRUE(shadow.Attach(target));
    ASSERT_TRUE(ShadowOnScreen(shadow).IsEmpty());

    gttest::Compositor compositor;
    if (!compositor.Started()) GTEST_SKIP() << gttest::NO_COMPOSITOR;
    ASSERT_TRUE(synthetic::PumpUntil([] { return platform::IsCompositionEnabled(); }, 10s));
    // The shadow appears 5 pixels right and below the window, as large as the window.
    ASSERT_TRUE(
        synthetic::PumpUntil([&] { return ShadowOnScreen(shadow) == GTRect::FromSize(205, 155, 240, 160); }, 5s));
    EXPECT_TRUE(shadow.Status() & GTShandowCtrl::STATUS_SHADOW_VISIBLE);
    // On the screen: darker than the white backdrop just right of the window, the backdrop
    // itself further away.
    EXPECT_TRUE(synthetic::PumpUntil([] { return Brightness(synthetic::ReadScreenPixel(441, 230)) < 3 * 200; }, 5s))
        << std::hex << synthetic::ReadScreenPixel(441, 230).value_or(0);
    EXPECT_TRUE(synthetic::PumpUntil([] { return Brightness(synthetic::ReadScreenPixel(460, 230)) == 3 * 255; }, 5s))
        << std::hex << synthetic::ReadScreenPixel(460, 230).value_or(0);
    // The shadow is the window's own margin: one desktop window, whose client area stays where
    // it was put, and a click on the shadow reaches the window below.
    EXPECT_EQ(synthetic::FindDesktopWindow(TITLE), (platform::WindowRect { 200, 150, 445, 315 }));
    EXPECT_EQ(target.GetWindowRect(), GTRect::FromSize(200, 150, 240, 160));
    synthetic::MoveTo(442, 250);
    synthetic::Press(1);
    synthetic::Release(1);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return backdrop.fill.Count(GTEvent::MouseDown) == 1; }, 5s));
    EXPECT_EQ(target.fill.Count(GTEvent::MouseDown), 0);
    synthetic::MoveTo(430, 250);
    synthetic::Press(1);
    synthetic::Release(1);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return target.fill.Count(GTEvent::MouseDown) == 1; }, 5s));

    // Moves, a shrinking and a growing size, hiding and showing.
    target.MoveWindow(GTRect::FromSize(260, 180, 240, 160));
    EXPECT_TRUE(
        synthetic::PumpUntil([&] { return ShadowOnScreen(shadow) == GTRect::FromSize(265, 185, 240, 160); }, 5s));
    target.MoveWindow(GTRect::FromSize(260, 180, 200, 120));
    EXPECT_TRUE(
        synthetic::PumpUntil([&] { return ShadowOnScreen(shadow) == GTRect::FromSize(265, 185, 200, 120); }, 5s));
    target.MoveWindow(GTRect::FromSize(260, 180, 300, 200));
    EXPECT_TRUE(
        synthetic::PumpUntil([&] { return ShadowOnScreen(shadow) == GTRect::FromSize(265, 185, 300, 200); }, 5s));
    target.ShowWindow(SW_HIDE);
    EXPECT_TRUE(ShadowOnScreen(shadow).IsEmpty());
    target.ShowWindow(SW_SHOW);
    EXPECT_EQ(ShadowOnScreen(shadow), GTRect::FromSize(265, 185, 300, 200));

    // The desktop window has taken its margin before the compositor goes.
    EXPECT_TRUE(synthetic::PumpUntil(
        [&] {
            return synthetic::FindDesktopWindow(TITLE) == platform::WindowRect { 260, 180, 565, 385 };
        },
        10s));

    // The compositor goes: so does the shadow, margin and all.
    compositor.Stop();
    ASSERT_TRUE(synthetic::PumpUntil([] { return !platform::IsCompositionEnabled(); }, 10s));
    EXPECT_TRUE(ShadowOnScreen(shadow).IsEmpty());
    EXPECT_TRUE(synthetic::PumpUntil(
        [&] {
            return synthetic::FindDesktopWindow(TITLE) == platform::WindowRect { 260, 180, 560, 380 };
        },
        10s))
        << [&] {
               const auto r = synthetic::FindDesktopWindow(TITLE);
               return r ? std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
                              "," + std::to_string(r->bottom) + ", composited " +
                              std::to_string(platform::IsCompositionEnabled()) + ", status " +
                              std::to_string(shadow.Status())
                        : std::string("no window");
           }();
    EXPECT_EQ(shadow.Status(), GTShandowCtrl::STATUS_ENABLED);
}
