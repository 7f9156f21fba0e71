/*
 * Turns a client size into the game frame's rectangles, resize zones and minimum size, with no
 * window involved. LayOutGameFrame chains the title-bar buttons leftward from the close button,
 * each placed by its right neighbour's left edge, and chains the bottom bar rightward from a fixed
 * left margin; every other part is a fixed offset from the edges. FrameResizeZone checks eight
 * edge bands in a fixed order, and GameFrameHitTest answers caption or client only when none of
 * them matched. The window calls these on every size change and hit-test.
 */
#include "game/GameFrameLayout.h"

#include <algorithm>

#include "platform/Window.h"

namespace {

constexpr int BUTTON_TOP = 10;
constexpr int CAPTURE_FOLDER_TOP = 15;
constexpr int BUTTON_GAP = 5;
constexpr int CLOSE_RIGHT_MARGIN = 21;
constexpr int BOTTOM_BAR_LEFT = 24;
constexpr int BOTTOM_BAR_OFFSET = 37;  // from the bottom edge to the bar's buttons' top

// The caption covers the top 82 pixels, but the strip at its right end (34 high, 340 wide, or 580
// while the folder button shows) stays client area so the title-bar buttons get their clicks.
constexpr int CAPTION_HEIGHT = 82;
constexpr int BUTTON_STRIP_HEIGHT = 34;
constexpr int BUTTON_STRIP_WIDTH = 340;
constexpr int BUTTON_STRIP_WIDTH_WITH_FOLDER = 580;

// A button of `size` whose right edge is at `right`.
GTRect RightAligned(int right, int top, GTSize size) {
    return GTRect::FromSize(right - size.width, top, size.width, size.height);
}

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    // Half-open on the right and bottom, so two bands that share a boundary never both claim a
    // point.
    return x >= left && x < right && y >= top && y < bottom;
}

}  // namespace

GameFrameLayout LayOutGameFrame(int width, int height, bool maximized, const GameFrameButtonSizes& sizes) {
    const int w = width;
    const int h = height;
    GameFrameLayout layout;
    layout.background = GTRect { 0, 0, w, h };

    // Example: width 1014 puts the close button's right edge at 993; a 30-wide picture gives it x
    // 963 to 993, and maximise then ends at 958.
    layout.close = RightAligned(w - CLOSE_RIGHT_MARGIN, BUTTON_TOP, sizes.close);
    layout.maximize = RightAligned(layout.close.left - BUTTON_GAP, BUTTON_TOP, sizes.maximize);
    layout.restore = RightAligned(layout.close.left - BUTTON_GAP, BUTTON_TOP, sizes.restore);
    // Minimise keys off the maximise slot even while restore shows, so it stays in one place in
    // both states.
    layout.minimize = RightAligned(layout.maximize.left - BUTTON_GAP, BUTTON_TOP, sizes.minimize);
    // Refresh, capture and the folder button touch their right neighbour with no gap; the folder
    // button sits 5 pixels lower than the rest.
    layout.refresh = RightAligned(layout.minimize.left, BUTTON_TOP, sizes.refresh);
    layout.capture = RightAligned(layout.refresh.left, BUTTON_TOP, sizes.capture);
    layout.captureFolder = RightAligned(layout.capture.left, CAPTURE_FOLDER_TOP, sizes.captureFolder);

    // Example: height 694 puts the bar's top at 657; charge starts at x 24, and forum and custom
    // each begin at the previous button's right edge.
    const int barTop = h - BOTTOM_BAR_OFFSET;
    layout.charge = GTRect::FromSize(BOTTOM_BAR_LEFT, barTop, sizes.charge.width, sizes.charge.height);
    layout.forum = GTRect::FromSize(layout.charge.right, barTop, sizes.forum.width, sizes.forum.height);
    layout.custom = GTRect::FromSize(layout.forum.right, barTop, sizes.custom.width, sizes.custom.height);

    layout.gameView = GameViewRect(w, h);
    layout.maximizeVisible = !maximized;
    layout.restoreVisible = maximized;
    layout.title = GTRect { 33, 7, 363, 27 };
    // The link is 250 wide and 20 high; the 18-wide icon sits just left of it. Width 1014 gives
    // the link x 714 to 964.
    layout.noticeLink = GTRect { w - 300, h - 35, w - 50, h - 15 };
    layout.noticeIcon = GTRect { w - 318, h - 33, w - 300, h - 17 };
    layout.region = GTRect { 0, 0, w, h };
    return layout;
}

// Two pixels in from each side, 35 below the top and 50 above the bottom: 1014 × 694 gives x 2 to
// 1012, y 35 to 644.
GTRect GameViewRect(int width, int height) { return GTRect::FromSize(2, 35, width - 4, height - 85); }

int FrameResizeZone(int x, int y, int width, int height) {
    const int w = width;
    const int h = height;
    // Example: in a 1014 × 694 window, (1010, 300) misses the three checks above it and falls in x
    // 1006 to 1014, y 6 to 688, so it is HTRIGHT.
    if (Inside(x, y, 0, 0, 6, 6)) return platform::HTTOPLEFT;
    if (Inside(x, y, 6, 0, w - 102, 8)) return platform::HTTOP;
    if (Inside(x, y, w - 6, 0, w, 6)) return platform::HTTOPRIGHT;
    if (Inside(x, y, w - 8, 6, w, h - 6)) return platform::HTRIGHT;
    if (Inside(x, y, w - 6, h - 6, w, h)) return platform::HTBOTTOMRIGHT;
    if (Inside(x, y, 6, h - 8, w - 6, h)) return platform::HTBOTTOM;
    if (Inside(x, y, 0, h - 6, 6, h)) return platform::HTBOTTOMLEFT;
    if (Inside(x, y, 0, 6, 8, h - 6)) return platform::HTLEFT;
    return platform::HTNOWHERE;
}

int GameFrameHitTest(int x, int y, int width, int height, bool captureFolderShown) {
    const int w = width;
    // Resize zones come first: the top 8 pixels from x 6 to w − 102 resize rather than drag,
    // though they lie inside the caption.
    if (const int zone = FrameResizeZone(x, y, width, height); zone != platform::HTNOWHERE) return zone;
    const int strip = captureFolderShown ? BUTTON_STRIP_WIDTH_WITH_FOLDER : BUTTON_STRIP_WIDTH;
    // Example, width 1014 with the folder button hidden: the strip is x 674 to 1014, so (700, 20)
    // is client while (700, 50) and (100, 20) are caption.
    if (Inside(x, y, 0, 0, w, CAPTION_HEIGHT) && !Inside(x, y, w - strip, 0, w, BUTTON_STRIP_HEIGHT))
        return platform::HTCAPTION;
    return platform::HTCLIENT;
}

bool GameFrameSwallowsNcPress(bool maximized, int zone, bool doubleClick) {
    if (!maximized) return false;
    // A maximised window swallows every non-client press except a double click on the caption; a
    // window that is not maximised swallows none.
    return !(zone == platform::HTCAPTION && doubleClick);
}

GTSize GameFrameMinTrackSize(GTSize proposed) {
    // A proposal of 0 × 0 gives 1013 × 693; a larger proposal is kept as it is.
    return GTSize { std::max(proposed.width, GAME_FRAME_WIDTH - 1), std::max(proposed.height, GAME_FRAME_HEIGHT - 1) };
}
