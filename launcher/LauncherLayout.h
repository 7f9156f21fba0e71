#pragma once

#include "gt/GTTypes.h"

// The launcher frame's geometry as pure functions of its size: where its parts and the windows it
// owns go, which zone a point is, how large and how small the window may get, and how wide a
// pop-up may be. The window applies them on every size change, move, hit test and min-max query;
// tests take them without a window.
//
// The launcher has no non-client frame, so its client size is its window size: W × H below is
// both.

// The size the launcher is created with.
inline constexpr int LAUNCHER_WIDTH = 1024;
inline constexpr int LAUNCHER_HEIGHT = 713;
// The smallest size a user can drag it to. The height is above the created height on purpose:
// the first resize makes the window at least this tall.
inline constexpr int LAUNCHER_MIN_WIDTH = 1023;
inline constexpr int LAUNCHER_MIN_HEIGHT = 760;
// The window's shape is its rectangle with the corners rounded by an ellipse of this size.
inline constexpr int LAUNCHER_REGION_CORNER = 4;
// The owned windows' sizes as the launcher creates them.
inline constexpr int LAUNCHER_TOP_BAR_HEIGHT = 71;
inline constexpr int LAUNCHER_PROGRESS_WIDTH = 515;
inline constexpr int LAUNCHER_PROGRESS_HEIGHT = 110;

// Every part's rectangle in client coordinates, for a launcher of W × H.
struct LauncherLayout {
    // The background border ("bnframe_bg.bkg"): the whole client area.
    GTRect background;
    // The window's shape: this rectangle, corners rounded by LAUNCHER_REGION_CORNER.
    GTRect region;
    // The hall page (page 1) reaches up under the top bar; the platform page (page 2) starts
    // below it. Both keep a pixel free at the sides and 30 pixels at the bottom.
    GTRect hallView;      // x 1, y 12, (W − 2) × (H − 42)
    GTRect platformView;  // x 1, y 72, (W − 2) × (H − 102)
    // The client-upgrade status text in the bottom-right corner.
    GTRect statusLabel;  // W − 230, H − 30 to W, H − 10
};

LauncherLayout LayOutLauncher(int width, int height);

// The windows the launcher owns follow it on screen. Each is a rectangle in screen coordinates.
struct LauncherOwnedWindows {
    // Over the top of the launcher, inside its one-pixel edge: (W − 2) × 71.
    GTRect topBar;
    // The first-run hint covers the platform page: the platform view's rectangle on screen.
    GTRect hintOverlay;
    // The update progress dialog, 515 × 110, at x + (W − 1024) / 2 + 430, y + 590: its place in a
    // launcher of the created width, moved by half of any extra width (the division truncates).
    GTRect progressDialog;
};

// `window` is the launcher's window rectangle on screen.
LauncherOwnedWindows PlaceLauncherOwnedWindows(const GTRect& window);

// The zone of a client point (platform::HT* values). The resize zones come first, in this order:
// top-left corner (6 × 6), top edge (x 6 to W − 102, 8 high: it stops short of the top bar's
// buttons), top-right corner, right edge (8 wide), bottom-right corner, bottom edge (8 high),
// bottom-left corner, left edge (8 wide). Then the caption: the top 82 pixels across the width,
// except the top bar's button strip x W − 420 to W, y 0 to 34. Everything else is client area.
int LauncherHitTest(int x, int y, int width, int height);

// Whether the launcher swallows a press in a zone other than the client area: a maximised launcher
// can be neither dragged nor resized; a double click on its caption still restores it. The same
// rule as the game window's.
bool LauncherSwallowsNcPress(bool maximized, int zone, bool doubleClick);

// Where a maximised launcher goes: one pixel wider and one pixel taller than `cursorWorkArea` (the
// work area of the monitor under the cursor), placed at the top-left corner of `primaryWorkArea`.
// Without a monitor under the cursor (an empty rectangle) the primary work area gives the size.
GTRect LauncherMaximizedRect(const GTRect& cursorWorkArea, const GTRect& primaryWorkArea);

// The smallest size the launcher can be given: what the desktop proposes, but never below
// LAUNCHER_MIN_WIDTH × LAUNCHER_MIN_HEIGHT.
GTSize LauncherMinTrackSize(GTSize proposed);

// The width of a pop-up the launcher opens: the requested width, but never wider than the work
// area of the launcher's monitor. `workAreaWidth` 0 or less means unknown: the requested width.
int CapPopupWidth(int requestedWidth, int workAreaWidth);
