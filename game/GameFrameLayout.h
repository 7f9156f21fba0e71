#pragma once

#include "gt/GTTypes.h"

// The game window's frame as pure functions of its client size: where each part goes, which
// zone a point is, and how small the window may get. The window applies them on every size
// change and hit-test; tests take them without a window.

// The buttons' sizes, as their skin pictures give them (0 × 0 for a missing picture).
struct GameFrameButtonSizes {
    GTSize close, maximize, restore, minimize, refresh, capture, captureFolder;
    GTSize charge, forum, custom;
};

// Every part's rectangle in client coordinates.
struct GameFrameLayout {
    GTRect background;
    // Title bar, right to left from the close button.
    GTRect close, maximize, restore, minimize, refresh, capture, captureFolder;
    // Bottom bar, left to right.
    GTRect charge, forum, custom;
    GTRect gameView;
    GTRect title;
    GTRect noticeLink;
    GTRect noticeIcon;
    // Exactly one of the two shows: maximise while the window is not maximised, restore while it is.
    bool maximizeVisible { true };
    bool restoreVisible { false };
    // The window's shape: this rectangle with its corners rounded by an ellipse of
    // GAME_FRAME_REGION_CORNER × GAME_FRAME_REGION_CORNER.
    GTRect region;
};

inline constexpr int GAME_FRAME_REGION_CORNER = 4;
// The size the window is created with; it can be made one pixel smaller in each direction.
inline constexpr int GAME_FRAME_WIDTH = 1014;
inline constexpr int GAME_FRAME_HEIGHT = 694;

GameFrameLayout LayOutGameFrame(int width, int height, bool maximized, const GameFrameButtonSizes& sizes);

// The game view's area of a window of that size; also the part of the window a screenshot keeps.
GTRect GameViewRect(int width, int height);

// The resize zone of a client point that every skinned frame of the client shares (the game
// window, the launcher, the pop-ups), first match wins: the top-left corner (6 × 6), the top edge
// (x 6 to W − 102, 8 high: it stops short of the title bar's buttons), the top-right corner, the
// right edge (8 wide), the bottom-right corner, the bottom edge (8 high), the bottom-left corner,
// the left edge (8 wide). HTNOWHERE outside them.
int FrameResizeZone(int x, int y, int width, int height);

// The zone of a client point (platform::HT* values): the eight resize edges and corners, the
// caption (the top 82 pixels except the title bar's button strip, 340 pixels wide or 580 while
// the screenshot-folder button shows), else client area.
int GameFrameHitTest(int x, int y, int width, int height, bool captureFolderShown);

// Whether the window swallows a press in a zone other than the client area: a maximised window
// can be neither dragged nor resized, though a double click on its caption still restores it.
bool GameFrameSwallowsNcPress(bool maximized, int zone, bool doubleClick);

// The smallest size the window can be given: what the desktop proposes, but never below
// 1013 × 693.
GTSize GameFrameMinTrackSize(GTSize proposed);
