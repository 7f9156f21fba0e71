/*
 * Routes the window's mouse, key and wheel input to widgets and collects areas to repaint. A press
 * goes up from the deepest widget under the mouse until one takes it; that widget then receives
 * all drags and the release. The hover widget is the nearest enabled widget under the mouse, gets
 * enter, move and leave calls, and can set the cursor while the replaced cursor is kept for
 * restoring. Keys and wheel go to the focus widget. Invalidations join into one dirty rectangle,
 * with at most one repaint message posted until the dirty state is cleared.
 */
#include "gt/GTRootWidget.h"

#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTWindow.h"

GTRootWidget::GTRootWidget(GTWindow* owner) : m_owner(owner) { SetName("RootWidget"); }

GTRootWidget::~GTRootWidget() {
    m_owner = nullptr;
    m_pressTarget = m_hover = m_lastPressTaker = m_focus = nullptr;
    // The widgets are the window's members and may outlive the root: unhook them.
    while (!Children().empty()) RemoveChild(Children().back());
}

bool GTRootWidget::OnMouseDown(const GTEvent& incoming) {
    GTEvent event = incoming;
    // Flags and position are kept so that CancelPress can replay a release at the last known
    // point.
    m_lastFlags = event.flags;
    m_lastPosition = GTPoint { event.x, event.y };

    // A second button while one is held goes to the widget holding the mouse.
    if (m_pressTarget) {
        GTPoint p = m_pressTarget->WindowToWidget(incoming.x, incoming.y);
        event.x = p.x;
        event.y = p.y;
        m_pressTarget->OnMouseDown(event);
        return true;
    }

    bool result = false;
    // Each candidate gets the press in its own coordinates, starting with the hit widget and
    // climbing to its parents; the root itself is never asked.
    for (GTWidget* candidate = HitTest(incoming.x, incoming.y); candidate; candidate = candidate->Parent()) {
        if (candidate == this) break;
        if (!candidate->IsWidgetEnabled()) {
            // A disabled widget swallows the press: the window keeps the mouse, nobody gets it.
            result = true;
            break;
        }
        GTPoint p = candidate->WindowToWidget(incoming.x, incoming.y);
        event.x = p.x;
        event.y = p.y;
        // SAME_WIDGET survives only for the widget that took the previous press, so a second click
        // on another widget is not treated as part of the same click sequence.
        if (candidate != m_lastPressTaker) event.flags &= ~GTEvent::SAME_WIDGET;
        if (candidate->OnMouseDown(event)) {
            // From here on drags and the release go to this widget wherever the mouse is.
            m_pressTarget = candidate;
            m_lastPressTaker = candidate;
            return true;
        }
    }
    // A double click on nothing that takes it still holds the mouse while the second click
    // belongs to the widget that took the first.
    if (m_lastPressTaker && (event.flags & GTEvent::SAME_WIDGET)) result = true;
    m_pressTarget = nullptr;
    return result;
}

void GTRootWidget::OnMouseDrag(const GTEvent& incoming) {
    m_lastFlags = incoming.flags;
    m_lastPosition = GTPoint { incoming.x, incoming.y };
    // Without a held press a drag only updates the position that CancelPress would use.
    if (!m_pressTarget) return;
    GTEvent event = incoming;
    GTPoint p = m_pressTarget->WindowToWidget(incoming.x, incoming.y);
    event.x = p.x;
    event.y = p.y;
    m_pressTarget->OnMouseDrag(event);
}

void GTRootWidget::OnMouseUp(const GTEvent& incoming, bool cancelled) {
    if (!m_pressTarget) return;
    GTWidget* target = m_pressTarget;
    // Cleared before the handler runs, so a CancelPress made from inside it finds no press and
    // sends no second release.
    m_pressTarget = nullptr;
    GTEvent event = incoming;
    GTPoint p = target->WindowToWidget(incoming.x, incoming.y);
    event.x = p.x;
    event.y = p.y;
    target->OnMouseUp(event, cancelled);
}

void GTRootWidget::CancelPress() {
    if (!m_pressTarget) return;
    // The release is made up from the last recorded press or drag and marked cancelled, so a
    // widget such as GTRichText emits no click.
    GTEvent event = GTEvent::Mouse(GTEvent::MouseUp, m_lastPosition.x, m_lastPosition.y, m_lastFlags);
    OnMouseUp(event, true);
}

