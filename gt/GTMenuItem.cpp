/*
 * Paints one menu entry with a GTPainter in the colours of its owning menu. A separator becomes a
 * dark row over a light row and nothing else. Any other entry gets, in this order, a rounded
 * gradient highlight when it is highlighted, a right-pointing arrow when it opens a sub-menu, its
 * single-line text and its skin icon, each drawn over the last.
 */
#include "gt/GTMenuItem.h"

#include "gt/GTMenu.h"
#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"

namespace {

// The separator: two lines right of the icon column.
constexpr int SEPARATOR_LEFT = 44;
constexpr int SEPARATOR_RIGHT = 4;

// The sub-menu arrow: a triangle pointing right, of columns 7, 5, 3 and 1 pixels high, its
// tallest column this far from the entry's right edge.
constexpr int ARROW_RIGHT = 12;

// The text keeps clear of the arrow.
constexpr int TEXT_RIGHT = 16;
constexpr unsigned TEXT_FORMAT = GT_DT_LEFT | GT_DT_VCENTER | GT_DT_SINGLELINE | GT_DT_END_ELLIPSIS;

}  // namespace

GTMenuItem::GTMenuItem() = default;
GTMenuItem::~GTMenuItem() = default;

void GTMenuItem::Paint(GTPainter& painter, bool hot) const {
    // An entry with no owner menu paints in default-constructed colours, shared by all such
    // entries.
    static const GTMenuColors defaults;
    const GTMenuColors& colors = owner ? owner->Colors() : defaults;
    const GTRect& r = rect;
    if (separator) {
        const GTRect line { r.left + SEPARATOR_LEFT, r.top + 1, r.right - SEPARATOR_RIGHT, r.bottom - 1 };
        // For a separator 4 rows high (SEPARATOR_HEIGHT), the band covers rows top+1 and top+2 and
        // middle is top+2, giving one dark row above one light row.
        const int middle = line.top + line.Height() / 2;
        painter.FillRect(GTRect { line.left, line.top, line.right, middle }, colors.separatorDark);
        painter.FillRect(GTRect { line.left, middle, line.right, line.bottom }, colors.separatorLight);
        return;
    }

    const bool highlighted = IsHighlighted(hot);
    if (highlighted) {
        const GTRect band { r.left + 2, r.top + 1, r.right - 2, r.bottom };
        // The rounded clip lasts only until Restore, so the arrow and the text are not clipped to
        // the band.
        painter.Save();
        painter.IntersectClipRoundRect(band, 3, 3);
        painter.FillGradient(band, colors.highlightTop, colors.highlightBottom);
        painter.Restore();
    }

    if (subMenu) {
        const GTColor color = highlighted ? colors.arrowHot : colors.arrow;
        const int middle = r.top + r.Height() / 2;
        // Heights 7, 5, 3 and 1 on four neighbouring columns. DrawLine leaves out its end point,
        // so the 7-high column runs from middle-3 to middle+4 and lights rows middle-3 to
        // middle+3, centred on the middle row.
        for (int column = 0, height = 7; height >= 1; ++column, height -= 2) {
            const int x = r.right - ARROW_RIGHT + column;
            painter.DrawLine(x, middle - height / 2, x, middle - height / 2 + height, color);
        }
    }

    painter.Save();
    painter.SetFont(font);
    painter.SetTextColor(!enabled ? colors.disabledText : highlighted ? colors.hotText : colors.text);
    // The text box is HEIGHT tall from the top and stops TEXT_RIGHT short of the right edge, which
    // keeps the text clear of the arrow.
    painter.DrawText(text, GTRect { r.left + TEXT_LEFT, r.top, r.right - TEXT_RIGHT, r.top + HEIGHT }, TEXT_FORMAT);
    painter.Restore();

    if (!icon.empty()) {
        // An unknown icon name finds no slice and draws nothing. A found icon is centred in the
        // HEIGHT-tall row: a 16-high icon sits 3 pixels below the top.
        if (const GTSlice* slice = GTResourceManager::Instance().FindSlice(icon))
            painter.DrawSlice(slice, r.left + ICON_LEFT, r.top + (HEIGHT - slice->height) / 2, slice->width,
                              slice->height);
    }
}
