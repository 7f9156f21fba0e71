/*
 * Checks the game window's frame. LayOutGameFrame takes a width, a height, the maximised flag and
 * the button picture sizes, and returns one rectangle per part plus the visibility of maximize and
 * restore. The PARTS table pairs each part with the GameFrameLayout member holding its rectangle
 * and with the corner it follows, so the rectangles at the created size serve to derive those at
 * any other size. GameFrameHitTest, GameFrameSwallowsNcPress and GameFrameMinTrackSize cover the
 * zones, the handling of presses while maximised, and the smallest size.
 */
#include "game/GameFrameLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Window.h"

// The game window's frame at the size it is created with, at a larger size and maximised: where
// the parts go, which zone each point is.

namespace {

// Every button a different size, so a part placed beside the wrong neighbour shows.
const GameFrameButtonSizes SIZES = {
    .close = { 28, 24 },
    .maximize = { 26, 22 },
    .restore = { 24, 22 },
    .minimize = { 27, 21 },
    .refresh = { 30, 25 },
    .capture = { 32, 26 },
    .captureFolder = { 70, 20 },
    .charge = { 80, 30 },
    .forum = { 81, 30 },
    .custom = { 82, 30 },
};

// Rectangles are compared as text, so a failed check prints all four coordinates.
std::string Show(const GTRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// `rect` selects a member of GameFrameLayout, and `anchor` names the corner whose edges the part
// moves with when the window changes size.
struct Part {
    const char* name;
    GTRect GameFrameLayout::*rect;
    enum Anchor { LEFT_TOP, RIGHT_TOP, LEFT_BOTTOM, RIGHT_BOTTOM } anchor;
};

// The order of this table has to match the expected list in the first test, which is paired with
// it by index; only the two counts are checked.
const std::vector<Part> PARTS = {
    { "close", &GameFrameLayout::close, Part::RIGHT_TOP },
    { "maximize", &GameFrameLayout::maximize, Part::RIGHT_TOP },
    { "restore", &GameFrameLayout::restore, Part::RIGHT_TOP },
    { "minimize", &GameFrameLayout::minimize, Part::RIGHT_TOP },
    { "refresh", &GameFrameLayout::refresh, Part::RIGHT_TOP },
    { "capture", &GameFrameLayout::capture, Part::RIGHT_TOP },
    { "captureFolder", &GameFrameLayout::captureFolder, Part::RIGHT_TOP },
    { "charge", &GameFrameLayout::charge, Part::LEFT_BOTTOM },
    { "forum", &GameFrameLayout::forum, Part::LEFT_BOTTOM },
    { "custom", &GameFrameLayout::custom, Part::LEFT_BOTTOM },
    { "title", &GameFrameLayout::title, Part::LEFT_TOP },
    { "noticeLink", &GameFrameLayout::noticeLink, Part::RIGHT_BOTTOM },
    { "noticeIcon", &GameFrameLayout::noticeIcon, Part::RIGHT_BOTTOM },
};

TEST(GameFrameLayoutTest, PartsAtTheCreatedSize) {
    //   ... [captureFolder][capture][refresh][minimize] 5 [maximize|restore] 5 [close] 21 |
    const GameFrameLayout layout = LayOutGameFrame(1014, 694, false, SIZES);
    // Close ends 21 short of 1014, at 993, and is 28 wide, so its left is 965. Maximize ends 5
    // further left, at 960, and restore shares that right edge, 24 wide, giving 936. Minimize ends
    // at 934 - 5 = 929. Refresh, capture and captureFolder each butt onto the one before, with no
    // gap. The bottom buttons run from x 24 in the same abutting way. The notice icon ends where
    // the link begins, at 714.
    const std::vector<std::pair<const char*, GTRect>> expected = {
        { "close", { 965, 10, 993, 34 } },         { "maximize", { 934, 10, 960, 32 } },
        { "restore", { 936, 10, 960, 32 } },       { "minimize", { 902, 10, 929, 31 } },
        { "refresh", { 872, 10, 902, 35 } },       { "capture", { 840, 10, 872, 36 } },
        { "captureFolder", { 770, 15, 840, 35 } }, { "charge", { 24, 657, 104, 687 } },
        { "forum", { 104, 657, 185, 687 } },       { "custom", { 185, 657, 267, 687 } },
        { "title", { 33, 7, 363, 27 } },           { "noticeLink", { 714, 659, 964, 679 } },
        { "noticeIcon", { 696, 661, 714, 677 } },
    };
    ASSERT_EQ(expected.size(), PARTS.size());
    for (std::size_t i = 0; i < PARTS.size(); ++i) {
        SCOPED_TRACE(PARTS[i].name);
        EXPECT_EQ(Show(layout.*PARTS[i].rect), Show(expected[i].second));
    }
    // The game view is inset 2 on each side, 35 at the top and 50 at the bottom: 1010 × 609 at
    // 1014 × 694.
    EXPECT_EQ(Show(layout.background), Show({ 0, 0, 1014, 694 }));
    EXPECT_EQ(Show(layout.region), Show({ 0, 0, 1014, 694 }));
    EXPECT_EQ(Show(layout.gameView), Show({ 2, 35, 1012, 644 }));
    // A window that is not maximised shows maximize and hides restore.
    EXPECT_TRUE(layout.maximizeVisible);
    EXPECT_FALSE(layout.restoreVisible);
}

TEST(GameFrameLayoutTest, PartsFollowTheirEdgesAtOtherSizesAndMaximisingSwapsTheButtons) {
    const GameFrameLayout base = LayOutGameFrame(1014, 694, false, SIZES);
    struct Case {
        const char* name;
        int width, height;
        bool maximized;
    };
    for (const Case& c : { Case { "larger", 1280, 800, false }, Case { "maximised", 1920, 1040, true } }) {
        SCOPED_TRACE(c.name);
        const GameFrameLayout layout = LayOutGameFrame(c.width, c.height, c.maximized, SIZES);
        // For example, at 1280 × 800 dx is 266, so close moves from 965–993 to 1231–1259 while
        // keeping its width.
        const int dx = c.width - 1014;
        const int dy = c.height - 694;
        for (const Part& part : PARTS) {
            SCOPED_TRACE(part.name);
            GTRect moved = base.*part.rect;
            const bool right = part.anchor == Part::RIGHT_TOP || part.anchor == Part::RIGHT_BOTTOM;
            const bool bottom = part.anchor == Part::LEFT_BOTTOM || part.anchor == Part::RIGHT_BOTTOM;
            // Both edges along an anchored axis move by the same amount, so no part changes size,
            // only place.
            moved = GTRect { moved.left + (right ? dx : 0), moved.top + (bottom ? dy : 0),
                             moved.right + (right ? dx : 0), moved.bottom + (bottom ? dy : 0) };
            EXPECT_EQ(Show(layout.*part.rect), Show(moved));
        }
        // The view grows with the window, keeping the same insets: width minus 4, height minus 85.
        EXPECT_EQ(Show(layout.gameView), Show(GTRect::FromSize(2, 35, c.width - 4, c.height - 85)));
        EXPECT_EQ(Show(layout.region), Show({ 0, 0, c.width, c.height }));
        EXPECT_EQ(layout.maximizeVisible, !c.maximized);
        EXPECT_EQ(layout.restoreVisible, c.maximized);
    }
}

// With every picture size zero, each button is a point where its row would put it. Close sits at
// 993. Minimize sits at 983, past two 5-pixel gaps around a zero-wide maximize. The bottom row
// keeps its top at 657 whatever the button height.
TEST(GameFrameLayoutTest, MissingPicturesGiveEmptyButtonsStillInTheirRow) {
    const GameFrameLayout layout = LayOutGameFrame(1014, 694, false, GameFrameButtonSizes {});
    EXPECT_EQ(Show(layout.close), Show({ 993, 10, 993, 10 }));
    EXPECT_EQ(Show(layout.minimize), Show({ 983, 10, 983, 10 }));
    EXPECT_EQ(Show(layout.custom), Show({ 24, 657, 24, 657 }));
}

// At 1014 × 694 the corners are 6 pixels across and the side edges reach 8 pixels in. The caption
// runs from y 8 to 81. Past x 912 the top edge gives way to the button strip. The strip covers
// only the rows above y 34 and begins further left, at W - 580, while the screenshot folder button
// is shown.
TEST(GameFrameHitTestTest, ZonesAtTwoSizes) {
    using namespace platform;
    struct Case {
        int width, height;
        bool folder;
        int x, y;
        int zone;
    };
    const std::vector<Case> cases = {
        // The created size: W - 102 = 912, the strip starts at W - 340 = 674 or W - 580 = 434.
        { 1014, 694, false, 0, 0, HTTOPLEFT },
        { 1014, 694, false, 5, 5, HTTOPLEFT },
        { 1014, 694, false, 6, 0, HTTOP },
        { 1014, 694, false, 911, 7, HTTOP },
        { 1014, 694, false, 912, 0, HTCLIENT },  // past the top edge, inside the button strip
        { 1014, 694, false, 1008, 0, HTTOPRIGHT },
        { 1014, 694, false, 1006, 6, HTRIGHT },
        { 1014, 694, false, 1013, 687, HTRIGHT },
        { 1014, 694, false, 1008, 688, HTBOTTOMRIGHT },
        { 1014, 694, false, 500, 686, HTBOTTOM },
        { 1014, 694, false, 0, 688, HTBOTTOMLEFT },
        { 1014, 694, false, 0, 6, HTLEFT },
        { 1014, 694, false, 7, 300, HTLEFT },
        { 1014, 694, false, 8, 300, HTCLIENT },
        { 1014, 694, false, 300, 8, HTCAPTION },
        { 1014, 694, false, 300, 81, HTCAPTION },
        { 1014, 694, false, 300, 82, HTCLIENT },
        { 1014, 694, false, 673, 20, HTCAPTION },
        { 1014, 694, false, 674, 20, HTCLIENT },
        { 1014, 694, false, 674, 34, HTCAPTION },  // below the strip, still caption
        { 1014, 694, false, 433, 20, HTCAPTION },
        { 1014, 694, true, 433, 20, HTCAPTION },
        { 1014, 694, true, 434, 20, HTCLIENT },
        { 1014, 694, true, 600, 40, HTCAPTION },
        // Maximised on a large screen: the zones follow the size.
        { 1920, 1040, false, 1817, 3, HTTOP },
        { 1920, 1040, false, 1818, 3, HTCLIENT },
        { 1920, 1040, false, 1579, 20, HTCAPTION },
        { 1920, 1040, false, 1580, 20, HTCLIENT },
        { 1920, 1040, true, 1340, 20, HTCLIENT },
        { 1920, 1040, false, 1919, 1039, HTBOTTOMRIGHT },
        { 1920, 1040, false, 960, 600, HTCLIENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.folder ? " folder " : " ") + "at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        // The arguments are the point, then the window size, then whether the screenshot folder
        // button is shown.
        EXPECT_EQ(GameFrameHitTest(c.x, c.y, c.width, c.height, c.folder), c.zone);
    }
}

// While maximised, every non-client press is swallowed except a double click on the caption, which
// restores the window. While not maximised, no press is swallowed.
TEST(GameFrameHitTestTest, AMaximisedWindowIsNeitherDraggedNorResizedButRestoresOnADoubleClick) {
    using namespace platform;
    struct Case {
        bool maximized;
        int zone;
        bool doubleClick;
        bool swallowed;
    };
    const std::vector<Case> cases = {
        { false, HTCAPTION, false, false }, { false, HTLEFT, false, false },      { false, HTCAPTION, true, false },
        { true, HTCAPTION, false, true },   { true, HTBOTTOMRIGHT, false, true }, { true, HTTOP, true, true },
        { true, HTCAPTION, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximized) + " zone " + std::to_string(c.zone) + " double " +
                     std::to_string(c.doubleClick));
        EXPECT_EQ(GameFrameSwallowsNcPress(c.maximized, c.zone, c.doubleClick), c.swallowed);
    }
}

// Each dimension is the larger of the given value and the created size less one: {1200, 100} gives
// 1200 wide and 693 high.
TEST(GameFrameHitTestTest, TheWindowGetsNoSmallerThanOnePixelUnderItsCreatedSize) {
    EXPECT_EQ(GameFrameMinTrackSize({ 0, 0 }), (GTSize { 1013, 693 }));
    EXPECT_EQ(GameFrameMinTrackSize({ 1200, 100 }), (GTSize { 1200, 693 }));
    EXPECT_EQ(GameFrameMinTrackSize({ 500, 900 }), (GTSize { 1013, 900 }));
}

}  // namespace
