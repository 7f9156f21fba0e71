#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageQueue.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Window;
class WindowSurface;

// The window vocabulary: style bits, hit-test zones, messages, show commands. The values are
// fixed, since window code writes them as plain numbers and messages cross processes by number
// (InstancePort).

// Window styles. Honoured here: WS_POPUP and WS_CHILD (no decoration either way), WS_VISIBLE,
// WS_THICKFRAME (the resize zones work), WS_MAXIMIZEBOX (a double click on the caption
// maximises). The others are kept and reported back but change nothing.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;

// Extended styles. Honoured: topmost (kept above), transparent (clicks pass through), tool
// window (no taskbar entry), application window (a taskbar entry even when owned), layered.
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr std::uint32_t WS_EX_TRANSPARENT = 0x00000020u;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100u;
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000u;
constexpr std::uint32_t WS_EX_LAYERED = 0x00080000u;

// Hit-test zones a window answers for a point of its client area.
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;

// Messages a window understands when they are posted to it.
constexpr std::uint32_t WM_CLOSE = 0x0010;
// A command chosen by the user (a menu item): wParam's low 16 bits are the command identifier,
// lParam is 0; no payload.
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;

// System commands (WM_SYSCOMMAND's wParam; the low four bits are ignored).
constexpr std::uint32_t SC_SIZE = 0xF000;
constexpr std::uint32_t SC_MOVE = 0xF010;
constexpr std::uint32_t SC_MINIMIZE = 0xF020;
constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
constexpr std::uint32_t SC_CLOSE = 0xF060;
constexpr std::uint32_t SC_RESTORE = 0xF120;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Size message kinds.
constexpr int SIZE_RESTORED = 0;
constexpr int SIZE_MINIMIZED = 1;
constexpr int SIZE_MAXIMIZED = 2;

// Layered-window attribute flags.
constexpr std::uint32_t LWA_COLORKEY = 0x1;
constexpr std::uint32_t LWA_ALPHA = 0x2;

// Left and top inside, right and bottom outside.
struct WindowRect {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend constexpr bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A window shape: the union of its rectangles, in client coordinates.
class WindowRegion {
public:
    WindowRegion() = default;
    static WindowRegion FromRect(const WindowRect& rect);
    // The rectangle with its four corners cut round by an ellipse of the given size, row by row
    // with the last column and row left out (right and bottom edges outside): skins draw the
    // frames of rounded windows for that cut.
    static WindowRegion RoundRect(const WindowRect& rect, int ellipseWidth, int ellipseHeight);
    // The same with only the two bottom corners rounded.
    static WindowRegion RoundBottomRect(const WindowRect& rect, int ellipseWidth, int ellipseHeight);

    void Add(const WindowRect& rect);
    const std::vector<WindowRect>& Rects() const { return m_rects; }
    bool IsEmpty() const { return m_rects.empty(); }
    bool Contains(int x, int y) const;
    WindowRect Bounds() const;

private:
    std::vector<WindowRect> m_rects;
};

enum class MouseButton { Left, Middle, Right };

// What the mouse pointer looks like over a window. None means "no preference".
enum class CursorKind { None, Arrow, Hand, IBeam, Wait, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW };

// Modifier keys and mouse buttons held while an input message was made.
namespace InputState {
constexpr std::uint32_t Shift = 0x01;
constexpr std::uint32_t Control = 0x02;
constexpr std::uint32_t Alt = 0x04;
constexpr std::uint32_t LeftButton = 0x08;
constexpr std::uint32_t MiddleButton = 0x10;
constexpr std::uint32_t RightButton = 0x20;
}  // namespace InputState

// A mouse message. `x`/`y` are client coordinates (negative or beyond the size while the mouse
// is captured), `screenX`/`screenY` the same point on the screen. `state` holds what was down
// before the message (InputState bits); a press does not include its own button yet.
struct MouseInput {
    MouseButton button { MouseButton::Left };
    int x { 0 };
    int y { 0 };
    int screenX { 0 };
    int screenY { 0 };
    std::uint32_t state { 0 };
    // The second press of a double click, made by this window from the desktop's double-click
    // time and distance; the first press of the pair is an ordinary press.
    bool doubleClick { false };
};

// Key codes are the client's key numbers (13 Enter, 32 space, 'A'..'Z' for a letter of either
// case, '0'..'9', 0x70 F1, ...), the numbers the controls compare keys with (GT_VK_RETURN).
struct KeyInput {
    std::uint32_t keyCode { 0 };
    std::uint32_t repeatCount { 1 };
    // Key flags: scan code in bits 16-23, bit 30 set when the key was already down.
    std::uint32_t keyFlags { 0 };
    std::uint32_t state { 0 };
};

// What a window tells its owner. All calls come on the user-interface thread, from inside the
// main loop or from the Window operation that caused them (size and move changes made by
// SetBounds arrive before it returns, so a client has laid itself out when the call ends).
class WindowClient {
public:
    virtual ~WindowClient() = default;

