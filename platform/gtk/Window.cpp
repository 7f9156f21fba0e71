#include "platform/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/gtk/ToolkitStart.h"
#include "platform/gtk/WindowImpl.h"

// A container that asks for no room: the window's size is whatever the client sets, and child
// controls get exactly the size they are given: the client lays them out itself.
typedef struct {
    GtkFixed parent;
} TlvWindowFixed;
typedef struct {
    GtkFixedClass parentClass;
} TlvWindowFixedClass;

G_DEFINE_TYPE(TlvWindowFixed, tlv_window_fixed, GTK_TYPE_FIXED)

static void tlv_window_fixed_no_size(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }

// The place of a part among its owner's parts (1 the lowest), kept on the part's widget; 0 or
// none for a child control.
static constexpr const char* PART_ORDER_KEY = "tlv-part-order";
// How many parts a container holds, kept on the container.
static constexpr const char* PART_COUNT_KEY = "tlv-part-count";

static int tlv_part_order(GtkWidget* child) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child), PART_ORDER_KEY));
}

// Child controls first, in the order they were added, then the parts from the lowest up: the
// parts lie over everything else the window shows.
static gboolean tlv_window_fixed_draw(GtkWidget* widget, cairo_t* cr) {
    if (!g_object_get_data(G_OBJECT(widget), PART_COUNT_KEY))
        return GTK_WIDGET_CLASS(tlv_window_fixed_parent_class)->draw(widget, cr);
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    std::vector<GtkWidget*> order;
    for (GList* item = children; item; item = item->next) order.push_back(GTK_WIDGET(item->data));
    g_list_free(children);
    std::stable_sort(order.begin(), order.end(),
                     [](GtkWidget* a, GtkWidget* b) { return tlv_part_order(a) < tlv_part_order(b); });
    for (GtkWidget* child : order) gtk_container_propagate_draw(GTK_CONTAINER(widget), child, cr);
    return FALSE;
}

static void tlv_window_fixed_class_init(TlvWindowFixedClass* klass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->get_preferred_width = tlv_window_fixed_no_size;
    widgetClass->get_preferred_height = tlv_window_fixed_no_size;
    widgetClass->draw = tlv_window_fixed_draw;
}

static void tlv_window_fixed_init(TlvWindowFixed*) {}

