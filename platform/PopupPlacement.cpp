#include <algorithm>

#include "platform/Window.h"

namespace platform {

namespace {

// One axis of a pop-up's place: the asked position when the pop-up fits there, else the other
// side's when it fits there, else the asked one; then slid inside [low, high), the low end first.
int PlaceOnAxis(int asked, int other, int size, int low, int high) {
    auto fits = [&](int position) { return position >= low && position + size <= high; };
    int position = fits(asked) || !fits(other) ? asked : other;
    if (position + size > high) position = high - size;
    if (position < low) position = low;
    return position;
}

}  // namespace

WindowRect PlacePopup(const PopupAnchor& anchor, int width, int height, const WindowRect& workArea) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const WindowRect& r = anchor.rect;
    const bool below = anchor.side == PopupSide::Below;
    // Below: under the anchor's bottom edge from its left edge; flipped, over its top edge up to
    // its right edge. Right: beside its right edge from its top edge; flipped, beside its left
    // edge up to its bottom edge. A flipped axis mirrors its offset.
    int x = below ? r.left + anchor.offsetX : r.right + anchor.offsetX;
    int y = below ? r.bottom + anchor.offsetY : r.top + anchor.offsetY;
    if (!workArea.IsEmpty()) {
        const int otherX = (below ? r.right : r.left) - anchor.offsetX - width;
        const int otherY = (below ? r.top : r.bottom) - anchor.offsetY - height;
        x = PlaceOnAxis(x, otherX, width, workArea.left, workArea.right);
        y = PlaceOnAxis(y, otherY, height, workArea.top, workArea.bottom);
    }
    return WindowRect { x, y, x + width, y + height };
}

}  // namespace platform
