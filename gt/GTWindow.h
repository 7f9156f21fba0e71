#pragma once

#include <sigc++/trackable.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gt/GTRootWidget.h"
#include "gt/GTTypes.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

class GTTooltip;

// A window of the client: a real window on the desktop whose whole content is one widget tree.
// It turns the desktop's mouse, keyboard, size and paint messages into toolkit events and paint
// passes, and handles the toolkit's posted messages (repaint, refresh, close, system commands).
//
// Derived windows declare their widgets as members, build the tree in their OnCreate override
// (after GTWindow::OnCreate, usually through CreateWidgets) and connect the widgets' signals to
// their own methods. Without a desktop window (before creation, or in tests) the same entry
// points can be fed directly: OnMouseDown and friends, OnSize, OnPaint.
class GTWindow : public platform::MessageTarget, public sigc::trackable, public platform::WindowClient {
public:
    GTWindow();
    ~GTWindow() override;
    GTWindow(const GTWindow&) = delete;
    GTWindow& operator=(const GTWindow&) = delete;

    // Creates the desktop window (`rect` in screen coordinates, or in the parent's client
    // coordinates for WS_CHILD); OnCreate runs before it returns. False when there is no display
    // or OnCreate failed.
    virtual bool CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle,
                                  std::uint32_t style, GTWindow* parent);
    // The same with the title GT_HOST_WINDOW_CLASS and no extended style.
    virtual bool CreateHostWindow(const GTRect& rect, std::uint32_t style, GTWindow* parent);
    // Asks the desktop to repaint a client area (the repaint request's work).
    virtual void RedrawArea(const GTRect& rect);
    // Hook in which a derived window builds its widget tree; the base does nothing.
    virtual bool CreateWidgets() { return true; }
    // Hook of the refresh message; the base does nothing.
    virtual void OnRefresh() {}
    // When true, releasing a button ends the mouse capture.
    virtual bool ReleaseCaptureOnButtonUp() { return true; }
    // A system command (SC_*, posted as WM_SYSCOMMAND): minimise, maximise, restore, close.
    virtual void OnSysCommand(std::uint32_t command);
    // A command chosen in one of the window's menus (posted as WM_COMMAND); the base does nothing.
    virtual void OnCommand(std::uint16_t id) {}

    GTRootWidget& Root() { return m_root; }
    const GTRootWidget& Root() const { return m_root; }
    // The desktop window while it exists.
    platform::Window* Host() const { return IsWindow() ? m_host.get() : nullptr; }
    bool IsWindow() const { return m_host && m_host->IsAlive(); }
    // Destroys the desktop window (OnDestroy runs). The object stays.
    void DestroyWindow();

    // Desktop window operations; they do nothing without a desktop window.
    void ShowWindow(int command);
    bool IsWindowVisible() const;
    bool IsMinimized() const;
    bool IsMaximized() const;
    void BringToFront();
    // Screen rectangle (a child window's in its parent's client coordinates).
    GTRect GetWindowRect() const;
    // (0, 0, client width, client height).
    GTRect GetClientRect() const;
    void MoveWindow(const GTRect& rect);
    void MoveWindow(int x, int y, int width, int height) { MoveWindow(GTRect::FromSize(x, y, width, height)); }
    // Centres the window on `over` (which it then belongs to) or on its monitor; see
    // platform::Window::Centre.
    void CentreWindow(const GTWindow* over = nullptr);
    void ClientToScreen(int& x, int& y) const;
    void ScreenToClient(int& x, int& y) const;
    void SetWindowText(const std::string& title);
    std::string GetWindowText() const;
    std::uint32_t GetStyle() const;
    std::uint32_t GetExStyle() const;
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add);
    void SetWindowRegion(const platform::WindowRegion& region);
    void SetLayeredAttributes(GTColor colorKey, std::uint8_t alpha, std::uint32_t flags);
    void SetTimer(std::uint32_t id, std::uint32_t milliseconds);
    void KillTimer(std::uint32_t id);
    // Marks the whole client area for repainting.
    void InvalidateWindow();
    // Paints the whole tree into the window as its per-pixel-alpha content (layered windows).
    void PaintLayered();
    // Paints the window once off the screen, while it is hidden and nothing waits: its first
    // paint on the screen then finds its pictures' stretched parts and its texts' layouts made.
    void PreparePaint();
    // Sets the pointer shape; returns the previous one.
    platform::CursorKind SetCursor(platform::CursorKind cursor);
    platform::CursorKind CurrentCursor() const { return m_cursor; }

    // Widgets (and their descendants) whose OnRefresh runs on the refresh message besides the
    // root's tree.
    void AddRefreshWidget(GTWidget* widget);

    // Tooltips (GTWidget::SetTooltip): the widget whose tooltip the pointer is over, the hover
    // widget or its nearest ancestor with a tooltip; nothing for none.
    GTWidget* TooltipWidget();
    // The window's tooltip; nothing until the pointer first rests on a widget with one.
    GTTooltip* Tooltip() const { return m_tooltip.get(); }
    // A widget of the tree changed its tooltip text.
    void OnTooltipChanged(GTWidget* widget);
    // `widget` leaves the tree or hides: a tooltip of it or of a widget below it closes.
    void ForgetTooltip(GTWidget* widget);

    bool IsButtonHeld() const { return m_buttonHeld; }
    bool IsMouseCaptured() const { return m_mouseCaptured; }

    // Overridden from platform::WindowClient. The desktop calls these; so may tests.
    int OnCreate() override;
    void OnDestroy() override {}
    void OnClose() override;
    // The desktop's close is the system command SC_CLOSE, as the window's own close button is.
    void OnDesktopClose() override { OnSysCommand(platform::SC_CLOSE); }
    void OnMouseDown(const platform::MouseInput& input) override;
    void OnMouseUp(const platform::MouseInput& input) override;
    void OnMouseMove(const platform::MouseInput& input) override;
    void OnMouseLeave() override;
    void OnMouseWheel(int screenX, int screenY, int delta, std::uint32_t state) override;
    void OnKeyDown(const platform::KeyInput& input) override;
    void OnKeyUp(const platform::KeyInput& input) override;
    bool OnSetCursor(int zone) override;
    void OnCaptureLost() override;
    void OnSize(int type, int width, int height) override;
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override;

protected:
    // Lets a derived window change how its desktop window is made, just before it is; the base
    // changes nothing.
    virtual void OnCreateParams(platform::WindowCreateParams& params) {}

    // Overridden from platform::MessageTarget:
    void OnMessage(platform::Message& message) override;

    // The refresh message's work (see WM_GT_REFRESH).
    void Refresh(std::intptr_t lParam);

private:
    void SetCaptureNow();
    void ReleaseCaptureNow();
    // Tells the tooltip which widget the pointer is over now.
    void UpdateTooltip();

    GTRootWidget m_root;
    std::unique_ptr<platform::Window> m_host;
    bool m_buttonHeld { false };
    bool m_mouseCaptured { false };
    bool m_hasLastMousePosition { false };
    GTPoint m_lastMousePosition;
    bool m_trackingLeave { false };
    platform::CursorKind m_arrowCursor { platform::CursorKind::Arrow };
    platform::CursorKind m_cursor { platform::CursorKind::Arrow };
    std::vector<GTWidget*> m_refreshList;
    std::unique_ptr<GTTooltip> m_tooltip;
};