void GTRootWidget::OnMouseMove(const GTEvent& incoming) {
    GTWidget* found = nullptr;
    // Disabled widgets are skipped and the search goes on through their parents.
    for (GTWidget* w = HitTest(incoming.x, incoming.y); w && w != this; w = w->Parent()) {
        if (w->IsWidgetEnabled()) {
            found = w;
            break;
        }
    }
    GTWindow* window = GetHostWindow();
    if (!found) {
        if (m_hover) {
            GTWidget* old = m_hover;
            m_hover = nullptr;
            old->OnMouseLeave(GTEvent::Mouse(GTEvent::MouseLeave, 0, 0, 0));
        }
        // Puts back the cursor that was in place before a widget asked for its own.
        if (m_savedCursor != platform::CursorKind::None && window) window->SetCursor(m_savedCursor);
        m_savedCursor = platform::CursorKind::None;
        return;
    }
    if (found != m_hover) {
        GTWidget* old = m_hover;
        m_hover = found;
        if (old) old->OnMouseLeave(GTEvent::Mouse(GTEvent::MouseLeave, 0, 0, 0));
        // The leave handler may have changed the tree.
        if (m_hover != found) return;
        GTPoint p = found->WindowToWidget(incoming.x, incoming.y);
        GTEvent enter = incoming;
        enter.type = GTEvent::MouseEnter;
        enter.x = p.x;
        enter.y = p.y;
        found->OnMouseEnter(enter);
        if (m_hover != found) return;
    }
    GTPoint p = found->WindowToWidget(incoming.x, incoming.y);
    GTEvent move = incoming;
    move.x = p.x;
    move.y = p.y;
    found->OnMouseMove(move);
    // The move handler may have changed the hover widget; its cursor is then not asked for.
    if (m_hover != found) return;

    platform::CursorKind wanted = found->GetCursorAt(GTEvent::MouseMove, p.x, p.y);
    if (wanted != platform::CursorKind::None) {
        // The cursor returned by SetCursor, the one replaced, is kept for restoring.
        if (window) m_savedCursor = window->SetCursor(wanted);
    } else if (m_savedCursor != platform::CursorKind::None) {
        if (window) window->SetCursor(m_savedCursor);
        m_savedCursor = platform::CursorKind::None;
    }
}

void GTRootWidget::OnWindowMouseLeave() {
    if (!m_hover) return;
    GTWidget* old = m_hover;
    m_hover = nullptr;
    old->OnMouseLeave(GTEvent::Mouse(GTEvent::MouseLeave, 0, 0, 0));
}

bool GTRootWidget::OnKeyDown(const GTEvent& event) { return m_focus ? m_focus->OnKeyDown(event) : false; }

bool GTRootWidget::OnKeyUp(const GTEvent& event) { return m_focus ? m_focus->OnKeyUp(event) : false; }

bool GTRootWidget::RouteWheel(const GTEvent& event) { return m_focus ? m_focus->OnMouseWheel(event) : false; }

bool GTRootWidget::OnSetCursor() { return m_hover ? m_hover->OnSetCursor() : false; }

void GTRootWidget::InvalidateArea(int x, int y, int width, int height) {
    InvalidateRect(GTRect::FromSize(x, y, width, height), false);
}

void GTRootWidget::InvalidateRect(const GTRect& rect, bool defer) {
    // An empty dirty area is replaced by the rectangle rather than joined with it.
    m_dirty = m_dirty.IsEmpty() ? rect : m_dirty.Union(rect);
    // Once one call defers, later calls only collect until ClearDirty, and no repaint message is
    // posted in between.
    if (defer || m_deferred) {
        m_deferred = true;
        return;
    }
    // m_posted keeps repeated invalidations to a single message until ClearDirty resets it.
    if (!m_posted && m_owner) {
        // Nothing travels with the message.
        m_owner->Post(WM_GT_REPAINT);
        m_posted = true;
    }
    m_dirtyFlag = true;
}

void GTRootWidget::FlushInvalid() {
    // Only a call that was not deferred sets the flag, so a purely deferred area is not redrawn
    // here.
    if (!m_dirtyFlag) return;
    if (m_owner) m_owner->RedrawArea(m_dirty);
    ClearDirty();
}

void GTRootWidget::Paint(GTPainter& painter) {
    if (m_dirty.IsEmpty()) return;
    // The paint clip is held to the widget's bounds only while the children paint.
    m_paintClip = painter.ClipBox().Intersect(GTRect::FromSize(0, 0, Width(), Height()));
    if (m_fillBackground) painter.FillRect(m_dirty, m_backgroundColor);
    PaintChildren(painter);
    m_paintClip.reset();
    ClearDirty();
}

void GTRootWidget::ClearDirty() {
    m_dirty = GTRect();
    m_deferred = false;
    m_posted = false;
    m_dirtyFlag = false;
}

// Every tracked pointer at or below the widget is cleared, so no later event is routed into the
// subtree being removed.
void GTRootWidget::ForgetSubtree(GTWidget* widget) {
    auto within = [widget](GTWidget* w) {
        for (; w; w = w->Parent()) {
            if (w == widget) return true;
        }
        return false;
    };
    if (within(m_pressTarget)) m_pressTarget = nullptr;
    if (within(m_hover)) m_hover = nullptr;
    if (within(m_lastPressTaker)) m_lastPressTaker = nullptr;
    if (within(m_focus)) m_focus = nullptr;
    if (m_owner) m_owner->ForgetTooltip(widget);
}
