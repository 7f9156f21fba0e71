/*
 * Wraps a Cairo ARGB32 image surface as a picture: either an owned surface of its own, or a
 * rectangle at (x, y) inside a borrowed sheet. Present draws another image into it, and Paste
 * copies raw 32-bit pixel rows into an owned surface through Row.
 */
#include "gt/GTPictureSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

GTPictureSurface::GTPictureSurface(int width, int height)
    : m_image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_owned(true),
      m_width(cairo_image_surface_get_width(m_image)),
      m_height(cairo_image_surface_get_height(m_image)) {}

// The sheet is borrowed and is not destroyed here, so it must outlive this object.
GTPictureSurface::GTPictureSurface(cairo_surface_t* sheet, int x, int y, int width, int height)
    : m_image(sheet), m_owned(false), m_x(x), m_y(y), m_width(width), m_height(height) {}

GTPictureSurface::~GTPictureSurface() {
    if (m_owned) cairo_surface_destroy(m_image);
}

bool GTPictureSurface::IsValid() const { return cairo_surface_status(m_image) == CAIRO_STATUS_SUCCESS; }

bool GTPictureSurface::Present(cairo_surface_t* image, int x, int y) {
    cairo_t* cr = cairo_create(m_image);
    if (m_owned) {
        // Replaces the covered pixels, alpha included, instead of blending over them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, x, y);
        cairo_rectangle(cr, x, y, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
        cairo_fill(cr);
    } else {
        // On a sheet, offsets are relative to the rectangle, and blending stays inside it.
        cairo_rectangle(cr, m_x, m_y, m_width, m_height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, m_x + x, m_y + y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    return true;
}

void GTPictureSurface::Paste(const std::vector<std::uint32_t>& pixels, int width, int height, const GTRect& area) {
    if (!m_owned) return;
    // Flushing before writing bytes directly and marking dirty afterwards keep Cairo's view of the
    // pixels current.
    cairo_surface_flush(m_image);
    // Example: a 10-wide paste at left 95 on a 100-wide surface copies 5 columns per row, while
    // source rows still step by the full `width`.
    const int columns = std::min({ width, area.Width(), Width() - area.left });
    const int rows = std::min({ height, area.Height(), Height() - area.top });
    if (area.left < 0 || area.top < 0 || columns <= 0 || rows <= 0) return;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(Row(area.top + y) + area.left, &pixels[static_cast<std::size_t>(y) * width],
                    static_cast<std::size_t>(columns) * sizeof(std::uint32_t));
    }
    cairo_surface_mark_dirty(m_image);
}

std::uint32_t* GTPictureSurface::Row(int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_image) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(m_image));
}

// In pixels: Cairo's stride is in bytes, four per ARGB32 pixel.
int GTPictureSurface::Stride() const { return cairo_image_surface_get_stride(m_image) / 4; }
