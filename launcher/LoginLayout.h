#pragma once

#include "gt/GTTypes.h"

// The login windows' geometry as pure functions: where the login panel sits on its shell, where
// the panel's parts go, and which zone a point of the panel is. The windows apply them on every
// size change, move and hit test; tests take them without a window.
//
// The login window is two windows: the shell (CDlgLoginFrame), a layered picture with the
// header and the drop shadow, and on it the panel (DlgLogin) with the window buttons and the
// login page. Each follows the other's moves, so dragging either drags both.

// The shell's size as the launcher creates it.
inline constexpr int LOGIN_SHELL_WIDTH = 371;
inline constexpr int LOGIN_SHELL_HEIGHT = 520;
// The panel's size, whatever the shell's: it keeps the header above it and the shadow around it.
inline constexpr int LOGIN_PANEL_WIDTH = 364;
inline constexpr int LOGIN_PANEL_HEIGHT = 471;
// The panel's top-left corner relative to the shell's.
inline constexpr int LOGIN_PANEL_LEFT = 3;
inline constexpr int LOGIN_PANEL_TOP = 43;
// The panel's shape: its rectangle with the corners rounded by an ellipse of this size.
inline constexpr int LOGIN_PANEL_CORNER = 6;

// The panel's screen rectangle for a shell whose top-left corner is at (x, y).
GTRect LoginPanelPlace(int shellX, int shellY);
// Where the shell's top-left corner goes when the panel's is at (x, y) (the panel was dragged).
GTPoint LoginShellOrigin(int panelX, int panelY);

// Every part of a panel of W × H, in its client coordinates.
struct LoginPanelLayout {
    // The background ("login_bg.topbkg") and the window's shape (rounded by LOGIN_PANEL_CORNER):
    // the whole panel.
    GTRect background;
    GTRect region;
    // The window buttons' top-left corners; their sizes come from the skin.
    GTPoint minimizeAt;  // 320, 10
    GTPoint closeAt;     // 340, 10
    // The login page: the panel's width, 300 high, its bottom 20 pixels above the panel's.
    GTRect browser;
};

LoginPanelLayout LayOutLoginPanel(int width, int height);

// The zone of a client point of a panel W wide (platform::HT* values): the band y 0 to 45 across the width
// is caption, except the window buttons' strip x W − 53 to W − 5, y 0 to 30; the rest is client.
// The shell answers caption everywhere.
int LoginPanelHitTest(int x, int y, int width);
