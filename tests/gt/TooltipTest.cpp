/*
 * Tests the tooltip in two halves. Without a display, GTTooltip::Measure must keep short texts on
 * one line at their measured width and wrap long ones under a 400-pixel bound, and PaintTooltip
 * must draw the border at the edges, the background inside it and the text within padding and
 * border. With the synthetic desktop, a window with two skinned buttons is opened and the real
 * pointer is moved, while the tests wait for the window's tooltip to show, change, move or hide.
 * Each wait pumps messages until a condition holds or its time limit runs out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

#include "gt/GTButton.h"
#include "gt/GTPainter.h"
#include "gt/GTTextEngine.h"
#include "gt/GTTooltip.h"
#include "platform/SyntheticDesktop.h"
#include "tests/gt/PopupWindowSupport.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;

namespace {

// Inset from each tooltip edge to its text; every measured size holds it twice per dimension.
constexpr int FRAME = GTTooltip::PADDING + GTTooltip::BORDER;

// Concatenates `piece` `times` times; zero or a negative count gives an empty string. Used to
// build texts long enough to force wrapping.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace

// ---- layout and painting, without a display ----

TEST(TooltipLayout, ShortTextsStayOnOneLineAndLongOnesWrapWithinTheWidthBound) {
    // Height of one text line in the tooltip font; the expected heights are built from it.
    const int line = GTPainter::LineHeight(GTTooltip::FONT);
    // Each case pairs a text with the number of lines it should take.
    const struct {
        std::string text;
        int lines;  // 0: more than one
    } cases[] = {
        { "关闭", 1 },
        { "清除缓存", 1 },
        { "Refresh & reload", 1 },
        { Repeat("今日十点起新手场开放双倍积分，", 6), 0 },
        { Repeat("word ", 120), 0 },
    };
    for (const auto& c : cases) {
        // Labels any failure below with the case's text.
        SCOPED_TRACE(c.text);
        const GTSize size = GTTooltip::Measure(c.text);
        // The 400-pixel bound holds for every case, wrapped or not.
        EXPECT_LE(size.width, 400);
        if (c.lines == 1) {
            // One line, its own width: "&" is a character like any other.
            EXPECT_EQ(size.width, GTPainter::MeasureText(GTTooltip::FONT, c.text).width + 2 * FRAME);
            EXPECT_EQ(size.height, line + 2 * FRAME);
        } else {
            // A wrapped text must use most of the bound, so wrapping that breaks far too early
            // fails: if 2 * FRAME were 12, the width would have to exceed 348.
            EXPECT_GT(size.width, 400 - 2 * FRAME - 40);
            // Wrapped means at least two lines plus the frame above and below.
            EXPECT_GE(size.height, 2 * line + 2 * FRAME);
        }
    }
}

// The surface is exactly the tooltip's measured size, so its outermost pixels are the tooltip's
// edges.
TEST(TooltipLayout, PaintsAGoldFrameOnTheDarkGroundWithTheTextInsideThePadding) {
    GTTooltip tooltip;
    const std::string text = "最小化";
    const GTSize size = GTTooltip::Measure(text);
    gttest::ImageWindowSurface surface(size.width, size.height);
    {
        // The painter lives in its own block so it is gone before the pixels are read.
        GTPainter painter(surface, GTRect::FromSize(0, 0, size.width, size.height));
        tooltip.PaintTooltip(painter, text, size);
    }
    const GTTooltipColors& colors = tooltip.Colors();
    const std::uint32_t border = gttest::Painted(colors.border);
    const std::uint32_t ground = gttest::Painted(colors.background);
    // Two corners and two edge midpoints must all be border colour, so the frame runs along every
    // side checked.
    for (const GTPoint p : { GTPoint { 0, 0 }, GTPoint { size.width - 1, size.height - 1 },
                             GTPoint { size.width / 2, 0 }, GTPoint { 0, size.height / 2 } })
        EXPECT_EQ(surface.At(p.x, p.y), border) << p.x << "," << p.y;
    // Ground at (1, 1) means the border is one pixel thick at that corner.
    EXPECT_EQ(surface.At(1, 1), ground);
    // Bounding box of every pixel that is neither border nor ground: the text, with its
    // antialiased edges.
    const GTRect ink = surface.Where([&](std::uint32_t pixel) { return pixel != border && pixel != ground; });
    ASSERT_FALSE(ink.IsEmpty());
    const GTRect inside { FRAME, FRAME, size.width - FRAME, size.height - FRAME };
    // The ink lies wholly inside the frame only if clipping it to the inner rectangle leaves it
    // unchanged.
    EXPECT_EQ(ink.Intersect(inside), ink) << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    // The text is light on the dark ground: its solid strokes come close to the ivory colour.
    EXPECT_FALSE(surface
                     .Where([](std::uint32_t pixel) {
                         // Pixels are ARGB: red in bits 16 to 23, green in 8 to 15, blue in 0 to
                         // 7; all three must be high at once.
                         return ((pixel >> 16) & 0xFF) >= 0xC0 && ((pixel >> 8) & 0xFF) >= 0xB8 &&
                                (pixel & 0xFF) >= 0xA8;
                     })
                     .IsEmpty());
}

// ---- real windows, real pointer ----

namespace {

// Side of each square button and of the skin pictures drawn for it.
constexpr int BUTTON = 24;

// A window with two icon buttons with tooltips and a plain area without one.
class ToolbarWindow : public gttest::PlainWindow {
public:
    int OnCreate() override {
        if (PlainWindow::OnCreate() == -1) return -1;
        // The tuples hold pointers, so the structured bindings configure the member buttons
        // themselves; the buttons sit on the row y = 30 at x = 40 and x = 100.
        for (auto [button, skin, tip, x] :
             { std::tuple { &close, "tip.close", "关闭", 40 }, std::tuple { &refresh, "tip.refresh", "刷新", 100 } }) {
            button->SetSkinName(skin);
            button->LoadSkin();
            button->SetGeometry(GTRect::FromSize(x, 30, BUTTON, BUTTON));
            button->SetTooltip(tip);
            Root().AddChild(button);
        }
        return 0;
    }

    GTButton close;
    GTButton refresh;
};

class RealTooltipTest : public gttest::RealDesktopTest {
protected:
    void SetUp() override {
        RealDesktopTest::SetUp();
        // A skipped test loads no skin and opens no window.
        if (IsSkipped()) return;
        // One solid picture per button; the names are the skin names with their "normal" state.
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), {
                                                            { "tip.close.normal", 200, 40, 40, BUTTON, BUTTON },
                                                            { "tip.refresh.normal", 40, 40, 200, BUTTON, BUTTON },
                                                        }));
        Open(window, GTRect::FromSize(200, 200, 400, 200), "toolbar window");
    }

    // Screen point in the middle of a widget of the window.
    GTPoint Middle(const GTWidget& widget) const {
        // Centre in window coordinates, rounded down, then converted to the screen.
        const GTRect r = widget.WindowRect();
        int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        window.ClientToScreen(x, y);
        return GTPoint { x, y };
    }

    bool WaitShown(const std::string& text) {
        // Shown means the tooltip object, its window and the desktop all agree: state, text,
        // visibility, and a desktop window with the tooltip title.
        return synthetic::PumpUntil(
            [&] {
                const GTTooltip* tip = window.Tooltip();
                return tip && tip->IsShown() && tip->Text() == text && tip->IsWindowVisible() &&
                       synthetic::FindDesktopWindow(GTTooltip::WINDOW_TITLE).has_value();
            },
            5s);
    }
    bool WaitHidden() {
        return synthetic::PumpUntil(
            [&] {
                // Requires the tooltip object to exist, so a window that never made one does not
                // count as hidden.
                return window.Tooltip() && !window.Tooltip()->IsShown() &&
                       !synthetic::FindDesktopWindow(GTTooltip::WINDOW_TITLE);
            },
            5s);
    }

    ToolbarWindow window;
};

}  // namespace

TEST_F(RealTooltipTest, RestingOnAnIconButtonShowsItsTextBelowItAndMovingAwayHidesIt) {
    const GTPoint onClose = Middle(window.close);
    synthetic::MoveTo(onClose.x, onClose.y);
    // Timing starts only once the button has seen the pointer, so the measured delay is the
    // tooltip's own.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return window.close.IsHot(); }, 5s));
    const auto hot = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitShown("关闭"));
    // It waits for the pointer to rest.
    EXPECT_GE(std::chrono::steady_clock::now() - hot, 400ms);

    // Below the button, left edges in line, sized for its text, drawn in the skin's colours.
    const GTRect button = window.close.WindowRect();
    // The button's bottom-left corner on the screen is where the tooltip's top-left is expected.
    int left = button.left, bottom = button.bottom;
    window.ClientToScreen(left, bottom);
    const GTTooltip& tip = *window.Tooltip();
    const GTSize size = GTTooltip::Measure("关闭");
    std::optional<platform::WindowRect> onScreen;
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] { return (onScreen = synthetic::FindDesktopWindow(GTTooltip::WINDOW_TITLE)).has_value(); }, 5s));
    EXPECT_EQ(onScreen->left, left);
    EXPECT_EQ(onScreen->top, bottom);
    EXPECT_EQ(onScreen->right - onScreen->left, size.width);
    EXPECT_EQ(onScreen->bottom - onScreen->top, size.height);
    // Opaque ARGB of the border colour, built like gttest::Painted, to compare with the pixel at
    // the tooltip's corner.
    const std::uint32_t gold = 0xFF000000u | (GTRed(tip.Colors().border) << 16) | (GTGreen(tip.Colors().border) << 8) |
                               GTBlue(tip.Colors().border);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return synthetic::ReadWindowPixel(*tip.Host(), 0, 0) == gold; }, 5s));
    // The pointer keeps its window: the tooltip took neither the keyboard nor the mouse.
    EXPECT_FALSE(tip.Host()->HasInputGrab());
    EXPECT_FALSE(tip.Host()->IsActive());

    // Onto the window's plain area: it closes, and no other opens there.
    synthetic::MoveTo(onClose.x, onClose.y + 80);
    EXPECT_TRUE(WaitHidden());
    // Leaving the buttons also clears the widget the tooltip belongs to.
    EXPECT_EQ(window.Tooltip()->Target(), nullptr);

    // Onto the other button: its own text, below it.
    const GTPoint onRefresh = Middle(window.refresh);
    synthetic::MoveTo(onRefresh.x, onRefresh.y);
    ASSERT_TRUE(WaitShown("刷新"));
    // The button's left edge is its centre less half its side: 24 / 2 = 12 pixels.
    EXPECT_EQ(window.Tooltip()->ScreenRect().left, onRefresh.x - BUTTON / 2);

    // Off the window altogether.
    synthetic::MoveTo(10, 10);
    EXPECT_TRUE(WaitHidden());
}

TEST_F(RealTooltipTest, APressClosesItUntilThePointerMovesToAnotherWidget) {
    const GTPoint onClose = Middle(window.close);
    synthetic::MoveTo(onClose.x, onClose.y);
    ASSERT_TRUE(WaitShown("关闭"));
    synthetic::Press(1);
    synthetic::Release(1);
    EXPECT_TRUE(WaitHidden());
    // Resting on the same button does not bring it back.
    synthetic::MoveTo(onClose.x + 2, onClose.y + 2);
    // 900 ms is well past the 400 ms rest the first test measures, so a tooltip that came back
    // would have shown by then.
    EXPECT_TRUE(test::TurnLoop(900ms));
    EXPECT_FALSE(window.Tooltip()->IsShown());
    const GTPoint onRefresh = Middle(window.refresh);
    synthetic::MoveTo(onRefresh.x, onRefresh.y);
    EXPECT_TRUE(WaitShown("刷新"));
}

TEST_F(RealTooltipTest, AnOpenTooltipFollowsItsTextAndClosesWithItsWidgetOrWindow) {
    const GTPoint onClose = Middle(window.close);
    synthetic::MoveTo(onClose.x, onClose.y);
    ASSERT_TRUE(WaitShown("关闭"));

    // A ticker's text rotates under the pointer: the open tooltip shows the new text at its size.
    const std::string notice = Repeat("今晚八点锦标赛开赛，报名从七点开始，", 4);
    // Changing the text while the tooltip is open must update it without another rest.
    window.close.SetTooltip(notice);
    ASSERT_TRUE(WaitShown(notice));
    EXPECT_EQ(window.Tooltip()->ScreenRect().Width(), GTTooltip::Measure(notice).width);
    // The long notice wraps, so the width bound still applies.
    EXPECT_LE(window.Tooltip()->ScreenRect().Width(), 400);

    // Hiding the widget the tooltip belongs to must close it.
    window.close.SetVisible(false);
    EXPECT_TRUE(WaitHidden());

    window.close.SetVisible(true);
    // After the button is visible again, a one-pixel move over it lets the tooltip come back for
    // the second check.
    synthetic::MoveTo(onClose.x + 1, onClose.y);
    ASSERT_TRUE(WaitShown(notice));
    // Hiding the whole window must close its tooltip too.
    window.ShowWindow(SW_HIDE);
    EXPECT_TRUE(WaitHidden());
}
