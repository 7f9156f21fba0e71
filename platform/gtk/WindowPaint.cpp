#include <gtk/gtk.h>

#include "platform/LayeredPixels.h"
#include "platform/Window.h"
#include "platform/gtk/WindowImpl.h"

namespace platform {

namespace {

WindowRect Intersection(const WindowRect& a, const WindowRect& b) {
    const WindowRect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom) };
    return r.IsEmpty() ? WindowRect {} : r;
}

// The smallest rectangle holding both; an empty one holds nothing.
WindowRect Enclosing(const WindowRect& a, const WindowRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return WindowRect { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                        std::max(a.bottom, b.bottom) };
}

}  // namespace

cairo_region_t* ToCairoRegion(const WindowRegion& region) {
    cairo_region_t* out = cairo_region_create();
    for (const WindowRect& r : region.Rects()) {
        cairo_rectangle_int_t rect { r.left, r.top, r.Width(), r.Height() };
        cairo_region_union_rectangle(out, &rect);
    }
    return out;
}

int HostSurface::Width() const { return m_impl.rect.Width(); }
int HostSurface::Height() const { return m_impl.rect.Height(); }

bool HostSurface::Present(cairo_surface_t* image, int x, int y) {
    const bool shown = GtkWindowSurface::Present(image, x, y);
    // Outside a paint the picture waits for the next one, which must paint that area afresh.
    if (!shown && image) {
        const WindowRect area { x, y, x + LogicalWidth(image), y + LogicalHeight(image) };
        m_impl.layerStale = Enclosing(m_impl.layerStale, area);
    }
    return shown;
}

bool HostSurface::PushLayered(cairo_surface_t* image) {
    bool pushed = GtkWindowSurface::PushLayered(image);
    // The picture sets the input shape from its pixels; a click-through window stays one.
    if (pushed) m_impl.ApplyShape();
    return pushed;
}

void Window::Impl::ApplyShape() {
    if (!widget) return;
    cairo_region_t* shape = hasRegion ? ToCairoRegion(region) : nullptr;
    if (HasMargin()) {
        // The margin picture shows around and between the client's shape, so the desktop
        // window keeps its whole rectangle: the shape clips the client's painting instead
        // (OnDraw), and the mouse passes through everything but the client's shape.
        if (!shape) shape = ToCairoRegion(WindowRegion::FromRect(WindowRect { 0, 0, rect.Width(), rect.Height() }));
        cairo_region_translate(shape, margin.left, margin.top);
        gtk_widget_shape_combine_region(widget, nullptr);
    } else {
        gtk_widget_shape_combine_region(widget, shape);
    }
    if (exStyle & WS_EX_TRANSPARENT) {
        cairo_region_t* none = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, none);
        cairo_region_destroy(none);
    } else if (!(surface && surface->HasLayeredPicture())) {
        gtk_widget_input_shape_combine_region(widget, shape);
    }
    if (shape) cairo_region_destroy(shape);
}

void Window::SetMarginPicture(cairo_surface_t* picture, int x, int y) {
    Impl* impl = m_impl;
    if (!impl->alive || impl->IsEmbedded()) return;
    if (impl->marginPicture) cairo_surface_destroy(impl->marginPicture);
    impl->marginPicture = nullptr;
    WindowRect margin;
    if (picture) {
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        impl->marginPicture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(impl->marginPicture);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        impl->marginPictureX = x;
        impl->marginPictureY = y;
        margin = WindowRect { std::max(0, -x), std::max(0, -y), std::max(0, x + width - impl->rect.Width()),
                              std::max(0, y + height - impl->rect.Height()) };
    }
    if (!(margin == impl->margin)) {
        // The desktop may still answer a request made with the old margin (a showing, a move):
        // that answer is known for ours, not taken for a new client size.
        if (!impl->maximized) impl->pendingBounds.push_back(impl->Outer(impl->rect));
        impl->margin = margin;
        impl->ApplyMargin();
    }
    gtk_widget_queue_draw(impl->widget);
}

