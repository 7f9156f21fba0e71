#pragma once

// The state of one platform window, shared by the files that make it: the window itself
// (Window.cpp), its mouse and keyboard (WindowInput.cpp) and its painting, shape and layering
// (WindowPaint.cpp). Platform code only.

#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ClickPairing.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowSurface.h"
#include "platform/gtk/WindowContainer.h"

namespace platform {

// The window's surface reports the client size the window was given, which GTK allocates only
// later: a layered window painted right after a resize must be painted at the new size.
class HostSurface : public GtkWindowSurface {
public:
    HostSurface(GtkWidget* widget, Window::Impl& impl) : GtkWindowSurface(widget), m_impl(impl) {}
    int Width() const override;
    int Height() const override;
    bool Present(cairo_surface_t* image, int x, int y) override;
    bool PushLayered(cairo_surface_t* image) override;

private:
    Window::Impl& m_impl;
};

// The window's shape as a Cairo region; the caller destroys it.
cairo_region_t* ToCairoRegion(const WindowRegion& region);

struct Window::Impl {
    Window* handle { nullptr };
    WindowClient* client { nullptr };
    Impl* parent { nullptr };
    std::vector<Impl*> children;
    // The top-level GtkWindow, or the event box of a child window.
    GtkWidget* widget { nullptr };
    GtkWidget* container { nullptr };
    std::unique_ptr<HostSurface> surface;
    TargetId target { 0 };

    std::string title;
    std::uint32_t style { 0 };
    std::uint32_t exStyle { 0 };
    bool alive { false };
    bool destroying { false };
    bool unmanaged { false };
    // A part of its owner's top-level window (WindowCreateParams::partOfOwner): an event box in
    // the owner's container like a child, its `rect` in the owner's client coordinates.
    bool part { false };
    // The parts of this top-level window, bottom first.
    std::vector<Impl*> parts;
    // Screen rectangle of a top-level window; parent client rectangle of a child.
    WindowRect rect;
    // Desktop-window geometries (client area and margin) asked of the desktop that it has not
    // confirmed yet, oldest first. Kept with their margin, so that an answer to a request made
    // before the margin changed is still known for ours.
    std::deque<WindowRect> pendingBounds;
    bool minimized { false };
    bool maximized { false };
    bool active { false };

    // The transparent margin around a top-level window's client area that holds its margin
    // picture (SetMarginPicture), and the picture with its corner relative to the client area.
    WindowRect margin;  // left, top, right and bottom widths
    cairo_surface_t* marginPicture { nullptr };
    int marginPictureX { 0 };
    int marginPictureY { 0 };
    bool HasMargin() const { return margin.left || margin.top || margin.right || margin.bottom; }
    // The whole desktop window around a client rectangle, and the client rectangle inside one.
    WindowRect Outer(const WindowRect& client) const {
        return WindowRect { client.left - margin.left, client.top - margin.top, client.right + margin.right,
                            client.bottom + margin.bottom };
    }
    WindowRect Inner(const WindowRect& outer) const {
        return WindowRect { outer.left + margin.left, outer.top + margin.top, outer.right - margin.right,
                            outer.bottom - margin.bottom };
    }

    WindowRegion region;
    bool hasRegion { false };
    std::uint32_t colorKey { 0 };
    std::uint8_t alpha { 255 };
    std::uint32_t layeredFlags { 0 };
    cairo_surface_t* layerBuffer { nullptr };
    // The part of layerBuffer that no longer shows what the client would paint (the bounds of
    // what was invalidated since). A part is drawn again each time something below it in its
    // owner's window is (a page loading under the launcher's bar): it repaints only this part of
    // its picture and shows the rest as it is.
    WindowRect layerStale;
    // Marks the whole layered picture stale.
    void LayerChanged() { layerStale = WindowRect { 0, 0, rect.Width(), rect.Height() }; }

    std::map<std::uint32_t, guint> timers;
    bool captured { false };
    bool grabbed { false };
    // GrabInput's grab of the whole seat (pointer and keyboard).
    bool inputGrabbed { false };
    // The keyboard whose keys the toolkit hands to this window during that grab.
    GdkDevice* keyboardGrab { nullptr };
    std::vector<WindowObserver*> observers;
    // Whether observers last heard the window shown.
    bool shownNotified { false };
    bool trackLeave { false };
    CursorKind cursor { CursorKind::Arrow };

    ClickPairing clicks;
    std::set<guint16> keysDown;

    // Client calls on the stack; the object is deleted only when none is.
    int depth { 0 };
    bool released { false };

    bool IsChild() const { return (style & WS_CHILD) != 0 && parent != nullptr; }
    // Drawn inside another window's top-level window: a child or a part.
    bool IsEmbedded() const { return IsChild() || part; }
    // The GtkWindow this window is drawn in.
    GtkWindow* TopWindow() const {
        GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
        return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }
    // Keeps the parts above every child control of this window, in their order.
    void RaiseParts();
    GdkWindow* OwnGdkWindow() const { return widget ? gtk_widget_get_window(widget) : nullptr; }

    void Connect();
    void ApplyExStyle();
    void ApplyShape();
    // Puts the margin in place: the container's offset, the desktop window's size, the frame
    // extents the desktop places it by.
    void ApplyMargin();
    void ApplyCursor();
    void ReleaseGrab();
    void ReleaseInputGrab();
    // Grabs the whole seat for this window (GrabInput); `showing` shows the window as part of it.
    bool GrabWholeSeat(bool showing);
    void KillAllTimers();
    void Teardown(bool tellClient);
    void SetBoundsNow(const WindowRect& r);
    void SizeChanged(int width, int height);
    void Moved(int x, int y);
    int SizeType() const { return minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED; }
    void ScreenOrigin(int& x, int& y) const;
    // Calls `call` on every observer that is still registered when its turn comes.
    template <typename Call>
    void Notify(const Call& call);
    void NotifyShown();

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, Impl* self);
    // Draws the client's area into `cr`, in client coordinates.
    gboolean DrawClient(cairo_t* cr);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, Impl* self);
    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, Impl* self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, Impl* self);
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, Impl* self);
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, Impl* self);
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, Impl* self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, Impl* self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, Impl* self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, Impl* self);
    static gboolean OnFocus(GtkWidget*, GdkEventFocus* event, Impl* self);
    static gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken* event, Impl* self);
    static void OnRealize(GtkWidget*, Impl* self);
    // The desktop placed an anchored pop-up (ShowBeside); `finalRect` is relative to the top-level
    // window it is transient for.
    static gboolean OnMovedToRect(GdkWindow*, gpointer flippedRect, gpointer finalRect, gboolean flippedX,
                                  gboolean flippedY, Impl* self);
    static gboolean OnTimer(gpointer data);
};

// Keeps a window's Impl alive while one of its handlers runs; the last one out deletes an Impl
// whose Window went meanwhile.
class CallScope {
public:
    explicit CallScope(Window::Impl* impl) : m_impl(impl) { ++m_impl->depth; }
    ~CallScope() {
        if (--m_impl->depth == 0 && m_impl->released) delete m_impl;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Window::Impl* m_impl;
};

// Every top-level window alive, oldest first.
std::vector<Window::Impl*>& TopLevels();

template <typename Call>
void Window::Impl::Notify(const Call& call) {
    for (WindowObserver* observer : std::vector<WindowObserver*>(observers)) {
        if (std::find(observers.begin(), observers.end(), observer) != observers.end()) call(*observer);
    }
}

}  // namespace platform