    // The creation message: the window exists but is not shown. -1 fails the creation.
    virtual int OnCreate() { return 0; }
    // The window is about to go; it is still there.
    virtual void OnDestroy() {}
    // A close request (WM_CLOSE posted to the client); the default destroys the window. The
    // client decides.
    virtual void OnClose() = 0;
    // The desktop's close button or keyboard shortcut: the system command SC_CLOSE, which is a
    // close request unless the client gives it a rule of its own.
    virtual void OnDesktopClose() { OnClose(); }

    // Zone of a client point; decides whether a press there is the client's or starts the
    // desktop's move (HTCAPTION) or resize (edges, only with WS_THICKFRAME) of the window.
    virtual int OnHitTest(int x, int y) { return HTCLIENT; }
    // A press in a zone other than HTCLIENT. True swallows it; false lets the window do the
    // zone's default (move, resize; a double click on the caption maximises or restores when
    // the window has WS_MAXIMIZEBOX).
    virtual bool OnNcMouseDown(int zone, const MouseInput& input) { return false; }

    virtual void OnMouseDown(const MouseInput& input) {}
    virtual void OnMouseUp(const MouseInput& input) {}
    virtual void OnMouseMove(const MouseInput& input) {}
    // Only after RequestMouseLeave: the mouse left the client area (also for the caption or a
    // child control). One notice per request.
    virtual void OnMouseLeave() {}
    // Screen position; delta in steps of 120 per notch, positive away from the user.
    virtual void OnMouseWheel(int screenX, int screenY, int delta, std::uint32_t state) {}
    virtual void OnKeyDown(const KeyInput& input) {}
    virtual void OnKeyUp(const KeyInput& input) {}
    // Asked before every mouse move in the client area; true when the client set the cursor.
    // Not asked over other zones (the window shows the zone's cursor itself).
    virtual bool OnSetCursor(int zone) { return false; }
    // The capture ended without the client releasing it (another grab took the mouse).
    virtual void OnCaptureLost() {}

    // `type` is SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED.
    virtual void OnSize(int type, int width, int height) {}
    // The client area's top-left corner moved to (x, y) on the screen.
    virtual void OnMove(int x, int y) {}
    virtual void OnActivate(bool active) {}
    // Paint the part `area` (client coordinates) of the window through `surface`. Windows that
    // are layered get no paint calls unless their layered attributes are set.
    virtual void OnPaint(WindowSurface& surface, const WindowRect& area) {}
    virtual void OnTimer(std::uint32_t id) {}
};

struct WindowCreateParams {
    // Screen coordinates of a top-level window, parent client coordinates of a child window.
    WindowRect rect;
    std::string title;
    std::uint32_t style { 0 };
    std::uint32_t exStyle { 0 };
    // The owner of a top-level window (kept above it), the parent of a child window.
    Window* parent { nullptr };
    // The client's message target: the one a post "to the window titled ..." reaches.
    TargetId messageTarget { 0 };
    // A top-level window that the desktop's window manager leaves alone: it neither places,
    // decorates, stacks nor focuses it (pop-up menus and the shadows that go with them). Such a
    // window shows above the others from the moment it is shown and gets the keyboard only
    // through GrabInput.
    bool unmanaged { false };
    // A window that its client places over its owner (`parent`) and moves with it: a panel inside
    // a frame, a bar along its top, an overlay. It is drawn as part of the owner's one top-level
    // window, so that the desktop manages one window per frame the player sees, and a desktop
    // that lets no program place its windows (Wayland) still shows the frame in one piece.
    // `rect` and Bounds() stay in screen coordinates; the part is clipped to its owner, shows
    // above the owner's child controls, and a press in its caption zone moves the owner.
    bool partOfOwner { false };
};

// Which side of its anchor rectangle an unmanaged pop-up opens on.
enum class PopupSide {
    // Below the anchor, left edges in line (a drop-down, a menu opened at a point). Where the
    // monitor leaves no room below, it opens above; where none on the right, right edges in line.
    Below,
    // Right of the anchor, top edges in line (a sub-menu beside its entry). Where the monitor
    // leaves no room on the right, it opens on the left; where none below, bottom edges in line.
    Right,
};

// Where a pop-up opens: beside `rect`, on `side`, shifted by the offset (mirrored on an axis
// where the pop-up flips to the other side).
struct PopupAnchor {
    WindowRect rect;
    PopupSide side { PopupSide::Below };
    int offsetX { 0 };
    int offsetY { 0 };
};

// The screen rectangle of a `width` × `height` pop-up opened at `anchor` (its rectangle in
// screen coordinates) inside `workArea`: on the asked side when the pop-up fits there, else on
// the other side of each axis where it fits there, and what still sticks out is slid inside,
// keeping the top-left corner on the screen. An empty work area leaves the asked place. This is
// the rule desktops follow for anchored pop-ups, so a pop-up's client knows where it opens
// before the desktop says so, and without a desktop at all.
WindowRect PlacePopup(const PopupAnchor& anchor, int width, int height, const WindowRect& workArea);

// Hears what happens to a window, beside its client (a drop shadow follows its target this way).
// Each call comes after the client has handled the same change, on the user-interface thread.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // The window's top-left corner moved on the screen.
    virtual void OnWindowMoved(Window& window) {}
    // `type` is SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED.
    virtual void OnWindowResized(Window& window, int type, int width, int height) {}
    // The window was shown or hidden.
    virtual void OnWindowShown(Window& window, bool shown) {}
    // The window's client painted a part of it.
    virtual void OnWindowPainted(Window& window) {}
    // The window is going (Destroy or the Window object's end); it is still there. The observer
    // is forgotten afterwards.
    virtual void OnWindowDestroyed(Window& window) {}
};