namespace platform {

namespace {

struct TimerTicket {
    Window::Impl* impl;
    std::uint32_t id;
};

}  // namespace

std::vector<Window::Impl*>& TopLevels() {
    static std::vector<Window::Impl*> windows;
    return windows;
}

// ---- parts ----

namespace {

// The top-level Impl that owns a container, kept on the container while the window lives.
constexpr const char* WINDOW_KEY = "tlv-window";

void OnContainerChildRealized(GtkWidget*, GtkWidget* container) {
    if (auto* impl = static_cast<Window::Impl*>(g_object_get_data(G_OBJECT(container), WINDOW_KEY))) impl->RaiseParts();
}

}  // namespace

void PutInWindow(GtkWidget* container, GtkWidget* child, int x, int y) {
    gtk_fixed_put(GTK_FIXED(container), child, x, y);
    // A child control's desktop window goes on top of the others when it is made and each time
    // it is shown: the parts are raised over it again then.
    g_signal_connect_object(child, "realize", G_CALLBACK(OnContainerChildRealized), container, G_CONNECT_AFTER);
    g_signal_connect_object(child, "map", G_CALLBACK(OnContainerChildRealized), container, G_CONNECT_AFTER);
    OnContainerChildRealized(child, container);
}

void Window::Impl::RaiseParts() {
    int order = 0;
    for (Impl* owned : parts) {
        if (!owned->alive || !owned->widget) continue;
        // The drawing order (the container's) and the input order (the desktop windows').
        g_object_set_data(G_OBJECT(owned->widget), PART_ORDER_KEY, GINT_TO_POINTER(++order));
        if (GdkWindow* native = owned->OwnGdkWindow()) gdk_window_raise(native);
    }
    if (!container) return;
    g_object_set_data(G_OBJECT(container), PART_COUNT_KEY, GINT_TO_POINTER(order));
    gtk_widget_queue_draw(container);
}

// ---- creation and teardown ----

bool Window::OpenDisplay() {
    static bool ready = false;
    if (!ready) ready = StartToolkit();
    if (ready) AttachMessageQueueToMainLoop();
    return ready;
}

namespace {
std::string& FailingTitle() {
    static std::string title;
    return title;
}
}  // namespace

void Window::FailCreationsForTesting(const std::string& title) { FailingTitle() = title; }

bool Window::Create(WindowClient& client, const WindowCreateParams& params, std::unique_ptr<Window>& window) {
    window.reset();
    if (!gdk_display_get_default()) return false;
    if (!FailingTitle().empty() && params.title == FailingTitle()) return false;
    auto* impl = new Impl();
    impl->client = &client;
    impl->title = params.title;
    impl->style = params.style;
    impl->exStyle = params.exStyle;
    impl->target = params.messageTarget;
    impl->rect = params.rect;
    impl->unmanaged = params.unmanaged && !(params.style & WS_CHILD);
    impl->parent = params.parent ? params.parent->m_impl : nullptr;
    impl->part = params.partOfOwner && impl->parent && !impl->parent->IsEmbedded() && !(params.style & WS_CHILD) &&
                 !impl->unmanaged;
    window.reset(new Window(impl));
    impl->handle = window.get();

    impl->container = GTK_WIDGET(g_object_new(tlv_window_fixed_get_type(), nullptr));
    if (impl->IsEmbedded()) {
        if (impl->part) {
            // A part keeps its place relative to its owner: the owner's moves carry it along.
            int ownerX = 0, ownerY = 0;
            impl->parent->ScreenOrigin(ownerX, ownerY);
            impl->rect = WindowRect { params.rect.left - ownerX, params.rect.top - ownerY, params.rect.right - ownerX,
                                      params.rect.bottom - ownerY };
        }
        impl->widget = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(impl->widget), TRUE);
        gtk_widget_set_size_request(impl->widget, std::max(0, impl->rect.Width()), std::max(0, impl->rect.Height()));
        PutInWindow(impl->parent->container, impl->widget, impl->rect.left, impl->rect.top);
        (impl->part ? impl->parent->parts : impl->parent->children).push_back(impl);
    } else {
        impl->widget = gtk_window_new(impl->unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        GtkWindow* gtkWindow = GTK_WINDOW(impl->widget);
        gtk_window_set_decorated(gtkWindow, FALSE);
        gtk_window_set_title(gtkWindow, params.title.c_str());
        gtk_window_set_default_size(gtkWindow, std::max(1, params.rect.Width()), std::max(1, params.rect.Height()));
        gtk_window_move(gtkWindow, params.rect.left, params.rect.top);
        gtk_window_resize(gtkWindow, std::max(1, params.rect.Width()), std::max(1, params.rect.Height()));
        if (impl->parent) {
            GtkWidget* owner = impl->parent->widget ? gtk_widget_get_toplevel(impl->parent->widget) : nullptr;
            if (owner && GTK_IS_WINDOW(owner)) gtk_window_set_transient_for(gtkWindow, GTK_WINDOW(owner));
        }
        // Per-pixel alpha for layered windows; every window gets the same visual so that it can
        // become layered later.
        GdkScreen* screen = gtk_widget_get_screen(impl->widget);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(impl->widget, visual);
        TopLevels().push_back(impl);
    }
    g_object_ref_sink(impl->widget);
    gtk_widget_set_app_paintable(impl->widget, TRUE);
    gtk_widget_add_events(impl->widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                            GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_SCROLL_MASK |
                                            GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_STRUCTURE_MASK |
                                            GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(impl->widget), impl->container);
    gtk_widget_show(impl->container);
    if (!impl->IsEmbedded()) g_object_set_data(G_OBJECT(impl->container), WINDOW_KEY, impl);
    impl->surface = std::make_unique<HostSurface>(impl->widget, *impl);
    impl->Connect();
    gtk_widget_realize(impl->widget);
    if (impl->unmanaged)
        g_signal_connect(gtk_widget_get_window(impl->widget), "moved-to-rect", G_CALLBACK(Impl::OnMovedToRect), impl);
    impl->alive = true;
    impl->ApplyExStyle();
    if (impl->part) impl->parent->RaiseParts();

    {
        CallScope scope(impl);
        if (client.OnCreate() == -1) {
            impl->Teardown(false);
            window.reset();
            return false;
        }
    }
    if (!impl->alive) {
        window.reset();
        return false;
    }
    {
        // The new window hears its size and place right after creation, so its client lays
        // itself out before it is first shown.
        CallScope scope(impl);
        impl->SizeChanged(impl->rect.Width(), impl->rect.Height());
        if (impl->alive) impl->Moved(impl->rect.left, impl->rect.top);
    }
    if (!impl->alive) {
        window.reset();
        return false;
    }
    if (impl->style & WS_VISIBLE) window->Show(SW_SHOW);
    return true;
}

Window::~Window() {
    m_impl->client = nullptr;
    m_impl->Teardown(false);
    m_impl->handle = nullptr;
    if (m_impl->depth == 0) {
        delete m_impl;
    } else {
        m_impl->released = true;
    }
}

void Window::Destroy() {
    CallScope scope(m_impl);
    m_impl->Teardown(true);
}

bool Window::IsAlive() const { return m_impl->alive; }

void Window::Impl::Teardown(bool tellClient) {
    if (!alive || destroying) return;
    destroying = true;
    // Children go with their parent, after it has heard of its own end.
    if (tellClient && client) client->OnDestroy();
    Notify([this](WindowObserver& observer) {
        if (handle) observer.OnWindowDestroyed(*handle);
    });
    observers.clear();
    for (Impl* child : std::vector<Impl*>(parts)) {
        if (child->alive) {
            CallScope scope(child);
            child->Teardown(tellClient);
        }
    }
    for (Impl* child : std::vector<Impl*>(children)) {
        if (child->alive) {
            CallScope scope(child);
            child->Teardown(tellClient);
        }
    }
    KillAllTimers();
    ReleaseGrab();
    ReleaseInputGrab();
    captured = false;
    alive = false;
    if (parent) {
        auto& siblings = part ? parent->parts : parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    auto& tops = TopLevels();
    tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
    if (container && !IsEmbedded()) g_object_set_data(G_OBJECT(container), WINDOW_KEY, nullptr);
    if (widget) {
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        if (GdkWindow* native = OwnGdkWindow())
            g_signal_handlers_disconnect_matched(native, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        surface.reset();
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        widget = nullptr;
        container = nullptr;
    }
    if (layerBuffer) {
        cairo_surface_destroy(layerBuffer);
        layerBuffer = nullptr;
    }
    if (marginPicture) {
        cairo_surface_destroy(marginPicture);
        marginPicture = nullptr;
    }
    destroying = false;
}

void Window::Impl::Connect() {
    g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(widget, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(widget, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
    g_signal_connect(widget, "realize", G_CALLBACK(OnRealize), this);
    if (!IsEmbedded()) {
        g_signal_connect(widget, "configure-event", G_CALLBACK(OnConfigure), this);
        g_signal_connect(widget, "window-state-event", G_CALLBACK(OnWindowState), this);
        g_signal_connect(widget, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocus), this);
        g_signal_connect(widget, "focus-out-event", G_CALLBACK(OnFocus), this);
    }
}

// ---- styles, shape, cursor ----

std::uint32_t Window::Style() const { return m_impl->style; }
std::uint32_t Window::ExStyle() const { return m_impl->exStyle; }

void Window::SetStyle(std::uint32_t style) { m_impl->style = style; }
bool Window::IsUnmanaged() const { return m_impl->unmanaged; }
bool Window::IsPartOfOwner() const { return m_impl->part; }

void Window::SetExStyle(std::uint32_t exStyle) {
    bool wasLayered = (m_impl->exStyle & WS_EX_LAYERED) != 0;
    m_impl->exStyle = exStyle;
    if (wasLayered && !(exStyle & WS_EX_LAYERED) && m_impl->surface) {
        m_impl->surface->DropLayeredPicture();
        m_impl->layeredFlags = 0;
    }
    if (m_impl->alive) {
        m_impl->ApplyExStyle();
        m_impl->LayerChanged();
        gtk_widget_queue_draw(m_impl->widget);
    }
}

void Window::Impl::ApplyExStyle() {
    if (!IsEmbedded()) {
        GtkWindow* gtkWindow = GTK_WINDOW(widget);
        gtk_window_set_keep_above(gtkWindow, (exStyle & WS_EX_TOPMOST) != 0);
        // Owned windows and tool windows have no taskbar entry unless they ask for one.
        bool skip = ((exStyle & WS_EX_TOOLWINDOW) != 0 || parent != nullptr) && !(exStyle & WS_EX_APPWINDOW);
        gtk_window_set_skip_taskbar_hint(gtkWindow, skip);
        gtk_window_set_skip_pager_hint(gtkWindow, skip);
        // A window the mouse passes through never takes the keyboard either.
        gtk_window_set_accept_focus(gtkWindow, !(exStyle & WS_EX_TRANSPARENT));
    }
    ApplyShape();
}

void Window::SetTitle(const std::string& title) {
    m_impl->title = title;
    if (m_impl->alive && !m_impl->IsEmbedded()) gtk_window_set_title(GTK_WINDOW(m_impl->widget), title.c_str());
}

const std::string& Window::Title() const { return m_impl->title; }

bool Window::SetIconFromFile(const std::string& path) {
    if (!m_impl->alive || m_impl->IsEmbedded()) return false;
    return gtk_window_set_icon_from_file(GTK_WINDOW(m_impl->widget), path.c_str(), nullptr);
}

void Window::Impl::OnRealize(GtkWidget*, Impl* self) {
    self->ApplyCursor();
    self->ApplyShape();
}

// ---- showing and geometry ----

void Window::Show(int command) {
    Impl* impl = m_impl;
    if (!impl->alive) return;
    CallScope scope(impl);
    GtkWidget* widget = impl->widget;
    if (impl->IsEmbedded()) {
        if (command == SW_HIDE) {
            impl->ReleaseInputGrab();
            gtk_widget_hide(widget);
        } else {
            gtk_widget_show(widget);
            // Showing put the part's desktop window on top; the parts keep their own order.
            if (impl->part) impl->parent->RaiseParts();
        }
        impl->NotifyShown();
        return;
    }
    GtkWindow* gtkWindow = GTK_WINDOW(widget);
    // A hidden window holds no grab.
    if (command == SW_HIDE) impl->ReleaseInputGrab();
    switch (command) {
        case SW_HIDE: gtk_widget_hide(widget); break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            gtk_window_set_focus_on_map(gtkWindow, FALSE);
            gtk_widget_show(widget);
            gtk_window_set_focus_on_map(gtkWindow, TRUE);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            gtk_widget_show(widget);
            gtk_window_iconify(gtkWindow);
            break;
        case SW_SHOWMAXIMIZED:
            gtk_widget_show(widget);
            gtk_window_maximize(gtkWindow);
            break;
        case SW_RESTORE:
            if (impl->minimized) {
                gtk_window_deiconify(gtkWindow);
            } else if (impl->maximized) {
                gtk_window_unmaximize(gtkWindow);
            }
            gtk_widget_show(widget);
            break;
        case SW_SHOWNORMAL:
            if (impl->minimized) gtk_window_deiconify(gtkWindow);
            if (impl->maximized) gtk_window_unmaximize(gtkWindow);
            gtk_widget_show(widget);
            break;
        case SW_SHOW:
        default:
            if (impl->minimized) gtk_window_deiconify(gtkWindow);
            gtk_widget_show(widget);
            break;
    }
    impl->NotifyShown();
}

void Window::Impl::NotifyShown() {
    bool shown = alive && gtk_widget_get_visible(widget);
    if (shown == shownNotified) return;
    shownNotified = shown;
    Notify([this, shown](WindowObserver& observer) {
        if (handle) observer.OnWindowShown(*handle, shown);
    });
}

void Window::AddObserver(WindowObserver* observer) {
    auto& list = m_impl->observers;
    if (observer && m_impl->alive && std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void Window::RemoveObserver(WindowObserver* observer) {
    auto& list = m_impl->observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

bool Window::IsVisible() const { return m_impl->alive && gtk_widget_get_visible(m_impl->widget); }
bool Window::IsMinimized() const { return m_impl->minimized; }
bool Window::IsMaximized() const { return m_impl->maximized; }
bool Window::IsActive() const { return m_impl->active; }

void Window::BringToFront() {
    if (!m_impl->alive) return;
    if (m_impl->IsChild()) {
        gtk_widget_grab_focus(m_impl->widget);
        return;
    }
    if (m_impl->part) {
        // On top of the owner's other parts; the owner's own place among the windows stays.
        auto& parts = m_impl->parent->parts;
        parts.erase(std::remove(parts.begin(), parts.end(), m_impl), parts.end());
        parts.push_back(m_impl);
        m_impl->parent->RaiseParts();
        return;
    }
    CallScope scope(m_impl);
    gtk_widget_show(m_impl->widget);
    gtk_window_present(GTK_WINDOW(m_impl->widget));
    // Owned windows stay above their owner (a launcher's top bar, a dialog's shadow): raised
    // again after it, also where no window manager keeps them there.
    for (Impl* owned : TopLevels()) {
        if (owned == m_impl || !owned->alive || owned->parent != m_impl || !owned->widget) continue;
        if (!gtk_widget_get_visible(owned->widget)) continue;
        if (GdkWindow* native = gtk_widget_get_window(owned->widget)) gdk_window_raise(native);
    }
    m_impl->NotifyShown();
}

WindowRect Window::Bounds() const {
    if (!m_impl->part) return m_impl->rect;
    int x = 0, y = 0;
    m_impl->ScreenOrigin(x, y);
    return WindowRect { x, y, x + m_impl->rect.Width(), y + m_impl->rect.Height() };
}
int Window::ClientWidth() const { return m_impl->rect.Width(); }
int Window::ClientHeight() const { return m_impl->rect.Height(); }

void Window::SetBounds(const WindowRect& rect) {
    if (!m_impl->alive) return;
    CallScope scope(m_impl);
    m_impl->SetBoundsNow(rect);
}

void Window::Centre(const Window* over) {
    Impl* impl = m_impl;
    if (!impl->alive || impl->IsEmbedded()) return;
    CallScope scope(impl);
    GtkWindow* gtkWindow = GTK_WINDOW(impl->widget);
    // The toolkit finds the monitor to centre on by the pointer, which a desktop without input
    // devices does not have: there the window keeps only the place it is given.
    const bool hint = gdk_display_get_default_seat(gtk_widget_get_display(impl->widget)) != nullptr;
    WindowRect area;
    if (over && over->IsAlive() && over->m_impl != impl) {
        area = over->Bounds();
        GtkWindow* owner = over->m_impl->TopWindow();
        if (owner && owner != gtkWindow) gtk_window_set_transient_for(gtkWindow, owner);
        if (hint) gtk_window_set_position(gtkWindow, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        const WindowRect& r = impl->rect;
        area = gtk_widget_get_visible(impl->widget) ? WorkAreaAt(r.left + r.Width() / 2, r.top + r.Height() / 2)
                                                    : PrimaryWorkArea();
        if (hint) gtk_window_set_position(gtkWindow, GTK_WIN_POS_CENTER);
    }
    if (area.IsEmpty()) return;
    const int width = impl->rect.Width();
    const int height = impl->rect.Height();
    const int left = area.left + (area.Width() - width) / 2;
    const int top = area.top + (area.Height() - height) / 2;
    impl->SetBoundsNow(WindowRect { left, top, left + width, top + height });
}

namespace {

// The point of the anchor rectangle and of the pop-up that PopupSide pins together, before any
// flip: the desktop flips and slides from there by the same rule as PlacePopup.
void PopupGravities(PopupSide side, GdkGravity& rectAnchor, GdkGravity& windowAnchor) {
    rectAnchor = side == PopupSide::Below ? GDK_GRAVITY_SOUTH_WEST : GDK_GRAVITY_NORTH_EAST;
    windowAnchor = GDK_GRAVITY_NORTH_WEST;
}

}  // namespace

bool Window::ShowBeside(const Window& anchor, const PopupAnchor& where, bool grabInput) {
    Impl* impl = m_impl;
    if (!impl->alive || !impl->unmanaged || !anchor.IsAlive() || anchor.m_impl == impl) return false;
    CallScope scope(impl);
    Impl* top = anchor.m_impl;
    while (top->IsEmbedded()) top = top->parent;
    int anchorX = 0, anchorY = 0;
    anchor.m_impl->ScreenOrigin(anchorX, anchorY);
    const WindowRect onScreen { where.rect.left + anchorX, where.rect.top + anchorY, where.rect.right + anchorX,
                                where.rect.bottom + anchorY };
    const int width = impl->rect.Width();
    const int height = impl->rect.Height();
    const WindowRect area = WorkAreaAt(onScreen.left + onScreen.Width() / 2, onScreen.top + onScreen.Height() / 2);
    const WindowRect placed =
        PlacePopup(PopupAnchor { onScreen, where.side, where.offsetX, where.offsetY }, width, height, area);

    GtkWindow* gtkWindow = GTK_WINDOW(impl->widget);
    GtkWindow* topWindow = GTK_WINDOW(top->widget);
    if (gtk_widget_get_visible(impl->widget)) gtk_widget_hide(impl->widget);
    gtk_window_set_transient_for(gtkWindow, topWindow);
    gtk_window_set_type_hint(gtkWindow, where.side == PopupSide::Below ? GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU
                                                                       : GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    // The toolkit keeps the place it was last asked for and would put the window back there:
    // it is asked for the place the desktop is expected to choose.
    const WindowRect outer = impl->Outer(placed);
    gtk_window_move(gtkWindow, outer.left, outer.top);
    gtk_window_resize(gtkWindow, std::max(1, outer.Width()), std::max(1, outer.Height()));
    GdkWindow* gdkWindow = impl->OwnGdkWindow();
    if (gdkWindow) {
        gdk_window_resize(gdkWindow, std::max(1, outer.Width()), std::max(1, outer.Height()));
        // The rectangle is relative to the anchor's top-level desktop window; a desktop rejects
        // an empty one. The pop-up's margin is its declared shadow, which the desktop leaves out
        // when it places it.
        const WindowRect topOuter = top->Outer(top->rect);
        GdkRectangle rect { onScreen.left - topOuter.left, onScreen.top - topOuter.top, std::max(1, onScreen.Width()),
                            std::max(1, onScreen.Height()) };
        GdkGravity rectAnchor, windowAnchor;
        PopupGravities(where.side, rectAnchor, windowAnchor);
        gdk_window_move_to_rect(gdkWindow, &rect, rectAnchor, windowAnchor,
                                static_cast<GdkAnchorHints>(GDK_ANCHOR_FLIP | GDK_ANCHOR_SLIDE), where.offsetX,
                                where.offsetY);
    }
    const WindowRect old = impl->rect;
    impl->rect = placed;
    impl->pendingBounds.clear();
    if (old.left != placed.left || old.top != placed.top) impl->Moved(placed.left, placed.top);
    if (!impl->alive) return false;

    // The grab shows the window itself: a desktop gives a pop-up the input only as it maps it.
    const bool grabbed = grabInput && gdkWindow && (impl->inputGrabbed || impl->GrabWholeSeat(true));
    gtk_widget_show(impl->widget);
    impl->NotifyShown();
    return grabbed || !grabInput;
}

gboolean Window::Impl::OnMovedToRect(GdkWindow*, gpointer, gpointer finalRect, gboolean, gboolean, Impl* self) {
    if (!self->alive || !finalRect) return FALSE;
    GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(self->widget));
    Impl* top = nullptr;
    for (Impl* candidate : TopLevels()) {
        if (candidate->alive && candidate->widget == GTK_WIDGET(owner)) top = candidate;
    }
    if (!top) return FALSE;
    // The final rectangle leaves the pop-up's margin out, and is relative to the top-level's
    // desktop window.
    const auto* place = static_cast<const GdkRectangle*>(finalRect);
    const WindowRect topOuter = top->Outer(top->rect);
    const int left = topOuter.left + place->x;
    const int topY = topOuter.top + place->y;
    if (left == self->rect.left && topY == self->rect.top) return FALSE;
    CallScope scope(self);
    self->rect = WindowRect { left, topY, left + self->rect.Width(), topY + self->rect.Height() };
    self->Moved(left, topY);
    return FALSE;
}

void Window::SetMinimumTrackSize(int width, int height) {
    if (!m_impl->alive || m_impl->IsEmbedded()) return;
    GdkGeometry geometry {};
    geometry.min_width = std::max(0, width);
    geometry.min_height = std::max(0, height);
    const bool bound = geometry.min_width > 0 || geometry.min_height > 0;
    gtk_window_set_geometry_hints(GTK_WINDOW(m_impl->widget), nullptr, &geometry,
                                  bound ? GDK_HINT_MIN_SIZE : static_cast<GdkWindowHints>(0));
}

void Window::Impl::SetBoundsNow(const WindowRect& r) {
    WindowRect old = rect;
    WindowRect wanted { r.left, r.top, r.left + std::max(0, r.Width()), r.top + std::max(0, r.Height()) };
    if (part) {
        int ownerX = 0, ownerY = 0;
        parent->ScreenOrigin(ownerX, ownerY);
        wanted =
            WindowRect { wanted.left - ownerX, wanted.top - ownerY, wanted.right - ownerX, wanted.bottom - ownerY };
    }
    // Asking for the current geometry changes nothing, and the desktop may not answer it.
    if (wanted == old) return;
    if (IsEmbedded()) {
        gtk_fixed_move(GTK_FIXED(parent->container), widget, wanted.left, wanted.top);
        gtk_widget_set_size_request(widget, wanted.Width(), wanted.Height());
    } else {
        GtkWindow* gtkWindow = GTK_WINDOW(widget);
        const WindowRect outer = Outer(wanted);
        gtk_window_move(gtkWindow, outer.left, outer.top);
        // The desktop cannot show an empty window; the client still sees the size it asked for.
        gtk_window_resize(gtkWindow, std::max(1, outer.Width()), std::max(1, outer.Height()));
        pendingBounds.push_back(outer);
        if (pendingBounds.size() > 32) pendingBounds.pop_front();
    }
    rect = wanted;
    if (old.left != wanted.left || old.top != wanted.top) Moved(wanted.left, wanted.top);
    if (alive && (old.Width() != wanted.Width() || old.Height() != wanted.Height()))
        SizeChanged(wanted.Width(), wanted.Height());
}

void Window::Impl::SizeChanged(int width, int height) {
    if (client) client->OnSize(SizeType(), width, height);
    int type = SizeType();
    Notify([this, type, width, height](WindowObserver& observer) {
        if (handle && alive) observer.OnWindowResized(*handle, type, width, height);
    });
}

void Window::Impl::Moved(int x, int y) {
    if (client) {
        int screenX = x, screenY = y;
        if (IsEmbedded()) {
            parent->ScreenOrigin(screenX, screenY);
            screenX += x;
            screenY += y;
        }
        client->OnMove(screenX, screenY);
    }
    Notify([this](WindowObserver& observer) {
        if (handle && alive) observer.OnWindowMoved(*handle);
    });
    // The parts moved on the screen with their owner.
    for (Impl* owned : std::vector<Impl*>(parts)) {
        if (!alive) break;
        if (owned->alive) {
            CallScope scope(owned);
            owned->Moved(owned->rect.left, owned->rect.top);
        }
    }
}

void Window::Impl::ScreenOrigin(int& x, int& y) const {
    if (IsEmbedded()) {
        parent->ScreenOrigin(x, y);
        x += rect.left;
        y += rect.top;
    } else {
        x = rect.left;
        y = rect.top;
    }
}

void Window::ClientToScreen(int& x, int& y) const {
    int ox = 0, oy = 0;
    m_impl->ScreenOrigin(ox, oy);
    x += ox;
    y += oy;
}

void Window::ScreenToClient(int& x, int& y) const {
    int ox = 0, oy = 0;
    m_impl->ScreenOrigin(ox, oy);
    x -= ox;
    y -= oy;
}

gboolean Window::Impl::OnConfigure(GtkWidget*, GdkEventConfigure* event, Impl* self) {
    if (!self->alive) return FALSE;
    CallScope scope(self);
    const WindowRect outer { event->x, event->y, event->x + event->width, event->y + event->height };
    const WindowRect now = self->Inner(outer);
    // The desktop answers our own requests in order: an answer to an older one is stale (a newer
    // request is on its way), the answer to the latest changes nothing. Anything else is the
    // desktop's own doing (a move or resize by the user, maximising).
    auto& pending = self->pendingBounds;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        bool samePlace = it->left == outer.left && it->top == outer.top;
        bool sameSize = it->Width() == outer.Width() || (it->Width() <= 0 && outer.Width() == 1);
        sameSize = sameSize && (it->Height() == outer.Height() || (it->Height() <= 0 && outer.Height() == 1));
        if (samePlace && sameSize) {
            pending.erase(pending.begin(), it + 1);
            return FALSE;
        }
    }
    // The desktop's own geometry settles every request before it.
    pending.clear();
    WindowRect old = self->rect;
    self->rect = now;
    if (old.left != now.left || old.top != now.top) self->Moved(now.left, now.top);
    if (self->alive && (old.Width() != now.Width() || old.Height() != now.Height()))
        self->SizeChanged(now.Width(), now.Height());
    return FALSE;
}

gboolean Window::Impl::OnWindowState(GtkWidget*, GdkEventWindowState* event, Impl* self) {
    if (!self->alive) return FALSE;
    CallScope scope(self);
    bool wasMinimized = self->minimized;
    bool wasMaximized = self->maximized;
    self->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    self->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (wasMinimized != self->minimized || wasMaximized != self->maximized)
        self->SizeChanged(self->rect.Width(), self->rect.Height());
    return FALSE;
}

gboolean Window::Impl::OnDelete(GtkWidget*, GdkEvent*, Impl* self) {
    if (!self->alive) return TRUE;
    CallScope scope(self);
    if (self->client) self->client->OnDesktopClose();
    return TRUE;  // the client decides whether the window goes
}

gboolean Window::Impl::OnFocus(GtkWidget*, GdkEventFocus* event, Impl* self) {
    if (!self->alive) return FALSE;
    CallScope scope(self);
    self->active = event->in != 0;
    // Keys released while the window had no keyboard never reach it: none counts as held any more,
    // so the next press of one is no repeat.
    if (!self->active) self->keysDown.clear();
    if (self->client) self->client->OnActivate(self->active);
    return FALSE;
}

// ---- timers ----

void Window::SetTimer(std::uint32_t id, std::uint32_t milliseconds) {
    if (!m_impl->alive) return;
    KillTimer(id);
    auto* ticket = new TimerTicket { m_impl, id };
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, &Impl::OnTimer, ticket,
                                      [](gpointer data) { delete static_cast<TimerTicket*>(data); });
    m_impl->timers[id] = source;
}

void Window::KillTimer(std::uint32_t id) {
    auto found = m_impl->timers.find(id);
    if (found == m_impl->timers.end()) return;
    g_source_remove(found->second);
    m_impl->timers.erase(found);
}

void Window::Impl::KillAllTimers() {
    for (auto& [id, source] : timers) g_source_remove(source);
    timers.clear();
}

gboolean Window::Impl::OnTimer(gpointer data) {
    auto* ticket = static_cast<TimerTicket*>(data);
    Impl* self = ticket->impl;
    std::uint32_t id = ticket->id;
    // Killing the timer inside its own handler removes this source; GLib keeps the ticket until
    // the handler returns.
    CallScope scope(self);
    if (self->client && self->alive) self->client->OnTimer(id);
    return G_SOURCE_CONTINUE;
}

// ---- the rest ----

WindowClient* Window::Client() const { return m_impl->client; }
Window* Window::Parent() const { return m_impl->parent ? m_impl->parent->handle : nullptr; }

std::vector<Window*> Window::Children() const {
    std::vector<Window*> children;
    for (Impl* child : m_impl->children) {
        if (child->alive && child->handle) children.push_back(child->handle);
    }
    return children;
}
void* Window::NativeContainer() const { return m_impl->container; }
void* Window::NativeWindow() const { return m_impl->widget; }

TargetId Window::FindTopLevel(const std::string& title) {
    for (Impl* impl : TopLevels()) {
        if (impl->alive && impl->title == title && impl->target != 0) return impl->target;
    }
    return 0;
}

bool Window::CursorScreenPosition(int& x, int& y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    // A desktop without input devices (a headless compositor) has no seat.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
}

namespace {

WindowRect WorkArea(GdkMonitor* monitor) {
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return { area.x, area.y, area.x + area.width, area.y + area.height };
}

}  // namespace

WindowRect Window::WorkAreaAt(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    return WorkArea(gdk_display_get_monitor_at_point(display, x, y));
}

int Window::DesktopScale() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 1;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

WindowRect Window::PrimaryWorkArea() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return WorkArea(monitor);
}

}  // namespace platform
