/*
 * Checks the window regions built from a rectangle: RoundRect cuts all four corners and leaves out
 * the last row and column, so a 10 by 8 rectangle has bounds {0, 0, 9, 7}, while RoundBottomRect
 * rounds only the bottom corners.
 */
#include <gtest/gtest.h>

#include "platform/Window.h"

TEST(WindowRegionTest, RoundedRegionCutsTheCornersAndLeavesOutTheLastRowAndColumn) {
    //   row 0:  .#######.      (x 0..9; the last column, x 9, is never inside)
    //   row 1:  ########.
    //   ...
    //   row 6:  .#######.
    //   row 7:  .........      (the last row is never inside)
    platform::WindowRegion region = platform::WindowRegion::RoundRect({ 0, 0, 10, 8 }, 4, 4);
    struct Case {
        int x, y;
        bool inside;
    };
    // (0,0), (8,0) and (0,6) fall in cut corners while their neighbours (1,0), (7,0), (0,1) and
    // (1,6) stay in; (9,1) and (4,7) lie on the excluded last column and row.
    const Case cases[] = { { 0, 0, false }, { 1, 0, true },  { 7, 0, true },  { 8, 0, false }, { 0, 1, true },
                           { 8, 1, true },  { 9, 1, false }, { 0, 6, false }, { 1, 6, true },  { 4, 7, false } };
    for (const Case& c : cases) EXPECT_EQ(region.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(region.Bounds(), (platform::WindowRect { 0, 0, 9, 7 }));

    // With only the bottom corners rounded, the top-left pixel stays inside and the bottom-left
    // pixel of row 6, the last row inside, is cut.
    platform::WindowRegion bottomOnly = platform::WindowRegion::RoundBottomRect({ 0, 0, 10, 8 }, 4, 4);
    EXPECT_TRUE(bottomOnly.Contains(0, 0));
    EXPECT_FALSE(bottomOnly.Contains(0, 6));
}
