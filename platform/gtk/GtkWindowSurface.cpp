/*
 * Implements WindowSurface for a GTK widget in two modes. Present draws straight into the cairo
 * context that BeginDraw hands over for the current draw signal, and outside that only queues a
 * redraw. PushLayered copies a picture into a kept ARGB32 surface, makes its non-transparent
 * pixels the widget's input shape, and DrawLayered paints it at later frames until
 * DropLayeredPicture discards it. A weak pointer clears the widget when GTK finalizes it, after
 * which the widget-facing calls return 0, 1 or false.
 */
#include "platform/gtk/GtkWindowSurface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

double DeviceScale(cairo_surface_t* image) {
    double x = 1, y = 1;
    cairo_surface_get_device_scale(image, &x, &y);
    // A non-positive scale counts as 1 so the divisions stay defined; only the x scale is read.
    return x > 0 ? x : 1;
}

// The pixels of an ARGB32 picture that are not fully transparent, row by row in runs, in logical
// pixels: a click passes through exactly the pixels that show nothing, however faint the others
// are (a shadow). A logical pixel counts when any of its device pixels shows something.
cairo_region_t* VisibleRegion(cairo_surface_t* picture) {
    // Truncated to an integer, so a 1.5 scale maps runs as if device and logical pixels matched.
    const int scale = static_cast<int>(DeviceScale(picture));
    cairo_region_t* region = cairo_region_create();
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] >> 24) == 0) ++x;
            const int start = x;
            while (x < width && (row[x] >> 24) != 0) ++x;
            if (x > start) {
                // Left rounds down and right rounds up, so a logical pixel touched by a run is
                // claimed whole: at scale 2, device pixels 3 to 6 give logical 1 to 3 (right 4).
                const int left = start / scale, right = (x + scale - 1) / scale;
                // Each device row maps to row y / scale, so at scale 2 two device rows union into
                // one logical row.
                const cairo_rectangle_int_t run { left, y / scale, right - left, 1 };
                cairo_region_union_rectangle(region, &run);
            }
        }
    }
    return region;
}

}  // namespace

int LogicalWidth(cairo_surface_t* image) {
    // Truncates: 201 pixels at scale 2 count as 100 logical pixels.
    return static_cast<int>(cairo_image_surface_get_width(image) / DeviceScale(image));
}

int LogicalHeight(cairo_surface_t* image) {
    return static_cast<int>(cairo_image_surface_get_height(image) / DeviceScale(image));
}

GtkWindowSurface::GtkWindowSurface(GtkWidget* widget) : m_widget(widget) {
    // The widget may go before its surface: forget it then.
    g_object_add_weak_pointer(G_OBJECT(m_widget), reinterpret_cast<gpointer*>(&m_widget));
}

GtkWindowSurface::~GtkWindowSurface() {
    if (m_widget) g_object_remove_weak_pointer(G_OBJECT(m_widget), reinterpret_cast<gpointer*>(&m_widget));
    if (m_layered) cairo_surface_destroy(m_layered);
}

int GtkWindowSurface::Width() const { return m_widget ? gtk_widget_get_allocated_width(m_widget) : 0; }

int GtkWindowSurface::Height() const { return m_widget ? gtk_widget_get_allocated_height(m_widget) : 0; }

int GtkWindowSurface::Scale() const { return m_widget ? std::max(1, gtk_widget_get_scale_factor(m_widget)) : 1; }

bool GtkWindowSurface::Present(cairo_surface_t* image, int x, int y) {
    if (!m_widget || !image) return false;
    if (!m_drawContext) {
        // Outside a paint, the area shifted by the origin into widget coordinates is queued for
        // redraw.
        gtk_widget_queue_draw_area(m_widget, x + m_originX, y + m_originY, LogicalWidth(image), LogicalHeight(image));
        return false;
    }
    cairo_t* cr = m_drawContext;
    cairo_save(cr);
    // SOURCE replaces what lies inside the clip instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, LogicalWidth(image), LogicalHeight(image));
    cairo_clip(cr);
    // For ARGB32 the area is filled black and the picture composited over it, so zero-alpha pixels
    // show black; RGB24 pictures are copied as they are.
    if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
        // Opaque: whatever alpha the picture carries, the window shows its colours over black.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_set_source_surface(cr, image, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

bool GtkWindowSurface::PushLayered(cairo_surface_t* image) {
    if (!m_widget || !image) return false;
    // Keep a copy: the painter reuses its buffer.
    // Pixel for pixel, at the picture's device scale.
    int width = cairo_image_surface_get_width(image);
    int height = cairo_image_surface_get_height(image);
    const double scale = DeviceScale(image);
    // The kept surface is reused while width, height and scale all match, and rebuilt otherwise.
    if (!m_layered || cairo_image_surface_get_width(m_layered) != width ||
        cairo_image_surface_get_height(m_layered) != height || DeviceScale(m_layered) != scale) {
        if (m_layered) cairo_surface_destroy(m_layered);
        m_layered = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(m_layered, scale, scale);
    }
    cairo_t* cr = cairo_create(m_layered);
    // SOURCE copies alpha unchanged instead of blending over the previous picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing makes cairo's drawing visible to the direct pixel reads in VisibleRegion.
    cairo_surface_flush(m_layered);

    cairo_region_t* shape = VisibleRegion(m_layered);
    // The shape is in surface coordinates; shifting by the origin puts it in the widget's.
    cairo_region_translate(shape, m_originX, m_originY);
    // Clicks on fully transparent pixels then pass to whatever lies beneath the window.
    gtk_widget_input_shape_combine_region(m_widget, shape);
    cairo_region_destroy(shape);
    gtk_widget_queue_draw(m_widget);
    return true;
}

void GtkWindowSurface::BeginDraw(cairo_t* cr) { m_drawContext = cr; }

void GtkWindowSurface::EndDraw() { m_drawContext = nullptr; }

bool GtkWindowSurface::DrawLayered(cairo_t* cr, cairo_operator_t compose) {
    if (!m_layered) return false;
    cairo_save(cr);
    cairo_set_operator(cr, compose);
    cairo_set_source_surface(cr, m_layered, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void GtkWindowSurface::DropLayeredPicture() {
    if (m_layered) cairo_surface_destroy(m_layered);
    m_layered = nullptr;
    if (m_widget) {
        // A null region unsets the input shape, so the whole widget takes input again.
        gtk_widget_input_shape_combine_region(m_widget, nullptr);
        gtk_widget_queue_draw(m_widget);
    }
}

}  // namespace platform