void Window::Impl::ApplyMargin() {
    gtk_widget_set_margin_start(container, margin.left);
    gtk_widget_set_margin_top(container, margin.top);
    gtk_widget_set_margin_end(container, margin.right);
    gtk_widget_set_margin_bottom(container, margin.bottom);
    if (surface) surface->SetOrigin(margin.left, margin.top);
    // The desktop places, sizes and maximises the window by its client area: the margin is
    // declared as the window's own shadow.
    if (GdkWindow* native = OwnGdkWindow())
        gdk_window_set_shadow_width(native, margin.left, margin.right, margin.top, margin.bottom);
    // A window that is hidden or minimised takes its new margin too: the desktop window it shows
    // again must hold the same client area, not the old margin taken for part of the client.
    if (!maximized) {
        const WindowRect outer = Outer(rect);
        GtkWindow* gtkWindow = GTK_WINDOW(widget);
        // A shown pop-up stays where the desktop anchored it; it only grows.
        if (!(unmanaged && gtk_widget_get_visible(widget))) gtk_window_move(gtkWindow, outer.left, outer.top);
        gtk_window_resize(gtkWindow, std::max(1, outer.Width()), std::max(1, outer.Height()));
        pendingBounds.push_back(outer);
    }
    ApplyShape();
}

WindowRect Window::MarginPictureRect() const {
    const Impl* impl = m_impl;
    if (!impl->alive || !impl->marginPicture || !gtk_widget_get_visible(impl->widget)) return WindowRect {};
    const int left = impl->rect.left + impl->marginPictureX;
    const int top = impl->rect.top + impl->marginPictureY;
    return WindowRect { left, top, left + cairo_image_surface_get_width(impl->marginPicture),
                        top + cairo_image_surface_get_height(impl->marginPicture) };
}

void Window::ClientOriginInNative(int& x, int& y) const {
    x = m_impl->margin.left;
    y = m_impl->margin.top;
}

void Window::SetRegion(const WindowRegion& region) {
    m_impl->region = region;
    m_impl->hasRegion = !region.IsEmpty();
    m_impl->ApplyShape();
}

void Window::ClearRegion() {
    m_impl->region = WindowRegion();
    m_impl->hasRegion = false;
    m_impl->ApplyShape();
}

bool Window::HasRegion() const { return m_impl->hasRegion; }
const WindowRegion& Window::Region() const { return m_impl->region; }

void Window::SetLayeredAttributes(std::uint32_t colorKey, std::uint8_t alpha, std::uint32_t flags) {
    m_impl->LayerChanged();
    m_impl->colorKey = colorKey;
    m_impl->alpha = alpha;
    m_impl->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    // Attributes and pushed pictures exclude each other: with attributes the window shows what
    // its client paints.
    if (m_impl->surface) m_impl->surface->DropLayeredPicture();
    m_impl->ApplyShape();
    if (m_impl->alive) gtk_widget_queue_draw(m_impl->widget);
}

// ---- painting ----

WindowSurface& Window::Surface() { return *m_impl->surface; }

void Window::Invalidate(const WindowRect* area) {
    Impl* impl = m_impl;
    if (!impl->alive) return;
    if (!area) {
        impl->LayerChanged();
        gtk_widget_queue_draw(impl->widget);
    } else if (!area->IsEmpty()) {
        impl->layerStale = Enclosing(impl->layerStale, *area);
        gtk_widget_queue_draw_area(impl->widget, area->left + impl->margin.left, area->top + impl->margin.top,
                                   area->Width(), area->Height());
    }
}