// A real window on the desktop: an undecorated top-level window (or a child inside another
// window) whose whole content the client paints. The Window object lives as long as its owner
// keeps it; the desktop window lives from Create to Destroy (or the object's end). Deleting a
// Window from inside one of its own client calls is allowed.
class Window {
public:
    // Creates the window into `window` and runs the client's OnCreate, during which `window` is
    // already set. False, and `window` empty, when there is no display, OnCreate answered -1 or
    // destroyed the window.
    static bool Create(WindowClient& client, const WindowCreateParams& params, std::unique_ptr<Window>& window);
    // Tests: every later Create whose title is `title` fails as if the desktop refused the window
    // (empty: none fails).
    static void FailCreationsForTesting(const std::string& title);
    // Ends the desktop window without telling the client.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Destroys the desktop window: the client's OnDestroy runs first. Idempotent.
    void Destroy();
    bool IsAlive() const;

    // Styles as given at creation or changed later.
    std::uint32_t Style() const;
    std::uint32_t ExStyle() const;
    void SetStyle(std::uint32_t style);
    void SetExStyle(std::uint32_t exStyle);
    // Made with WindowCreateParams::unmanaged.
    bool IsUnmanaged() const;
    // Made with WindowCreateParams::partOfOwner.
    bool IsPartOfOwner() const;

    void SetTitle(const std::string& title);
    const std::string& Title() const;
    // Window icon from a picture file (PNG); false when it cannot be read.
    bool SetIconFromFile(const std::string& path);

    // Show commands (SW_*).
    void Show(int command);
    bool IsVisible() const;
    bool IsMinimized() const;
    bool IsMaximized() const;
    // Raises the window and gives it the keyboard.
    void BringToFront();
    bool IsActive() const;

    // Outer rectangle on the screen (the client area: there is no frame), or of a child window
    // in its parent's client coordinates.
    WindowRect Bounds() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetBounds(const WindowRect& rect);
    // Places a top-level window, at its present size, in the middle of `over` (a window it belongs
    // to, which it then stays above as a transient window) or, without one, of the work area of
    // its monitor (the primary one before it is first shown). The desktop has the last word: the
    // window carries the placement as a hint, which a window manager follows, and a desktop that
    // lets no program place its windows (Wayland) places it by its own rules.
    void Centre(const Window* over = nullptr);
    // Shows an unmanaged window (WindowCreateParams::unmanaged) at `where`, whose rectangle is
    // in the client coordinates of `anchor`, a window of this program. The desktop places it by
    // PlacePopup's rule on the anchor's monitor and keeps it with the anchor's top-level window,
    // also where no program may place windows itself (Wayland); Bounds() holds PlacePopup's
    // answer until the desktop reports the place, which arrives as a move. With `grabInput` the
    // window takes the mouse and the keyboard as it shows, as GrabInput does: a desktop lets a
    // pop-up hold them only from its first showing. False when that grab was refused; the window
    // shows all the same.
    bool ShowBeside(const Window& anchor, const PopupAnchor& where, bool grabInput);
    // The smallest size the user can give a top-level window by dragging its edges; 0 × 0
    // removes the bound. The desktop may raise sizes the program sets below it as well.
    void SetMinimumTrackSize(int width, int height);
    void ClientToScreen(int& x, int& y) const;
    void ScreenToClient(int& x, int& y) const;

