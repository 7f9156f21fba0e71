#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

#include "platform/Window.h"
#include "platform/gtk/InputMapping.h"
#include "platform/gtk/WindowImpl.h"

namespace platform {

namespace {

// The pointer's position (whole pixels, in the window and on the screen) and the modifier state
// of a button or motion event. The screen position is the window's own origin plus the point:
// a desktop that tells no program where its windows are (Wayland) reports its own origins, and
// the client's screen coordinates must agree with the places it gave its pop-ups.
template <typename PointerEvent>
void SetPointer(const Window::Impl& impl, MouseInput& input, const PointerEvent& event) {
    input.x = static_cast<int>(std::floor(event.x)) - impl.margin.left;
    input.y = static_cast<int>(std::floor(event.y)) - impl.margin.top;
    int originX = 0, originY = 0;
    impl.ScreenOrigin(originX, originY);
    input.screenX = originX + input.x;
    input.screenY = originY + input.y;
    input.state = InputStateOf(event.state);
}

bool ResizeEdge(int zone, GdkWindowEdge& edge) {
    switch (zone) {
        case HTLEFT: edge = GDK_WINDOW_EDGE_WEST; return true;
        case HTRIGHT: edge = GDK_WINDOW_EDGE_EAST; return true;
        case HTTOP: edge = GDK_WINDOW_EDGE_NORTH; return true;
        case HTTOPLEFT: edge = GDK_WINDOW_EDGE_NORTH_WEST; return true;
        case HTTOPRIGHT: edge = GDK_WINDOW_EDGE_NORTH_EAST; return true;
        case HTBOTTOM: edge = GDK_WINDOW_EDGE_SOUTH; return true;
        case HTBOTTOMLEFT: edge = GDK_WINDOW_EDGE_SOUTH_WEST; return true;
        case HTBOTTOMRIGHT: edge = GDK_WINDOW_EDGE_SOUTH_EAST; return true;
        default: return false;
    }
}

// The seat of a window's display; none on a desktop without input devices (a headless
// compositor), where nothing is grabbed.
GdkSeat* SeatOf(GdkWindow* window) {
    return window ? gdk_display_get_default_seat(gdk_window_get_display(window)) : nullptr;
}

// Every event of the seat's `capabilities` goes to `window`, reported to it alone (not the owner's
// events), wherever the pointer is.
bool GrabSeat(GdkWindow* window, GdkSeatCapabilities capabilities) {
    GdkSeat* seat = SeatOf(window);
    return seat &&
           gdk_seat_grab(seat, window, capabilities, FALSE, nullptr, nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
}

void UngrabSeat(GdkWindow* window) {
    if (GdkSeat* seat = SeatOf(window)) gdk_seat_ungrab(seat);
}

void ShowForGrab(GdkSeat*, GdkWindow*, gpointer widget) { gtk_widget_show(GTK_WIDGET(widget)); }

}  // namespace

CursorKind Window::SetCursor(CursorKind cursor) {
    CursorKind previous = m_impl->cursor;
    if (cursor == CursorKind::None) return previous;
    if (cursor != previous) {
        m_impl->cursor = cursor;
        m_impl->ApplyCursor();
    }
    return previous;
}

CursorKind Window::Cursor() const { return m_impl->cursor; }

void Window::Impl::ApplyCursor() {
    GdkWindow* gdkWindow = OwnGdkWindow();
    if (!gdkWindow) return;
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    static std::map<std::pair<GdkDisplay*, CursorKind>, GdkCursor*> cursors;  // kept for the process
    auto key = std::make_pair(display, cursor);
    auto found = cursors.find(key);
    if (found == cursors.end()) {
        GdkCursor* made = gdk_cursor_new_from_name(display, CursorNameOf(cursor));
        if (!made) made = gdk_cursor_new_for_display(display, GDK_LEFT_PTR);
        found = cursors.emplace(key, made).first;
    }
    gdk_window_set_cursor(gdkWindow, found->second);
}

// ---- mouse and keyboard ----

gboolean Window::Impl::OnButtonPress(GtkWidget*, GdkEventButton* event, Impl* self) {
    // Child controls (web views, text fields) keep their own clicks; the window hears nothing.
    if (!self->alive || event->window != self->OwnGdkWindow()) return FALSE;
    // GDK's own double and triple presses repeat presses already seen: the pair is made below.
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    MouseInput input;
    if (!MouseButtonOf(event->button, input.button)) return FALSE;
    CallScope scope(self);
    SetPointer(*self, input, *event);

    GtkSettings* settings = gtk_widget_get_settings(self->widget);
    gint doubleTime = 400, doubleDistance = 5;
    g_object_get(settings, "gtk-double-click-time", &doubleTime, "gtk-double-click-distance", &doubleDistance, nullptr);
    input.doubleClick = self->clicks.Pair(PointerPress { event->button, event->time, event->x_root, event->y_root },
                                          static_cast<std::uint32_t>(std::max(0, doubleTime)), doubleDistance);

    if (!self->client) return TRUE;
    int zone = (self->captured || self->IsChild()) ? HTCLIENT : self->client->OnHitTest(input.x, input.y);
    if (zone == HTCLIENT) {
        self->client->OnMouseDown(input);
        return TRUE;
    }
    if (self->client->OnNcMouseDown(zone, input) || !self->alive) return TRUE;
    if (input.button != MouseButton::Left) return TRUE;
    // A part's caption moves the window it is part of.
    GtkWindow* gtkWindow = self->TopWindow();
    if (!gtkWindow) return TRUE;
    if (zone == HTCAPTION) {
        if (input.doubleClick) {
            if (self->style & WS_MAXIMIZEBOX) {
                if (self->maximized) {
                    gtk_window_unmaximize(gtkWindow);
                } else {
                    gtk_window_maximize(gtkWindow);
                }
            }
        } else {
            gtk_window_begin_move_drag(gtkWindow, event->button, static_cast<gint>(event->x_root),
                                       static_cast<gint>(event->y_root), event->time);
        }
        return TRUE;
    }
    GdkWindowEdge edge;
    if (!input.doubleClick && (self->style & WS_THICKFRAME) && ResizeEdge(zone, edge))
        gtk_window_begin_resize_drag(gtkWindow, edge, event->button, static_cast<gint>(event->x_root),
                                     static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

gboolean Window::Impl::OnButtonRelease(GtkWidget*, GdkEventButton* event, Impl* self) {
    if (!self->alive || event->window != self->OwnGdkWindow()) return FALSE;
    MouseInput input;
    if (!MouseButtonOf(event->button, input.button)) return FALSE;
    CallScope scope(self);
    SetPointer(*self, input, *event);
    if (!self->client) return TRUE;
    // Without capture, a release over another zone is not the client's.
    if (!self->captured && !self->IsChild()) {
        bool inside = input.x >= 0 && input.y >= 0 && input.x < self->rect.Width() && input.y < self->rect.Height();
        if (inside && self->client->OnHitTest(input.x, input.y) != HTCLIENT) return TRUE;
    }
    self->client->OnMouseUp(input);
    return TRUE;
}

gboolean Window::Impl::OnMotion(GtkWidget*, GdkEventMotion* event, Impl* self) {
    if (!self->alive || event->window != self->OwnGdkWindow()) return FALSE;
    CallScope scope(self);
    MouseInput input;
    SetPointer(*self, input, *event);
    if (!self->client) return TRUE;
    int zone = (self->captured || self->IsChild()) ? HTCLIENT : self->client->OnHitTest(input.x, input.y);
    if (zone != HTCLIENT) {
        // Leaving the client area for the caption or a border counts as leaving.
        if (self->trackLeave) {
            self->trackLeave = false;
            self->client->OnMouseLeave();
            if (!self->alive) return TRUE;
        }
        bool resizable = (self->style & WS_THICKFRAME) != 0;
        CursorKind shape = resizable ? ZoneCursor(zone) : CursorKind::Arrow;
        if (shape != self->cursor) {
            self->cursor = shape;
            self->ApplyCursor();
        }
        return TRUE;
    }
    self->client->OnSetCursor(HTCLIENT);
    if (!self->alive || !self->client) return TRUE;
    self->client->OnMouseMove(input);
    return TRUE;
}

gboolean Window::Impl::OnLeave(GtkWidget*, GdkEventCrossing* event, Impl* self) {
    if (!self->alive || event->window != self->OwnGdkWindow()) return FALSE;
    // Crossings made by grabs starting are not the mouse moving; while captured the window
    // keeps the mouse.
    if (event->mode == GDK_CROSSING_GRAB || self->captured) return FALSE;
    if (!self->trackLeave || !self->client) return FALSE;
    CallScope scope(self);
    self->trackLeave = false;
    self->client->OnMouseLeave();
    return FALSE;
}

gboolean Window::Impl::OnScroll(GtkWidget*, GdkEventScroll* event, Impl* self) {
    if (!self->alive || event->window != self->OwnGdkWindow() || !self->client) return FALSE;
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP) delta = 120;
    if (event->direction == GDK_SCROLL_DOWN) delta = -120;
    if (event->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(std::lround(-event->delta_y * 120));
    if (delta == 0) return TRUE;
    CallScope scope(self);
    int screenX = 0, screenY = 0;
    self->ScreenOrigin(screenX, screenY);
    screenX += static_cast<int>(std::floor(event->x)) - self->margin.left;
    screenY += static_cast<int>(std::floor(event->y)) - self->margin.top;
    self->client->OnMouseWheel(screenX, screenY, delta, InputStateOf(event->state));
    return TRUE;
}

gboolean Window::Impl::OnKey(GtkWidget*, GdkEventKey* event, Impl* self) {
    if (!self->alive || !self->client || self->IsEmbedded()) return FALSE;
    // A child control with the keyboard (a web page) gets its keys itself.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(self->widget));
    if (focus && focus != self->widget) return FALSE;
    CallScope scope(self);
    KeyInput input;
    input.keyCode = KeyCodeOf(event->keyval);
    input.state = InputStateOf(event->state);
    guint16 code = event->hardware_keycode;
    std::uint32_t scan = code >= 8 ? code - 8u : 0u;
    if (event->type == GDK_KEY_PRESS) {
        bool repeat = !self->keysDown.insert(code).second;
        input.keyFlags = ((scan & 0xFF) << 16) | (repeat ? (1u << 30) : 0u);
        self->client->OnKeyDown(input);
    } else {
        self->keysDown.erase(code);
        input.keyFlags = ((scan & 0xFF) << 16) | (1u << 30) | (1u << 31);
        self->client->OnKeyUp(input);
    }
    return TRUE;
}

gboolean Window::Impl::OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, Impl* self) {
    if (!self->alive) return FALSE;
    // Whoever took the grab may take the keys' releases too.
    self->keysDown.clear();
    if (self->inputGrabbed) {
        CallScope scope(self);
        self->inputGrabbed = false;
        if (self->client) self->client->OnCaptureLost();
        return FALSE;
    }
    if (!self->captured) return FALSE;
    CallScope scope(self);
    self->captured = false;
    self->grabbed = false;
    if (self->client) self->client->OnCaptureLost();
    return FALSE;
}

void Window::SetCapture() {
    Impl* impl = m_impl;
    if (!impl->alive || impl->captured) return;
    impl->captured = true;
    GdkWindow* gdkWindow = impl->OwnGdkWindow();
    if (!gdkWindow || !gdk_window_is_visible(gdkWindow)) return;
    impl->grabbed = GrabSeat(gdkWindow, GDK_SEAT_CAPABILITY_ALL_POINTING);
}

void Window::ReleaseCapture() {
    m_impl->captured = false;
    m_impl->ReleaseGrab();
}

void Window::Impl::ReleaseGrab() {
    if (!grabbed) return;
    grabbed = false;
    UngrabSeat(OwnGdkWindow());
}

bool Window::HasCapture() const { return m_impl->captured; }

bool Window::GrabInput() {
    Impl* impl = m_impl;
    if (!impl->alive || impl->IsEmbedded()) return false;
    if (impl->inputGrabbed) return true;
    GdkWindow* gdkWindow = impl->OwnGdkWindow();
    if (!gdkWindow || !gdk_window_is_visible(gdkWindow)) return false;
    return impl->GrabWholeSeat(false);
}

bool Window::Impl::GrabWholeSeat(bool showing) {
    GdkWindow* gdkWindow = OwnGdkWindow();
    GdkSeat* seat = SeatOf(gdkWindow);
    if (!seat) return false;
    // Not the owner's events: every event is reported to this window, so the client sees the
    // presses outside it too (and closes a menu on them). Shown by the grab itself: a desktop
    // that gives pop-ups the input only as they map (Wayland) makes a grabbing pop-up of it.
    inputGrabbed = gdk_seat_grab(seat, gdkWindow, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr,
                                 showing ? ShowForGrab : nullptr, showing ? widget : nullptr) == GDK_GRAB_SUCCESS;
    // A desktop may keep the keyboard's focus on the window below the pop-up: the toolkit then
    // hands the keys to the pop-up all the same.
    keyboardGrab = inputGrabbed ? gdk_seat_get_keyboard(seat) : nullptr;
    if (keyboardGrab) gtk_device_grab_add(widget, keyboardGrab, TRUE);
    return inputGrabbed;
}

void Window::ReleaseInput() { m_impl->ReleaseInputGrab(); }

void Window::Impl::ReleaseInputGrab() {
    if (keyboardGrab) {
        gtk_device_grab_remove(widget, keyboardGrab);
        keyboardGrab = nullptr;
    }
    if (!inputGrabbed) return;
    inputGrabbed = false;
    UngrabSeat(OwnGdkWindow());
}

bool Window::HasInputGrab() const { return m_impl->inputGrabbed; }

void Window::RequestMouseLeave() { m_impl->trackLeave = true; }

}  // namespace platform
