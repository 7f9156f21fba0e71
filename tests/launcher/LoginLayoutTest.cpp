/*
 * Tests the login window's pure geometry. The panel is placed on the shell at an offset, and
 * LoginShellOrigin reverses that placement. The login page's browser rectangle sits inside the
 * panel. The panel's hit test treats its header as caption, except for the buttons' strip.
 */
#include "launcher/LoginLayout.h"

#include <gtest/gtest.h>

#include "platform/Window.h"

namespace {

using platform::HTCAPTION;
using platform::HTCLIENT;

TEST(LoginLayoutTest, ThePanelLiesOnTheShellBelowItsHeaderAndTakesTheShellAlong) {
    struct Case {
        int x, y;
    } const cases[] = { { 0, 0 }, { 454, 252 }, { -100, -30 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shell at " << c.x << "," << c.y);
        const GTRect panel = LoginPanelPlace(c.x, c.y);
        // With the shell at 454,252 the panel spans 457,295 to 821,766. LoginShellOrigin must undo
        // that offset exactly, so either window's position gives the other's.
        EXPECT_EQ(panel, GTRect::FromSize(c.x + 3, c.y + 43, 364, 471));
        EXPECT_EQ(LoginShellOrigin(panel.left, panel.top), (GTPoint { c.x, c.y }));
    }
    // The panel stays inside the shell's picture, which keeps a margin for its shadow.
    const GTRect panel = LoginPanelPlace(0, 0);
    // Here panel.right is 367 and panel.bottom is 514.
    EXPECT_LE(panel.right, LOGIN_SHELL_WIDTH);
    EXPECT_LE(panel.bottom, LOGIN_SHELL_HEIGHT);
}

// The browser spans the full width and is 300 rows tall, ending 20 rows above the bottom. For
// height 471 that gives 471 - 20 = 451 and 451 - 300 = 151; for height 600 it gives 580 and 280.
TEST(LoginLayoutTest, TheLoginPageTakesThePanelsWidthAboveTheBottomMargin) {
    struct Case {
        int width, height;
        GTRect browser;
    } const cases[] = {
        { 364, 471, { 0, 151, 364, 451 } },
        { 500, 600, { 0, 280, 500, 580 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const LoginPanelLayout layout = LayOutLoginPanel(c.width, c.height);
        EXPECT_EQ(layout.browser, c.browser);
        EXPECT_EQ(layout.background, (GTRect { 0, 0, c.width, c.height }));
        EXPECT_EQ(layout.region, layout.background);
        // The buttons keep their places: the panel has one size in practice.
        EXPECT_EQ(layout.minimizeAt, (GTPoint { 320, 10 }));
        EXPECT_EQ(layout.closeAt, (GTPoint { 340, 10 }));
    }
}

// At width 364 the header is rows 0 to 44, and the buttons' strip covers x 311 to 358, rows 0 to
// 29. The strip follows the right edge, so at width 500 x 325 is caption and x 460 is client.
// Points outside the panel count as client.
TEST(LoginLayoutTest, ThePanelsHeaderIsCaptionExceptItsButtons) {
    struct Case {
        int x, y, width;
        int zone;
        const char* what;
    } const cases[] = {
        { 0, 0, 364, HTCAPTION, "top-left corner" },
        { 150, 44, 364, HTCAPTION, "last row of the header" },
        { 150, 45, 364, HTCLIENT, "first row below the header" },
        { 150, 300, 364, HTCLIENT, "the login page" },
        { 310, 10, 364, HTCAPTION, "left of the buttons" },
        { 311, 0, 364, HTCLIENT, "buttons' strip, first column" },
        { 325, 15, 364, HTCLIENT, "minimise" },
        { 345, 15, 364, HTCLIENT, "close" },
        { 358, 29, 364, HTCLIENT, "buttons' strip, last pixel" },
        { 359, 15, 364, HTCAPTION, "right of the buttons" },
        { 345, 30, 364, HTCAPTION, "below the buttons" },
        { 363, 44, 364, HTCAPTION, "bottom-right of the header" },
        { 364, 10, 364, HTCLIENT, "outside, right" },
        { 10, -1, 364, HTCLIENT, "outside, above" },
        // A wider panel: the strip follows the right edge.
        { 325, 15, 500, HTCAPTION, "where minimise was" },
        { 460, 15, 500, HTCLIENT, "the buttons' strip" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << c.x << "," << c.y << ", width " << c.width);
        EXPECT_EQ(LoginPanelHitTest(c.x, c.y, c.width), c.zone);
    }
}

}  // namespace