gboolean Window::Impl::OnDraw(GtkWidget*, cairo_t* cr, Impl* self) {
    if (!self->alive || !self->surface) return FALSE;
    if (!self->HasMargin()) return self->DrawClient(cr);
    // The margin picture under everything, clearing the rest of the margin; then the client in
    // its own coordinates, inside its area and shape. The toolkit draws the child controls with
    // the context as it was.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (self->marginPicture) {
        cairo_set_source_surface(cr, self->marginPicture, self->margin.left + self->marginPictureX,
                                 self->margin.top + self->marginPictureY);
    } else {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
    cairo_paint(cr);
    cairo_translate(cr, self->margin.left, self->margin.top);
    cairo_region_t* clip = ToCairoRegion(
        self->hasRegion ? self->region
                        : WindowRegion::FromRect(WindowRect { 0, 0, self->rect.Width(), self->rect.Height() }));
    gdk_cairo_region(cr, clip);
    cairo_region_destroy(clip);
    cairo_clip(cr);
    const gboolean handled = self->DrawClient(cr);
    cairo_restore(cr);
    return handled;
}

gboolean Window::Impl::DrawClient(cairo_t* cr) {
    Impl* self = this;
    CallScope scope(self);
    // Returning FALSE lets GTK draw the child controls over the picture.
    // A part lies over its owner's picture: its alpha shows what is below it in the same window.
    const cairo_operator_t compose = self->part ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE;
    if (self->surface->DrawLayered(cr, compose)) return FALSE;
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
    WindowRect area { clip.x, clip.y, clip.x + clip.width, clip.y + clip.height };
    bool layered = (self->exStyle & WS_EX_LAYERED) != 0;
    if (layered && self->layeredFlags == 0) {
        // A layered window shows nothing until a picture is pushed or attributes are set.
        if (self->part) return FALSE;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        return FALSE;
    }
    if (!self->client) return FALSE;
    if (!layered) {
        self->surface->BeginDraw(cr);
        self->client->OnPaint(*self->surface, area);
        if (self->surface) self->surface->EndDraw();
        self->Notify([self](WindowObserver& observer) {
            if (self->handle && self->alive) observer.OnWindowPainted(*self->handle);
        });
        return FALSE;
    }

    // Colour key and constant alpha: paint into a picture of our own, then turn the key colour
    // transparent and scale everything else by the alpha.
    // At the window's device resolution: the colour key must meet the painted pixels unblended.
    const int scale = self->surface->Scale();
    int width = std::max(1, self->rect.Width()) * scale;
    int height = std::max(1, self->rect.Height()) * scale;
    if (!self->layerBuffer || cairo_image_surface_get_width(self->layerBuffer) != width ||
        cairo_image_surface_get_height(self->layerBuffer) != height) {
        if (self->layerBuffer) cairo_surface_destroy(self->layerBuffer);
        self->layerBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(self->layerBuffer, scale, scale);
        self->LayerChanged();
    }
    // A top-level window is drawn only for its own changes and exposures: it paints all it is
    // asked to. A part paints what is stale of what it is asked to.
    const WindowRect repaint = self->part ? Intersection(area, self->layerStale) : area;
    if (!repaint.IsEmpty()) {
        cairo_t* layer = cairo_create(self->layerBuffer);
        cairo_rectangle(layer, repaint.left, repaint.top, repaint.Width(), repaint.Height());
        cairo_clip(layer);
        self->surface->BeginDraw(layer);
        self->client->OnPaint(*self->surface, repaint);
        if (self->surface) self->surface->EndDraw();
        cairo_destroy(layer);
        if (!self->alive) return FALSE;

        cairo_surface_flush(self->layerBuffer);
        const WindowRect pixels { repaint.left * scale, repaint.top * scale, repaint.right * scale,
                                  repaint.bottom * scale };
        ApplyLayeredAttributes(cairo_image_surface_get_data(self->layerBuffer), width, height,
                               cairo_image_surface_get_stride(self->layerBuffer), pixels,
                               LayeredAttributes { self->colorKey, self->alpha, self->layeredFlags });
        cairo_surface_mark_dirty(self->layerBuffer);
        // What is left stale outside this paint is painted at a later one.
        if (Intersection(self->layerStale, repaint) == self->layerStale) self->layerStale = WindowRect {};
    }
    cairo_save(cr);
    cairo_set_operator(cr, compose);
    cairo_set_source_surface(cr, self->layerBuffer, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

}  // namespace platform
