/*
 * Keeps a tree of widgets linked by raw parent and child pointers, each placed in its parent's
 * coordinates with a cached window position. Invalidation climbs the parent chain, adding each
 * level's offset, while painting and hit testing descend it. Absolute positions must be renewed
 * top down, since each is built from the parent's cached value, which is why SetGeometry, Layout
 * and AddChild recompute them. Hiding a widget or removing a child first invalidates it and then
 * tells the root to forget that subtree.
 */
#include "gt/GTWidget.h"

#include <algorithm>

#include "gt/GTPainter.h"
#include "gt/GTRootWidget.h"
#include "gt/GTWindow.h"

GTWidget::GTWidget() = default;

// After leaving the parent, the children are cut loose so none of them reaches back into this
// widget from its own destructor or Detach.
GTWidget::~GTWidget() {
    Detach();
    for (GTWidget* child : m_children) child->m_parent = nullptr;
}

void GTWidget::Detach() {
    if (m_parent) m_parent->RemoveChild(this);
}

bool GTWidget::OnMouseDown(const GTEvent&) {
    Invalidate();
    return true;
}

void GTWidget::OnGeometryChanged(const GTRect&, const GTRect&) { Layout(); }

void GTWidget::Layout() {
    Invalidate();
    // Each child's absolute position is renewed before its own Layout, so the grandchildren it
    // places read an up-to-date value.
    for (GTWidget* child : m_children) {
        child->UpdateAbsolutePosition();
        child->Layout();
    }
}

void GTWidget::InvalidateArea(int x, int y, int width, int height) {
    InvalidateRect(GTRect::FromSize(x, y, width, height), false);
}

void GTWidget::Invalidate() { InvalidateRect(GTRect::FromSize(0, 0, Width(), Height()), false); }

void GTWidget::InvalidateRect(const GTRect& rect, bool defer) {
    // An invisible widget or one without a parent drops the request; otherwise the rectangle moves
    // into the parent's coordinates, so (0, 0) in a widget at left 10, top 20 reaches the parent
    // as (10, 20).
    if (!m_visible || !m_parent) return;
    m_parent->InvalidateRect(rect.Offset(m_geometry.left, m_geometry.top), defer);
}

void GTWidget::PaintSelf(GTPainter& painter) { PaintDebugFrame(painter); }

void GTWidget::PaintDebugFrame(GTPainter& painter) {
    if (m_debugFrame) painter.FrameRect(GTRect::FromSize(0, 0, Width(), Height()), GTRgb(255, 0, 0));
}

void GTWidget::Paint(GTPainter& painter) {
    if (!m_visible || !painter.RectVisible(m_geometry)) return;
    GTRect own = WindowRect();
    // The widget's own rectangle replaces the clip, so a child is not cut by its parent; it
    // stays within the area this paint pass covers.
    GTRect clip = own;
    if (GTRootWidget* root = Root(); root && root->PaintClip()) clip = clip.Intersect(*root->PaintClip());
    // Save and Restore bracket the origin and clip changes, so the next sibling starts from the
    // parent's painter state.
    painter.Save();
    painter.SetOrigin(m_absolute.x, m_absolute.y);
    painter.SetClipRect(clip);
    PaintSelf(painter);
    PaintChildren(painter);
    painter.Restore();
}

void GTWidget::PaintChildren(GTPainter& painter) {
    // A painting widget may not change the list, but take a copy in case one hides itself.
    for (GTWidget* child : std::vector<GTWidget*>(m_children)) {
        if (child->m_visible) child->Paint(painter);
    }
}

GTWindow* GTWidget::GetHostWindow() { return m_parent ? m_parent->GetHostWindow() : nullptr; }

void GTWidget::SetGeometry(const GTRect& rect) {
    // An unchanged rectangle still renews the absolute position, since the parent may have moved,
    // but skips invalidation and OnGeometryChanged.
    if (rect == m_geometry) {
        UpdateAbsolutePosition();
        return;
    }
    GTRect old = m_geometry;
    // Invalidating before and after the change marks both the old and the new area; the default
    // OnGeometryChanged then lays out the children.
    Invalidate();
    m_geometry = rect;
    UpdateAbsolutePosition();
    OnGeometryChanged(old, rect);
    Invalidate();
}

