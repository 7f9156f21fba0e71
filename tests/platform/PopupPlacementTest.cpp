/*
 * Checks PlacePopup, which places a popup of a given size next to an anchor rectangle inside a
 * work area. Each table row gives an anchor with its preferred side and two numbers that act here
 * as horizontal and vertical offsets, a work area, and the expected top-left corner; the size is
 * fixed at 160 × 100. The rows trace the rules in order: open on the preferred side with the
 * offset applied, flip to the other side with the offset mirrored when there is no room, line up
 * the far edges at an edge, and slide inside when nothing fits.
 */
#include <gtest/gtest.h>

#include "platform/Window.h"

namespace {

using platform::PlacePopup;
using platform::PopupAnchor;
using platform::PopupSide;
using platform::WindowRect;

constexpr WindowRect WORK_AREA { 0, 0, 1280, 1000 };
constexpr int WIDTH = 160;
constexpr int HEIGHT = 100;

TEST(PopupPlacementTest, APopupOpensOnItsSideFlipsAtEachEdgeAndSlidesInside) {
    // A button 150 × 24 and an entry of a 150-wide menu, each moved to every edge of the screen.
    auto button = [](int x, int y) { return WindowRect { x, y, x + 150, y + 24 }; };
    // A work area only 120 high, so a 100-high popup fits neither below nor above a button near
    // its top: e.g. a button at y 50 would need 75..175 below or -50..50 above, so it is slid up
    // to 120 - 100 = 20.
    const WindowRect low { 0, 0, 1280, 120 };
    struct Case {
        const char* name;
        PopupAnchor anchor;
        WindowRect workArea;
        int expectedLeft;
        int expectedTop;
    };
    // Worked examples: a button at x 1125 ends at 1275, so the popup's right edge lines up there
    // at 1115; one at 1200 ends at 1350, so lining up gives 1190, still past 1280, and it is slid
    // to 1120.
    const Case cases[] = {
        { "below: room everywhere", { button(300, 200), PopupSide::Below, 0, 1 }, WORK_AREA, 300, 225 },
        { "below, right edge: right edges in line",
          { button(1125, 200), PopupSide::Below, 0, 1 },
          WORK_AREA,
          1275 - WIDTH,
          225 },
        { "below, the anchor itself past the edge: slid inside",
          { button(1200, 200), PopupSide::Below, 0, 1 },
          WORK_AREA,
          1280 - WIDTH,
          225 },
        { "below, bottom edge: above, the offset mirrored",
          { button(300, 950), PopupSide::Below, 0, 1 },
          WORK_AREA,
          300,
          950 - 1 - HEIGHT },
        { "below, left edge: slid inside", { button(-40, 200), PopupSide::Below, 0, 1 }, WORK_AREA, 0, 225 },
        { "below, top edge: slid inside", { button(300, -30), PopupSide::Below, 0, 0 }, WORK_AREA, 300, 0 },
        { "below, no room above either: below, slid up",
          { button(300, 50), PopupSide::Below, 0, 0 },
          low,
          300,
          120 - HEIGHT },
        { "right: room everywhere, overlapping by 4",
          { button(300, 200), PopupSide::Right, -4, 0 },
          WORK_AREA,
          446,
          200 },
        { "right, right edge: left of it, overlapping by 4",
          { button(1100, 200), PopupSide::Right, -4, 0 },
          WORK_AREA,
          1104 - WIDTH,
          200 },
        { "right, bottom edge: bottom edges in line",
          { button(300, 950), PopupSide::Right, -4, 0 },
          WORK_AREA,
          446,
          974 - HEIGHT },
        { "right, left edge: beside it", { button(-100, 200), PopupSide::Right, -4, 0 }, WORK_AREA, 46, 200 },
        { "right, no room below nor above: slid up",
          { button(300, 60), PopupSide::Right, -4, 0 },
          low,
          446,
          120 - HEIGHT },
        { "taller than the work area: its top on the screen",
          { button(300, 60), PopupSide::Right, -4, 0 },
          WindowRect { 0, 0, 1280, 80 },
          446,
          0 },
        { "no work area: the asked place", { button(5000, 5000), PopupSide::Below, 0, 1 }, WindowRect {}, 5000, 5025 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An all-zero work area leaves the asked place as it is, as the last row shows.
        const WindowRect placed = PlacePopup(c.anchor, WIDTH, HEIGHT, c.workArea);
        EXPECT_EQ(placed,
                  (WindowRect { c.expectedLeft, c.expectedTop, c.expectedLeft + WIDTH, c.expectedTop + HEIGHT }));
    }
}

}  // namespace
