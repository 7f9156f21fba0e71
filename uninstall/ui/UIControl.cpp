/*
 * Base behaviour for layout-driven controls and the containers that arrange them. SetAttribute
 * turns a layout attribute's name and text into fields, and passes unknown names on as properties.
 * PaintSelf paints the background colour, the background image, the subclass's content and then
 * the border, in that order. Containers place their children in Layout: floating ones go at their
 * own positions, and the rest are stacked or split along one axis. Showing or hiding a control
 * relays out its parent and tells the whole subtree through OnShownChanged.
 */
#include "uninstall/ui/UIControl.h"

#include <cairo.h>

#include <algorithm>

#include "gt/GTImage.h"
#include "gt/GTPainter.h"
#include "uninstall/ui/UIWindow.h"

// Attribute order matters for size. "pos" fills the fixed width and height only while they are
// still zero, so a "width" or "height" given before "pos" wins, while one given after it
// overwrites the size taken from "pos".
void UIControl::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "name") {
        SetName(value);
    } else if (name == "pos") {
        m_pos = ParseUIRect(value);
        if (m_fixedWidth == 0) m_fixedWidth = std::max(0, m_pos.Width());
        if (m_fixedHeight == 0) m_fixedHeight = std::max(0, m_pos.Height());
    } else if (name == "float") {
        m_float = ParseUIBool(value);
    } else if (name == "width") {
        m_fixedWidth = std::max(0, ParseUIInt(value));
    } else if (name == "height") {
        m_fixedHeight = std::max(0, ParseUIInt(value));
    } else if (name == "visible") {
        SetVisible(ParseUIBool(value));
    } else if (name == "bkcolor") {
        m_bkColor = ParseUIColor(value);
    } else if (name == "bkimage") {
        m_bkImage = ParseUIImageRef(value);
    } else if (name == "bordercolor") {
        m_borderColor = ParseUIColor(value);
    } else if (name == "bordersize") {
        m_borderSize = std::max(0, ParseUIInt(value));
    } else {
        PutProperty(name, value);
    }
}

void UIControl::Show(bool visible) {
    // Returning early when nothing changes keeps repeated calls from relaying out the parent or
    // notifying the subtree again.
    if (visible == IsVisible()) return;
    SetVisible(visible);
    // A flowing control that appears or goes changes its siblings' places.
    if (!m_float && Parent()) Parent()->Layout();
    // Every UIControl below is told, because whether it is shown depends on the visibility of each
    // of its ancestors (see IsShown).
    BroadcastShownChanged();
}

bool UIControl::IsShown() const {
    // Shown only if this widget and every ancestor up to the top are visible; one hidden ancestor
    // hides the whole subtree.
    for (const GTWidget* w = this; w; w = w->Parent()) {
        if (!w->IsVisible()) return false;
    }
    return true;
}

void UIControl::BroadcastShownChanged() {
    OnShownChanged();
    for (GTWidget* child : Children()) {
        // Children that are not UIControls are passed over, together with their subtrees.
        if (auto* control = dynamic_cast<UIControl*>(child)) control->BroadcastShownChanged();
    }
}

