// First: its platform/Window.h must come before the X headers, whose macros (None) collide with
// our names.
#include "platform/SyntheticDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <vector>

#include "platform/gtk/SyntheticXDisplay.h"

namespace platform::synthetic {
namespace {

// Prefers the UTF-8 _NET_WM_NAME property, reading at most 1024 32-bit units, and falls back to
// the older WM_NAME; a window with neither gives an empty string.
std::string WindowTitle(Display* display, ::Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // For 8-bit property data, count is the number of bytes, so the title is taken exactly as
        // stored, with no terminator needed.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The window and, below it, its children (a window manager puts the client inside a frame).
std::optional<WindowRect> Search(Display* display, ::Window window, const std::string& title, int depth) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    // Only a viewable window with exactly this title matches; its rectangle is given in root
    // coordinates, found by translating its origin (0,0) to the root.
    if (attributes.map_state == IsViewable && WindowTitle(display, window) == title) {
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return WindowRect { x, y, x + attributes.width, y + attributes.height };
    }
    // The search goes at most three levels deep: the root at depth 0, its children such as frames
    // at 1, and their children at 2.
    if (depth >= 2) return std::nullopt;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
    // The children are copied so the X-owned array can be freed before recursing; they are walked
    // from the last, which XQueryTree lists as topmost in stacking order, so the window on top
    // wins when titles repeat.
    std::vector<::Window> list(children, children + count);
    if (children) XFree(children);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (auto found = Search(display, *it, title, depth + 1)) return found;
    }
    return std::nullopt;
}

// keysym is an X keysym name such as "Return" or "a"; false when the name is unknown or no key in
// the current keyboard map produces it.
bool SendKey(const std::string& keysym, bool down) {
    Display* display = XDisplay();
    if (!display) return false;
    KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol) return false;
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    // Flushed at once so the fake event reaches the server before the caller goes on.
    XFlush(display);
    return true;
}

}  // namespace

std::optional<WindowRect> FindDesktopWindow(const std::string& title) {
    Display* display = XDisplay();
    if (!display) return std::nullopt;
    // Windows of other programs come and go while they are looked at: an error about one that
    // went is expected, and GDK must not take it as this program's fault.
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    XSync(display, False);
    std::optional<WindowRect> found = Search(display, DefaultRootWindow(display), title, 0);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return found;
}

// The root's event mask as it was is kept in m_rootMask for the destructor; m_listening stays
// false when there is no X display or the root cannot be queried, and then Wait always returns
// nullopt.
DesktopWindowWatch::DesktopWindowWatch(std::string title) : m_title(std::move(title)) {
    Display* display = XDisplay();
    if (!display) return;
    // Added to the root's mask this connection already has (the toolkit's), and given back later.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &attributes)) return;
    m_rootMask = attributes.your_event_mask;
    XSelectInput(display, DefaultRootWindow(display), m_rootMask | SubstructureNotifyMask);
    // Listening once the server has the request: a window shown from now on is heard.
    XSync(display, False);
    m_listening = true;
}

DesktopWindowWatch::~DesktopWindowWatch() {
    Display* display = XDisplay();
    if (!m_listening || !display) return;
    XSelectInput(display, DefaultRootWindow(display), m_rootMask);
    XFlush(display);
}

std::optional<std::chrono::steady_clock::time_point> DesktopWindowWatch::Wait(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    Display* display = XDisplay();
    if (!m_listening || !display) return std::nullopt;
    // A window already shown before Wait was called counts at once, with the current time.
    if (FindDesktopWindow(m_title)) return Clock::now();
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The time is taken as each event is read, so the returned time point is when the map
            // was heard, not when its title was checked.
            const Clock::time_point heard = Clock::now();
            // Only the root's own children: the windows of other programs' top levels.
            if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(display)) continue;
            // The window may be gone again by now; asking about it then is no error.
            gdk_x11_display_error_trap_push(gdkDisplay);
            const bool match = WindowTitle(display, event.xmap.window) == m_title;
            gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
            if (match) return heard;
        }
        // Whole milliseconds left until the deadline: with a 500 ms timeout and 120 ms spent, poll
        // sleeps at most 380 ms or until the X connection has data, and then the queue is drained
        // again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd connection { ConnectionNumber(display), POLLIN, 0 };
        poll(&connection, 1, static_cast<int>(left));
    }
}

bool KeyDown(const std::string& keysym) { return SendKey(keysym, true); }
bool KeyUp(const std::string& keysym) { return SendKey(keysym, false); }

bool TypeKey(const std::string& keysym, std::initializer_list<const char*> modifiers) {
    bool ok = true;
    // Each call comes before && ok, so a failed key does not skip the later ones, and every key
    // pressed is also released.
    for (const char* modifier : modifiers) ok = KeyDown(modifier) && ok;
    ok = KeyDown(keysym) && ok;
    ok = KeyUp(keysym) && ok;
    // Modifiers are released in reverse order of pressing: Control then Shift down, then Shift
    // then Control up.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) ok = KeyUp(*it) && ok;
    return ok;
}

std::optional<std::uint32_t> ReadScreenPixel(int x, int y) {
    GdkWindow* root = gdk_get_default_root_window();
    // Points outside the root window give nullopt instead of a capture.
    if (!root || x < 0 || y < 0 || x >= gdk_window_get_width(root) || y >= gdk_window_get_height(root))
        return std::nullopt;
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
    if (!pixbuf) return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    g_object_unref(pixbuf);
    // Only the three colour bytes are read, and the pixel is returned as opaque 0xFFRRGGBB.
    return 0xFF000000u | rgb;
}

bool SaveScreenshot(const std::string& path) {
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return false;
    // The whole root window is captured in one pixbuf and written as a PNG file at path.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!pixbuf) return false;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

}  // namespace platform::synthetic