GTRect GTWidget::WindowRect() const { return GTRect::FromSize(m_absolute.x, m_absolute.y, Width(), Height()); }

void GTWidget::UpdateAbsolutePosition() {
    // Reads the parent's cached position, so the parent must be current first; a widget without a
    // parent takes its own top-left corner.
    m_absolute = m_parent
                     ? GTPoint { m_parent->m_absolute.x + m_geometry.left, m_parent->m_absolute.y + m_geometry.top }
                     : GTPoint { m_geometry.left, m_geometry.top };
}

void GTWidget::UpdateAbsolutePositions() {
    UpdateAbsolutePosition();
    for (GTWidget* child : m_children) child->UpdateAbsolutePositions();
}

bool GTWidget::AddChild(GTWidget* child) {
    // Null or the widget itself is refused; an existing child returns true without being moved to
    // the end.
    if (!child || child == this) return false;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return true;
    // A widget with another parent is taken from it first, which invalidates it there and lets
    // that root forget it.
    if (child->m_parent) child->m_parent->RemoveChild(child);
    m_children.push_back(child);
    child->m_parent = this;
    // A child placed before it was added gets its window position now, with its subtree.
    child->UpdateAbsolutePositions();
    child->OnAttached();
    child->Invalidate();
    return true;
}

bool GTWidget::RemoveChild(GTWidget* child) {
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end()) return false;
    // Invalidated while still linked, because invalidation climbs through m_parent and would stop
    // once it is cleared.
    child->Invalidate();
    if (GTRootWidget* root = Root()) root->ForgetSubtree(child);
    m_children.erase(found);
    child->m_parent = nullptr;
    return true;
}

GTRootWidget* GTWidget::Root() {
    GTWidget* top = this;
    while (top->m_parent) top = top->m_parent;
    return dynamic_cast<GTRootWidget*>(top);
}

std::string GTWidget::GetProperty(const std::string& name) const {
    auto found = m_properties.find(name);
    return found == m_properties.end() ? std::string() : found->second;
}

bool GTWidget::SetProperty(const std::string& name, const std::string& value) {
    auto found = m_properties.find(name);
    // A missing name and an unchanged value both give false, so true means the stored text
    // changed.
    if (found == m_properties.end() || found->second == value) return false;
    found->second = value;
    return true;
}

bool GTWidget::AddProperty(const std::string& name, const std::string& value) {
    return m_properties.emplace(name, value).second;
}

void GTWidget::PutProperty(const std::string& name, const std::string& value) { m_properties[name] = value; }

void GTWidget::SetTooltip(const std::string& text) {
    if (text == m_tooltip) return;
    m_tooltip = text;
    if (GTWindow* window = GetHostWindow()) window->OnTooltipChanged(this);
}

void GTWidget::SetVisible(bool visible) {
    if (visible == m_visible) return;
    // Hiding invalidates while the flag is still set, since InvalidateRect ignores invisible
    // widgets; showing sets the flag first for the same reason.
    if (!visible) {
        Invalidate();
        if (GTRootWidget* root = Root()) root->ForgetSubtree(this);
        m_visible = false;
    } else {
        m_visible = true;
        Invalidate();
    }
}

void GTWidget::SetDebugFrame(std::int32_t debugFrame) {
    if (debugFrame == m_debugFrame) return;
    m_debugFrame = debugFrame;
    Invalidate();
}

GTWidget* GTWidget::HitTest(int x, int y) {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        GTWidget* child = *it;
        if (!child->m_visible) continue;
        const GTRect& g = child->m_geometry;
        // The point moves into the child's coordinates: for a child at left 10, top 20, size 30 by
        // 40, (15, 25) becomes (5, 5), which is inside, so the search continues there.
        int cx = x - g.left, cy = y - g.top;
        if (cx >= 0 && cx < g.Width() && cy >= 0 && cy < g.Height()) return child->HitTest(cx, cy);
    }
    return this;
}

GTPoint GTWidget::WindowToWidget(int x, int y) const {
    // Subtracts every offset up the chain, the root's included: a widget at (10, 20) inside one at
    // (5, 5) under a root at (0, 0) turns window point (30, 40) into (15, 15).
    for (const GTWidget* w = this; w; w = w->m_parent) {
        x -= w->m_geometry.left;
        y -= w->m_geometry.top;
    }
    return GTPoint { x, y };
}
