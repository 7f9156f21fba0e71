/*
 * Paints a window's whole root tree off screen at the window's own size into an ARGB image. When
 * SetLayered was called, the colour key and alpha are applied to those pixels. The image is then
 * scaled into the widget's rectangle, optionally clipped to rounded corners and drawn over a
 * simple page picture.
 */
#include "tools/gallery/WindowSnapshot.h"

#include <cairo.h>

#include "gt/GTPainter.h"
#include "gt/GTWindow.h"

namespace {

// A light page with a banner and lines of text, as the platform page shows under the hint.
void PaintPage(GTPainter& painter, const GTRect& r) {
    // The page has a banner over the top quarter and six grey bars starting a third of the way
    // down, 14 apart. The bars end 12, 42 and 72 pixels short of the right edge in turn; for a
    // height of 120, the banner is 30 high and the first bar is at 40.
    painter.FillRect(r, GTRgb(0xF7, 0xF4, 0xEC));
    painter.FillRect(GTRect { r.left, r.top, r.right, r.top + r.Height() / 4 }, GTRgb(0x3A, 0x6E, 0x9E));
    for (int i = 0; i < 6; ++i) {
        const int y = r.top + r.Height() / 3 + i * 14;
        painter.FillRect(GTRect { r.left + 12, y, r.right - 12 - (i % 3) * 30, y + 6 }, GTRgb(0xC8, 0xC2, 0xB4));
    }
}

}  // namespace

void WindowSnapshot::PaintSelf(GTPainter& painter) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* cr = cairo_create(image);
    {
        const GTRect all = GTRect::FromSize(0, 0, m_width, m_height);
        GTPainter window(cr, false);
        // The whole root is invalidated first, so the paint covers the full image rather than only
        // previously dirty parts.
        m_window.Root().InvalidateRect(all, true);
        m_window.Root().Paint(window);
    }
    // The context is destroyed and the surface flushed before the raw pixels are edited directly.
    cairo_destroy(cr);
    cairo_surface_flush(image);
    if (m_layered)
        platform::ApplyLayeredAttributes(cairo_image_surface_get_data(image), m_width, m_height,
                                         cairo_image_surface_get_stride(image), { 0, 0, m_width, m_height },
                                         m_attributes);
    // Marking the surface dirty makes cairo reread the edited pixels before it uses the image as a
    // source.
    cairo_surface_mark_dirty(image);

    const GTRect own = GTRect::FromSize(0, 0, Width(), Height());
    if (m_cornerEllipse) painter.IntersectClipRoundRect(own, m_cornerEllipse, m_cornerEllipse);
    if (m_overPage) PaintPage(painter, own);
    cairo_t* target = painter.Context();
    cairo_save(target);
    // The scale maps the snapshot size onto the widget size; for example, 1022 pixels into a
    // 511-wide widget gives 0.5.
    cairo_scale(target, static_cast<double>(Width()) / m_width, static_cast<double>(Height()) / m_height);
    cairo_set_source_surface(target, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(target), CAIRO_FILTER_GOOD);
    cairo_paint(target);
    cairo_restore(target);
    cairo_surface_destroy(image);
}
