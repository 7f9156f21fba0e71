/*
 * Connects a desktop window to one widget tree: the host calls the WindowClient entry points,
 * which turn input into GTEvents handed to the root widget, and posted toolkit messages arrive
 * through OnMessage. Press, capture and leave-tracking flags live here and steer how mouse moves
 * are routed, while the tooltip object is made on first need. Paint requests become painters over
 * a surface that the root paints into. Desktop operations forward to the host window only while it
 * is alive and otherwise do nothing.
 */
#include "gt/GTWindow.h"

#include <algorithm>

#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTPictureSurface.h"
#include "gt/GTTooltip.h"

namespace {

// Copies each platform state bit to its event flag, so Shift with the left button held gives
// SHIFT_DOWN | LEFT_BUTTON.
std::uint32_t EventFlags(std::uint32_t state) {
    std::uint32_t flags = 0;
    if (state & platform::InputState::Shift) flags |= GTEvent::SHIFT_DOWN;
    if (state & platform::InputState::Control) flags |= GTEvent::CTRL_DOWN;
    if (state & platform::InputState::Alt) flags |= GTEvent::ALT_DOWN;
    if (state & platform::InputState::LeftButton) flags |= GTEvent::LEFT_BUTTON;
    if (state & platform::InputState::MiddleButton) flags |= GTEvent::MIDDLE_BUTTON;
    if (state & platform::InputState::RightButton) flags |= GTEvent::RIGHT_BUTTON;
    return flags;
}

// The message's own button is always among the flags, also for a release.
std::uint32_t MouseFlags(const platform::MouseInput& input) {
    std::uint32_t flags = EventFlags(input.state);
    switch (input.button) {
        case platform::MouseButton::Left: flags |= GTEvent::LEFT_BUTTON; break;
        case platform::MouseButton::Middle: flags |= GTEvent::MIDDLE_BUTTON; break;
        case platform::MouseButton::Right: flags |= GTEvent::RIGHT_BUTTON; break;
    }
    return flags;
}

GTRect ToGT(const platform::WindowRect& r) { return GTRect { r.left, r.top, r.right, r.bottom }; }
platform::WindowRect ToPlatform(const GTRect& r) { return platform::WindowRect { r.left, r.top, r.right, r.bottom }; }

// Runs the hook on the widget before its children and walks a copy of each child list, so a hook
// that adds or removes children does not upset the loop.
void RefreshTree(GTWidget* widget) {
    widget->OnRefresh();
    for (GTWidget* child : std::vector<GTWidget*>(widget->Children())) RefreshTree(child);
}

}  // namespace

GTWindow::GTWindow() : m_root(this) {}

GTWindow::~GTWindow() {
    // The tooltip belongs to the desktop window: it goes first.
    m_tooltip.reset();
    // The desktop window goes silently: the derived parts that would hear of it are gone.
    m_host.reset();
}

// ---- creation and lifetime ----

bool GTWindow::CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle,
                                std::uint32_t style, GTWindow* parent) {
    // A second creation while the desktop window is alive is refused.
    if (IsWindow()) return false;
    platform::WindowCreateParams params;
    params.rect = ToPlatform(rect);
    params.title = title;
    params.style = style;
    params.exStyle = exStyle;
    params.parent = parent ? parent->Host() : nullptr;
    // Posted toolkit messages for this window are addressed to this target and arrive in
    // OnMessage.
    params.messageTarget = Id();
    // Runs after every field is filled, so a derived window can change any of them.
    OnCreateParams(params);
    return platform::Window::Create(*this, params, m_host);
}

bool GTWindow::CreateHostWindow(const GTRect& rect, std::uint32_t style, GTWindow* parent) {
    return CreateHostWindow(rect, GT_HOST_WINDOW_CLASS, 0, style, parent);
}

int GTWindow::OnCreate() {
    m_arrowCursor = platform::CursorKind::Arrow;
    m_refreshList.clear();
    return 0;
}

void GTWindow::OnClose() { DestroyWindow(); }

void GTWindow::DestroyWindow() {
    if (m_host) m_host->Destroy();
    // Clearing the input state lets a window created again start with no press, capture or leave
    // tracking, and deliver its first mouse move even at the old position.
    m_buttonHeld = m_mouseCaptured = m_trackingLeave = m_hasLastMousePosition = false;
}

