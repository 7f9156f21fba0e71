/*
 * Computes where the login panel sits on its shell and the reverse, lays out the panel's parts
 * from its size, and sorts panel points into caption or client for hit testing. LoginPanelPlace
 * and LoginShellOrigin undo each other, so dragging either window keeps the same fixed offset
 * between them.
 */
#include "launcher/LoginLayout.h"

#include "platform/Window.h"

namespace {

constexpr GTPoint MINIMIZE_AT { 320, 10 };
constexpr GTPoint CLOSE_AT { 340, 10 };
constexpr int BROWSER_HEIGHT = 300;
// From the browser's top to the panel's bottom.
constexpr int BROWSER_TOP_FROM_BOTTOM = 320;

constexpr int CAPTION_HEIGHT = 45;
constexpr int BUTTONS_LEFT_FROM_RIGHT = 53;
constexpr int BUTTONS_RIGHT_FROM_RIGHT = 5;
constexpr int BUTTONS_HEIGHT = 30;

}  // namespace

GTRect LoginPanelPlace(int shellX, int shellY) {
    return GTRect::FromSize(shellX + LOGIN_PANEL_LEFT, shellY + LOGIN_PANEL_TOP, LOGIN_PANEL_WIDTH, LOGIN_PANEL_HEIGHT);
}

GTPoint LoginShellOrigin(int panelX, int panelY) {
    return GTPoint { panelX - LOGIN_PANEL_LEFT, panelY - LOGIN_PANEL_TOP };
}

LoginPanelLayout LayOutLoginPanel(int width, int height) {
    LoginPanelLayout layout;
    layout.background = GTRect { 0, 0, width, height };
    layout.region = layout.background;
    layout.minimizeAt = MINIMIZE_AT;
    layout.closeAt = CLOSE_AT;
    // For example, height 471 puts the top at 151 and the bottom at 451, which is 20 above the
    // panel's bottom.
    layout.browser = GTRect::FromSize(0, height - BROWSER_TOP_FROM_BOTTOM, width, BROWSER_HEIGHT);
    return layout;
}

int LoginPanelHitTest(int x, int y, int width) {
    // Anything outside the top band or outside the width is client.
    if (y < 0 || y >= CAPTION_HEIGHT || x < 0 || x >= width) return platform::HTCLIENT;
    // For example, width 364 gives a button strip of x 311 to 358 with y below 30. So (320, 10) is
    // client and (100, 10) is caption.
    const bool onButtons =
        x >= width - BUTTONS_LEFT_FROM_RIGHT && x < width - BUTTONS_RIGHT_FROM_RIGHT && y < BUTTONS_HEIGHT;
    return onButtons ? platform::HTCLIENT : platform::HTCAPTION;
}
