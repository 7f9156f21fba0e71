/*
 * Computes the launcher's geometry from plain sizes and rectangles. LayOutLauncher and
 * PlaceLauncherOwnedWindows share PlatformViewRect, so the platform page and the hint over it use
 * the same rectangle. LauncherHitTest ranks the resize zones before the caption. The remaining
 * functions clamp sizes for maximising, minimum tracking and popups.
 */
#include "launcher/LauncherLayout.h"

#include <algorithm>

#include "game/GameFrameLayout.h"
#include "platform/Window.h"

namespace {

constexpr int CAPTION_HEIGHT = 82;
constexpr int BUTTON_STRIP_WIDTH = 420;
constexpr int BUTTON_STRIP_HEIGHT = 34;

constexpr int HALL_VIEW_TOP = 12;
constexpr int PLATFORM_VIEW_TOP = 72;
constexpr int VIEW_BOTTOM_MARGIN = 30;

constexpr int PROGRESS_LEFT = 430;
constexpr int PROGRESS_TOP = 590;

// The test is half-open: left and top are inside, while right and bottom are not.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

GTRect PlatformViewRect(int width, int height) {
    // For a 1024 × 760 launcher this gives x 1, y 72 and a size of 1022 × 658.
    return GTRect::FromSize(1, PLATFORM_VIEW_TOP, width - 2, height - PLATFORM_VIEW_TOP - VIEW_BOTTOM_MARGIN);
}

}  // namespace

LauncherLayout LayOutLauncher(int width, int height) {
    const int w = width;
    const int h = height;
    LauncherLayout layout;
    layout.background = GTRect { 0, 0, w, h };
    layout.region = GTRect { 0, 0, w, h };
    layout.hallView = GTRect::FromSize(1, HALL_VIEW_TOP, w - 2, h - HALL_VIEW_TOP - VIEW_BOTTOM_MARGIN);
    layout.platformView = PlatformViewRect(w, h);
    layout.statusLabel = GTRect { w - 230, h - 30, w, h - 10 };
    return layout;
}

LauncherOwnedWindows PlaceLauncherOwnedWindows(const GTRect& window) {
    const int x = window.left;
    const int y = window.top;
    const int w = window.Width();
    LauncherOwnedWindows owned;
    owned.topBar = GTRect::FromSize(x + 1, y + 1, w - 2, LAUNCHER_TOP_BAR_HEIGHT);
    owned.hintOverlay = PlatformViewRect(w, window.Height()).Offset(x, y);
    // Integer division truncates toward zero: a 1030-wide launcher puts the dialog at x + 433, and
    // a 1023-wide one at x + 430.
    owned.progressDialog = GTRect::FromSize(x + (w - LAUNCHER_WIDTH) / 2 + PROGRESS_LEFT, y + PROGRESS_TOP,
                                            LAUNCHER_PROGRESS_WIDTH, LAUNCHER_PROGRESS_HEIGHT);
    return owned;
}

int LauncherHitTest(int x, int y, int width, int height) {
    const int w = width;
    if (const int zone = FrameResizeZone(x, y, width, height); zone != platform::HTNOWHERE) return zone;
    // With W 1024 the button strip starts at x 604, so (700, 10) is client area and (700, 50) is
    // caption.
    if (Inside(x, y, 0, 0, w, CAPTION_HEIGHT) && !Inside(x, y, w - BUTTON_STRIP_WIDTH, 0, w, BUTTON_STRIP_HEIGHT))
        return platform::HTCAPTION;
    return platform::HTCLIENT;
}

bool LauncherSwallowsNcPress(bool maximized, int zone, bool doubleClick) {
    return GameFrameSwallowsNcPress(maximized, zone, doubleClick);
}

GTRect LauncherMaximizedRect(const GTRect& cursorWorkArea, const GTRect& primaryWorkArea) {
    const GTRect& area = cursorWorkArea.IsEmpty() ? primaryWorkArea : cursorWorkArea;
    // The size comes from the chosen area and the position always from the primary one: a 1920 ×
    // 1040 cursor area gives 1921 × 1041 at the primary's top-left.
    return GTRect::FromSize(primaryWorkArea.left, primaryWorkArea.top, area.Width() + 1, area.Height() + 1);
}

GTSize LauncherMinTrackSize(GTSize proposed) {
    // A proposal of 800 × 600 becomes 1023 × 760; larger values pass through unchanged.
    return GTSize { std::max(proposed.width, LAUNCHER_MIN_WIDTH), std::max(proposed.height, LAUNCHER_MIN_HEIGHT) };
}

int CapPopupWidth(int requestedWidth, int workAreaWidth) {
    return workAreaWidth > 0 ? std::min(requestedWidth, workAreaWidth) : requestedWidth;
}
