#include <gtest/gtest.h>

#include "game/KXPopupFrame.h"

// The pop-up's inner frame and page at the sizes its openers use, at the smallest size and
// larger: the page fills the frame down to its bottom edge, and the frame keeps the same border
// from the window's sides and bottom, so no band of the background shows under the page.
TEST(PopupLayout, ThePageReachesTheFramesBottomEdgeAndTheFrameTheWindowsBorder) {
    struct Case {
        int width, height;
        GTRect frame, view;
    };
    const Case cases[] = {
        { 1038, 631, { 2, 35, 1036, 629 }, { 2, 36, 1036, 629 } },  // the payment pop-up
        { 700, 535, { 2, 35, 698, 533 }, { 2, 36, 698, 533 } },     // the smallest pop-up
        { 1280, 960, { 2, 35, 1278, 958 }, { 2, 36, 1278, 958 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const KXPopupFrame::Layout layout = KXPopupFrame::LayoutFor(c.width, c.height);
        EXPECT_EQ(layout.frame, c.frame);
        EXPECT_EQ(layout.view, c.view);
        // The rules the table spells out, for any size.
        EXPECT_EQ(layout.view.bottom, layout.frame.bottom);
        EXPECT_EQ(c.height - layout.frame.bottom, layout.frame.left);
        EXPECT_EQ(c.width - layout.frame.right, layout.frame.left);
        EXPECT_EQ(layout.view.left, layout.frame.left);
        EXPECT_EQ(layout.view.right, layout.frame.right);
        EXPECT_EQ(layout.view.top, layout.frame.top + 1);
    }
}