void UIControl::PaintSelf(GTPainter& painter) {
    const GTRect own = GTRect::FromSize(0, 0, Width(), Height());
    // The top byte is alpha. Zero means no background fill, 0xFF uses the painter's opaque fill,
    // and anything between is blended through cairo; for example 0x80FF0000 paints red at 128/255
    // opacity.
    if (m_bkColor >> 24) {
        if ((m_bkColor >> 24) == 0xFF) {
            painter.FillRect(own, UIColorToGT(m_bkColor));
        } else {
            cairo_t* cr = painter.Context();
            // save and restore keep the source colour from leaking into the painting that follows.
            cairo_save(cr);
            cairo_set_source_rgba(cr, ((m_bkColor >> 16) & 0xFF) / 255.0, ((m_bkColor >> 8) & 0xFF) / 255.0,
                                  (m_bkColor & 0xFF) / 255.0, (m_bkColor >> 24) / 255.0);
            cairo_rectangle(cr, 0, 0, own.Width(), own.Height());
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    DrawImage(painter, m_bkImage);
    PaintContent(painter);
    // Each pass frames a rectangle one pixel further in, so a size of 2 on a 100x50 control draws
    // {0,0,100,50} and then {1,1,99,49}.
    if (m_borderSize > 0 && (m_borderColor >> 24)) {
        for (int i = 0; i < m_borderSize; ++i)
            painter.FrameRect(GTRect { i, i, own.right - i, own.bottom - i }, UIColorToGT(m_borderColor));
    }
    PaintDebugFrame(painter);
}

void UIControl::DrawImage(GTPainter& painter, const UIImageRef& ref) const {
    // Without an explicit destination the image fills the whole control.
    DrawImage(painter, ref, ref.hasDest ? ref.dest : GTRect::FromSize(0, 0, Width(), Height()));
}

void UIControl::DrawImage(GTPainter& painter, const UIImageRef& ref, const GTRect& into) const {
    // Nothing is drawn before a manager is set, for an unset reference, or for an image number the
    // manager cannot supply.
    if (!ref.IsSet() || !m_manager) return;
    const GTImage* image = m_manager->Image(ref.number);
    if (!image) return;
    GTRect source = ref.hasSource ? ref.source : GTRect::FromSize(0, 0, image->Width(), image->Height());
    // The source is clipped to the image, so an oversized source rectangle never reads outside it.
    source = source.Intersect(GTRect::FromSize(0, 0, image->Width(), image->Height()));
    if (source.IsEmpty() || into.IsEmpty()) return;
    // A picture larger than its place is cut, not squeezed; a smaller one is stretched.
    GTRect dest = into;
    // Example: a 40x20 image drawn into a 30x30 place keeps its left 30 columns, and its 20 rows
    // are stretched to 30.
    if (source.Width() > dest.Width()) source.right = source.left + dest.Width();
    if (source.Height() > dest.Height()) source.bottom = source.top + dest.Height();
    painter.DrawImage(*image, source, dest);
}

// ---- containers ----

std::string_view UIContainer::GetClass() const {
    // Stack falls through to the generic class name.
    switch (m_flow) {
        case Flow::Vertical: return "VerticalLayoutUI";
        case Flow::Horizontal: return "HorizontalLayoutUI";
        case Flow::Stack: break;
    }
    return "ContainerUI";
}

bool UIContainer::IsA(std::string_view className) const {
    // Every container also answers to "ContainerUI", whatever its flow.
    return className == GetClass() || className == "ContainerUI" || UIControl::IsA(className);
}

void UIContainer::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "inset") {
        m_inset = ParseUIRect(value);
    } else {
        UIControl::SetAttribute(name, value);
    }
}

void UIContainer::Add(UIControl* child) {
    if (!child) return;
    AddChild(child);
    child->SetManager(Manager());
}

void UIContainer::Layout() {
    // The inset shrinks the area given to flowing children; its right and bottom count in from the
    // far edges.
    const GTRect inner { m_inset.left, m_inset.top, Width() - m_inset.right, Height() - m_inset.bottom };
    std::vector<UIControl*> flowing;
    for (GTWidget* child : Children()) {
        auto* control = dynamic_cast<UIControl*>(child);
        if (!control) continue;
        // Floating children ignore the inset and the flow. Each sits at the corner from its "pos",
        // sized by its fixed width and height, or else by the size of "pos" itself.
        if (control->IsFloat()) {
            const GTRect& pos = control->FloatPos();
            const int width = control->FixedWidth() > 0 ? control->FixedWidth() : pos.Width();
            const int height = control->FixedHeight() > 0 ? control->FixedHeight() : pos.Height();
            control->SetGeometry(GTRect::FromSize(pos.left, pos.top, std::max(0, width), std::max(0, height)));
        } else if (control->IsVisible()) {
            flowing.push_back(control);
        }
    }

    if (m_flow == Flow::Stack) {
        // In a stack, every visible flowing child covers the whole inner area.
        for (UIControl* control : flowing) control->SetGeometry(inner);
    } else {
        const bool vertical = m_flow == Flow::Vertical;
        const int room = vertical ? inner.Height() : inner.Width();
        int fixed = 0, shares = 0;
        for (UIControl* control : flowing) {
            const int size = vertical ? control->FixedHeight() : control->FixedWidth();
            if (size > 0) {
                fixed += size;
            } else {
                ++shares;
            }
        }
        // Fixed sizes are given in full even when they overflow. Only the room they leave, never
        // less than zero, is split among the children without a fixed size.
        const int free = std::max(0, room - fixed);
        int at = vertical ? inner.top : inner.left;
        int handedOut = 0, shared = 0;
        for (UIControl* control : flowing) {
            int size = vertical ? control->FixedHeight() : control->FixedWidth();
            if (size <= 0) {
                // Equal shares; the last one takes what rounding left over.
                ++shared;
                // Example: 101 free pixels for two shares gives 50, then 51.
                size = shared == shares ? free - handedOut : free / shares;
                handedOut += size;
            }
            if (vertical) {
                // Across the flow a fixed size is kept; otherwise the child spans the inner area.
                const int width = control->FixedWidth() > 0 ? control->FixedWidth() : inner.Width();
                control->SetGeometry(GTRect::FromSize(inner.left, at, width, size));
            } else {
                const int height = control->FixedHeight() > 0 ? control->FixedHeight() : inner.Height();
                control->SetGeometry(GTRect::FromSize(at, inner.top, size, height));
            }
            at += size;
        }
    }
    // The base layout runs after every child has its geometry.
    UIControl::Layout();
}