void GTWindow::OnSysCommand(std::uint32_t command) {
    platform::Window* host = Host();
    // The low four bits are masked off, so a command carrying them still matches its SC_ case.
    switch (command & 0xFFF0u) {
        case SC_CLOSE: OnClose(); break;
        case SC_MINIMIZE:
            if (host) host->Show(SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            if (host) host->Show(SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            if (host) host->Show(SW_RESTORE);
            break;
        default: break;
    }
}

// ---- messages ----

void GTWindow::OnMessage(platform::Message& message) {
    switch (message.id) {
        case WM_GT_REPAINT: m_root.FlushInvalid(); break;
        case WM_GT_REFRESH: Refresh(message.lParam); break;
        case WM_CLOSE: OnClose(); break;
        case WM_SYSCOMMAND: OnSysCommand(static_cast<std::uint32_t>(message.wParam)); break;
        case WM_COMMAND: OnCommand(static_cast<std::uint16_t>(message.wParam & 0xFFFFu)); break;
        default: break;
    }
}

void GTWindow::Refresh(std::intptr_t lParam) {
    // A top-level window passes the message on to its child windows; a child window does so only
    // when lParam is non-zero, and otherwise refreshes just itself.
    if (m_host && (!(GetStyle() & WS_CHILD) || lParam != 0)) {
        // Sent on to the child windows first, each handling it as its own.
        for (platform::Window* child : m_host->Children()) {
            if (auto* window = dynamic_cast<GTWindow*>(child->Client())) window->Refresh(lParam);
        }
    }
    // Order: the window's hook, then the whole widget tree, then the registered widgets walked
    // through a copy of the list, and last a repaint of the whole client area.
    OnRefresh();
    RefreshTree(&m_root);
    for (GTWidget* widget : std::vector<GTWidget*>(m_refreshList)) RefreshTree(widget);
    InvalidateWindow();
}

void GTWindow::AddRefreshWidget(GTWidget* widget) {
    // Null and widgets already listed are ignored, so each listed widget refreshes once per
    // message.
    if (widget && std::find(m_refreshList.begin(), m_refreshList.end(), widget) == m_refreshList.end())
        m_refreshList.push_back(widget);
}

// ---- mouse and keys ----

void GTWindow::OnMouseDown(const platform::MouseInput& input) {
    // The right button's double click was never a message the window handled.
    if (input.doubleClick && input.button == platform::MouseButton::Right) return;
    std::uint32_t flags = MouseFlags(input);
    if (input.doubleClick) flags |= GTEvent::DOUBLE_CLICK | GTEvent::SAME_WIDGET;
    GTEvent event = GTEvent::Mouse(GTEvent::MouseDown, input.x, input.y, flags);
    // A press closes the tooltip until the pointer moves to another widget.
    if (m_tooltip) m_tooltip->Dismiss();
    // A press the root does not take leaves the button state alone and starts no capture.
    if (!m_root.OnMouseDown(event)) return;
    m_buttonHeld = true;
    if (!m_mouseCaptured) SetCaptureNow();
}

void GTWindow::OnMouseUp(const platform::MouseInput& input) {
    GTEvent event = GTEvent::Mouse(GTEvent::MouseUp, input.x, input.y, MouseFlags(input));
    // Capture is given up before the root hears of the release, and only when
    // ReleaseCaptureOnButtonUp agrees; the held flag is cleared either way.
    if (m_mouseCaptured && ReleaseCaptureOnButtonUp()) ReleaseCaptureNow();
    m_buttonHeld = false;
    m_root.OnMouseUp(event, false);
}

void GTWindow::OnMouseMove(const platform::MouseInput& input) {
    // The leave notice is requested once and asked for again only after OnMouseLeave clears the
    // flag.
    if (!m_trackingLeave) {
        if (platform::Window* host = Host()) host->RequestMouseLeave();
        m_trackingLeave = true;
    }
    std::uint32_t flags = EventFlags(input.state);
    // While a captured button is held, moves become drags and skip the duplicate filter, the hover
    // routing and the tooltip update.
    if (m_mouseCaptured && m_buttonHeld) {
        m_root.OnMouseDrag(GTEvent::Mouse(GTEvent::MouseDrag, input.x, input.y, flags));
        return;
    }
    GTPoint screen { input.screenX, input.screenY };
    // Compared in screen coordinates: a second message at the same screen point, such as (100,
    // 200) twice, is dropped before it reaches the root.
    if (m_hasLastMousePosition && screen == m_lastMousePosition) return;
    m_hasLastMousePosition = true;
    m_lastMousePosition = screen;
    m_root.OnMouseMove(GTEvent::Mouse(GTEvent::MouseMove, input.x, input.y, flags));
    UpdateTooltip();
}

void GTWindow::OnMouseLeave() {
    m_root.OnWindowMouseLeave();
    // Cleared so the next move asks for a leave notice again; the tooltip is then updated from the
    // hover state the root left behind.
    m_trackingLeave = false;
    UpdateTooltip();
}

void GTWindow::OnMouseWheel(int screenX, int screenY, int delta, std::uint32_t state) {
    // The event carries screen coordinates, not client ones, and the delta is narrowed to 16 bits;
    // the root does the routing.
    GTEvent event = GTEvent::Mouse(GTEvent::MouseWheel, screenX, screenY, EventFlags(state));
    event.wheelDelta = static_cast<std::int16_t>(delta);
    m_root.RouteWheel(event);
}

void GTWindow::OnKeyDown(const platform::KeyInput& input) {
    m_root.OnKeyDown(
        GTEvent::Key(GTEvent::KeyDown, input.keyCode, input.repeatCount, input.keyFlags, EventFlags(input.state)));
}

void GTWindow::OnKeyUp(const platform::KeyInput& input) {
    m_root.OnKeyUp(
        GTEvent::Key(GTEvent::KeyUp, input.keyCode, input.repeatCount, input.keyFlags, EventFlags(input.state)));
}

bool GTWindow::OnSetCursor(int zone) {
    // Outside the client area the call returns false for the caller to handle; inside, the arrow
    // is used whenever no widget set a cursor.
    if (zone != HTCLIENT) return false;
    if (!m_root.OnSetCursor()) SetCursor(m_arrowCursor);
    return true;
}

void GTWindow::OnCaptureLost() {
    // Another grab took the mouse: the press ends without a click.
    m_mouseCaptured = false;
    m_buttonHeld = false;
    m_root.CancelPress();
}

void GTWindow::SetCaptureNow() {
    m_mouseCaptured = true;
    if (platform::Window* host = Host()) host->SetCapture();
}

void GTWindow::ReleaseCaptureNow() {
    m_mouseCaptured = false;
    if (platform::Window* host = Host()) host->ReleaseCapture();
}

platform::CursorKind GTWindow::SetCursor(platform::CursorKind cursor) {
    platform::CursorKind previous = m_cursor;
    // None means no preference: the current shape is kept and returned; without a host the new
    // shape is still recorded.
    if (cursor == platform::CursorKind::None) return previous;
    m_cursor = cursor;
    if (platform::Window* host = Host()) host->SetCursor(cursor);
    return previous;
}

// ---- tooltips ----

GTWidget* GTWindow::TooltipWidget() {
    // Starts at the hover widget and climbs, stopping before the root, so the root's own tooltip
    // text is never chosen.
    for (GTWidget* widget = m_root.HoverWidget(); widget && widget != &m_root; widget = widget->Parent()) {
        if (!widget->Tooltip().empty()) return widget;
    }
    return nullptr;
}

void GTWindow::UpdateTooltip() {
    GTWidget* widget = TooltipWidget();
    if (!m_tooltip) {
        // Made the first time the pointer rests on a widget with a tooltip.
        if (!widget || !IsWindow()) return;
        m_tooltip = std::make_unique<GTTooltip>();
    }
    // Once the tooltip exists it hears every hover change, a null widget included.
    m_tooltip->Hover(this, widget);
}

void GTWindow::OnTooltipChanged(GTWidget* widget) {
    // Runs first so the tooltip may be created and pointed at the hover widget before it hears of
    // the new text.
    UpdateTooltip();
    if (m_tooltip) m_tooltip->TextChanged(widget);
}

void GTWindow::ForgetTooltip(GTWidget* widget) {
    if (!m_tooltip) return;
    // Climbs from the tooltip's target, so forgetting the target or any ancestor of it closes the
    // tooltip, while widgets elsewhere leave it open.
    for (GTWidget* w = m_tooltip->Target(); w; w = w->Parent()) {
        if (w == widget) {
            m_tooltip->Forget();
            return;
        }
    }
}

// ---- size and painting ----

void GTWindow::OnSize(int type, int width, int height) {
    // The root fills the client area; Layout is called explicitly because SetGeometry skips
    // OnGeometryChanged for an unchanged size, and the final Invalidate covers the whole area
    // either way.
    m_root.SetGeometry(GTRect::FromSize(0, 0, width, height));
    m_root.Layout();
    m_root.Invalidate();
}

void GTWindow::RedrawArea(const GTRect& rect) {
    if (platform::Window* host = Host()) {
        platform::WindowRect area = ToPlatform(rect);
        host->Invalidate(&area);
    }
}

void GTWindow::OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) {
    GTRect paint = ToGT(area);
    GTRect rootRect = GTRect::FromSize(0, 0, m_root.Width(), m_root.Height());
    // Areas invalidated with defer that lie outside this paint get a paint of their own.
    GTRect waiting = m_root.DirtyRect().Intersect(rootRect);
    // A union differing from paint means the waiting area sticks out: with paint (0, 0)-(100, 100)
    // and waiting (50, 50)-(150, 80) the union grows to (0, 0)-(150, 100), so a redraw is asked
    // for the waiting area.
    if (!waiting.IsEmpty() && waiting.Union(paint) != paint) RedrawArea(waiting);
    m_root.InvalidateRect(paint, false);
    // The buffer covers the painted part of the window only; what lies outside would not
    // reach the screen anyway.
    GTRect covered = paint.Intersect(rootRect);
    // Nothing is drawn when the paint area misses the root entirely.
    if (covered.IsEmpty()) return;
    GTPainter painter(surface, covered);
    painter.SetClipRect(covered);
    m_root.Paint(painter);
}

void GTWindow::PreparePaint() {
    // Without a desktop window this is the root's size, so the off-screen pass works then too.
    const GTRect client = GetClientRect();
    if (client.IsEmpty()) return;
    GTPictureSurface picture(client.Width(), client.Height());
    // If the picture surface could not be made, the pass ends without painting.
    if (!picture.IsValid()) return;
    OnPaint(picture, platform::WindowRect { 0, 0, client.Width(), client.Height() });
    // What shows on the screen is painted afresh.
    InvalidateWindow();
}

void GTWindow::PaintLayered() {
    platform::Window* host = Host();
    if (!host) return;
    // The whole tree is marked with defer, so no separate paint request is asked for, and is then
    // painted straight onto the host's surface.
    m_root.InvalidateRect(GTRect::FromSize(0, 0, m_root.Width(), m_root.Height()), true);
    GTPainter painter(host->Surface());
    m_root.Paint(painter);
}

void GTWindow::InvalidateWindow() {
    if (platform::Window* host = Host()) host->Invalidate(nullptr);
}

// ---- desktop window operations ----

void GTWindow::ShowWindow(int command) {
    if (platform::Window* host = Host()) host->Show(command);
}

// Each of these queries gives false without a living desktop window.
bool GTWindow::IsWindowVisible() const { return IsWindow() && m_host->IsVisible(); }
bool GTWindow::IsMinimized() const { return IsWindow() && m_host->IsMinimized(); }
bool GTWindow::IsMaximized() const { return IsWindow() && m_host->IsMaximized(); }

void GTWindow::BringToFront() {
    if (platform::Window* host = Host()) host->BringToFront();
}

// An empty rectangle without a desktop window.
GTRect GTWindow::GetWindowRect() const { return IsWindow() ? ToGT(m_host->Bounds()) : GTRect(); }

GTRect GTWindow::GetClientRect() const {
    // Without a desktop window the root's size is returned instead, which lets tests size and
    // paint the tree.
    if (IsWindow()) return GTRect::FromSize(0, 0, m_host->ClientWidth(), m_host->ClientHeight());
    return GTRect::FromSize(0, 0, m_root.Width(), m_root.Height());
}

void GTWindow::MoveWindow(const GTRect& rect) {
    if (platform::Window* host = Host()) host->SetBounds(ToPlatform(rect));
}

void GTWindow::CentreWindow(const GTWindow* over) {
    if (platform::Window* host = Host()) host->Centre(over ? over->Host() : nullptr);
}

void GTWindow::ClientToScreen(int& x, int& y) const {
    if (IsWindow()) m_host->ClientToScreen(x, y);
}

void GTWindow::ScreenToClient(int& x, int& y) const {
    if (IsWindow()) m_host->ScreenToClient(x, y);
}

void GTWindow::SetWindowText(const std::string& title) {
    if (platform::Window* host = Host()) host->SetTitle(title);
}

std::string GTWindow::GetWindowText() const { return IsWindow() ? m_host->Title() : std::string(); }

std::uint32_t GTWindow::GetStyle() const { return m_host ? m_host->Style() : 0; }
std::uint32_t GTWindow::GetExStyle() const { return m_host ? m_host->ExStyle() : 0; }

void GTWindow::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    // The bits in remove are cleared before add is applied: style 1010 binary, remove 0010 and add
    // 0100 give 1100.
    if (platform::Window* host = Host()) host->SetStyle((host->Style() & ~remove) | add);
}

void GTWindow::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    if (platform::Window* host = Host()) host->SetExStyle((host->ExStyle() & ~remove) | add);
}

void GTWindow::SetWindowRegion(const platform::WindowRegion& region) {
    if (platform::Window* host = Host()) host->SetRegion(region);
}

void GTWindow::SetLayeredAttributes(GTColor colorKey, std::uint8_t alpha, std::uint32_t flags) {
    if (platform::Window* host = Host()) host->SetLayeredAttributes(colorKey, alpha, flags);
}

void GTWindow::SetTimer(std::uint32_t id, std::uint32_t milliseconds) {
    if (platform::Window* host = Host()) host->SetTimer(id, milliseconds);
}

void GTWindow::KillTimer(std::uint32_t id) {
    if (m_host) m_host->KillTimer(id);
}