    // Shape of the window; clicks outside pass through. An empty region object removes it.
    void SetRegion(const WindowRegion& region);
    void ClearRegion();
    bool HasRegion() const;
    const WindowRegion& Region() const;

    // Layered windows: with attributes, the window is painted as usual and then shown with
    // colour-key pixels (0x00BBGGRR) fully transparent and everything else at `alpha` of 255.
    // Without them, it shows only what a layered painter pushed through its surface.
    void SetLayeredAttributes(std::uint32_t colorKey, std::uint8_t alpha, std::uint32_t flags);

    // A picture around a top-level window (a drop shadow): `picture` (ARGB32, copied) with its
    // top-left corner at (x, y) of the client area, drawn under the client's own pixels. Where it
    // reaches outside the client area the window grows a transparent margin to hold it, which
    // lets the mouse through; Bounds(), client coordinates and the client's size stay those of
    // the client area, and the desktop places and maximises the window by that area too. The
    // margin shows only where the desktop composites. A null picture takes the margin away.
    void SetMarginPicture(cairo_surface_t* picture, int x, int y);
    // The picture's screen rectangle; empty without one or while the window is hidden.
    WindowRect MarginPictureRect() const;
    // Where the client area's top-left corner lies in NativeWindow (platform code only).
    void ClientOriginInNative(int& x, int& y) const;

    // The drawing target of the window's painters.
    WindowSurface& Surface();
    // Marks a client area for repainting (the whole client with nullptr); painted at the
    // next frame.
    void Invalidate(const WindowRect* area = nullptr);

    // Timers: OnTimer(id) every `milliseconds` until KillTimer; setting an id again restarts it.
    void SetTimer(std::uint32_t id, std::uint32_t milliseconds);
    void KillTimer(std::uint32_t id);

    // Mouse capture: every mouse message comes to this window, wherever the mouse is.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    // Takes the whole mouse and the keyboard for a shown window (a pop-up menu): every mouse
    // message, wherever the mouse is, and every key come to this window until ReleaseInput.
    // Mouse positions are then relative to this window (negative or beyond its size outside
    // it). False when the desktop refused (another program holds them, or the window is not on
    // the screen yet). Losing them otherwise reaches the client as OnCaptureLost.
    bool GrabInput();
    void ReleaseInput();
    bool HasInputGrab() const;
    // One OnMouseLeave when the mouse next leaves the client area.
    void RequestMouseLeave();

    // Sets the pointer shape over the window; returns the previous one.
    CursorKind SetCursor(CursorKind cursor);
    CursorKind Cursor() const;

    // Observers hear of moves, sizes, showing, painting and the end of the window; an observer
    // added twice is told once. Observers are not owned.
    void AddObserver(WindowObserver* observer);
    void RemoveObserver(WindowObserver* observer);

    WindowClient* Client() const;
    Window* Parent() const;
    // Child windows (WS_CHILD) created with this one as their parent, oldest first.
    std::vector<Window*> Children() const;
    // Host toolkit object in which child controls are placed (a GTK container); platform code only.
    void* NativeContainer() const;
    void* NativeWindow() const;

    // The message target of a top-level window (shown or hidden) with exactly this title; 0 if
    // none.
    static TargetId FindTopLevel(const std::string& title);

    // Opens the display and the window toolkit for programs that are not an Application (tests,
    // tools), and lets the main loop drain the message queue. Idempotent; false without a display.
    static bool OpenDisplay();

    // Desktop helpers.
    static bool CursorScreenPosition(int& x, int& y);
    // Work area of the monitor holding the point, and of the primary monitor.
    static WindowRect WorkAreaAt(int x, int y);
    static WindowRect PrimaryWorkArea();
    // Device pixels per logical pixel of the primary monitor (2 on a high-density screen, or with
    // GDK_SCALE=2); 1 without a display.
    static int DesktopScale();

    struct Impl;

private:
    explicit Window(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
};

}  // namespace platform
