/*
 * Concrete controls built on UIControl: text labels, buttons with a four-state look, check boxes
 * that flip a selection when clicked, and progress bars. Each reads its own layout attributes and
 * hands unknown names to its base class, so a button also takes every label and control attribute.
 * Buttons move between normal, hot, pushed and disabled as mouse events arrive, repaint on each
 * change, and notify their window of a click only when a press is released inside. Check boxes and
 * progress bars choose what to draw from that state, their selection or their value.
 */
#include "uninstall/ui/UIControls.h"

#include <algorithm>

#include "gt/GTPainter.h"
#include "uninstall/ui/UIWindow.h"

namespace {

// The per-state arrays in UIButton::SetAttribute are indexed by StateIndex, so the State
// enumerators must count normal, hot, pushed, disabled from zero.
constexpr int STATE_COUNT = 4;

int StateIndex(UIButton::State state) { return static_cast<int>(state); }

}  // namespace

// ---- labels ----

bool UILabel::IsA(std::string_view className) const {
    return className == GetClass() || className == "LabelUI" || UIControl::IsA(className);
}

void UILabel::SetText(const std::string& text) {
    // An unchanged text causes no repaint.
    if (text == m_text) return;
    m_text = text;
    Invalidate();
}

void UILabel::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "text") {
        SetText(value);
    } else if (name == "font") {
        m_font = ParseUIInt(value);
    } else if (name == "textcolor") {
        m_textColor = ParseUIColor(value);
    } else if (name == "strokecolor") {
        m_strokeColor = ParseUIColor(value);
    } else if (name == "align") {
        // Any value other than "center" or "right" aligns left.
        m_align = value == "center" ? GT_DT_CENTER : value == "right" ? GT_DT_RIGHT : GT_DT_LEFT;
    } else if (name == "textpadding") {
        m_textPadding = ParseUIRect(value);
    } else {
        UIControl::SetAttribute(name, value);
    }
}

void UILabel::PaintContent(GTPainter& painter) {
    if (m_text.empty()) return;
    // Padding shrinks the text area from each side; a padding that leaves no room skips the
    // drawing.
    const GTRect rect { m_textPadding.left, m_textPadding.top, Width() - m_textPadding.right,
                        Height() - m_textPadding.bottom };
    if (rect.IsEmpty()) return;
    if (UIWindow* window = Manager()) painter.SetFont(window->Font(m_font));
    // Text is kept to one line, centred vertically, and cut with an ellipsis when it is too long.
    const unsigned format = m_align | GT_DT_VCENTER | GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;
    const GTColor color = UIColorToGT(CurrentTextColor());
    // A stroke colour with non-zero alpha switches to shadowed drawing; zero alpha means plain
    // text.
    if (m_strokeColor >> 24) {
        painter.DrawShadowText(m_text, rect, format, color, UIColorToGT(m_strokeColor), 1, 0);
    } else {
        painter.SetTextColor(color);
        painter.DrawText(m_text, rect, format);
    }
}

// ---- buttons ----

UIButton::UIButton() {
    // Button texts are centred unless the layout says otherwise.
    UILabel::SetAttribute("align", "center");
}

bool UIButton::IsA(std::string_view className) const { return className == "ButtonUI" || UILabel::IsA(className); }

void UIButton::SetAttribute(const std::string& name, const std::string& value) {
    static const char* const images[STATE_COUNT] = { "normalimage", "hotimage", "pushedimage", "disabledimage" };
    // Index 0 is empty and skipped, so the normal state's text colour is the label's "textcolor".
    static const char* const colors[STATE_COUNT] = { "", "hottextcolor", "pushedtextcolor", "disabledtextcolor" };
    for (int i = 0; i < STATE_COUNT; ++i) {
        if (name == images[i]) {
            m_images[i] = ParseUIImageRef(value);
            return;
        }
        if (i > 0 && name == colors[i]) {
            m_stateTextColors[i] = ParseUIColor(value);
            return;
        }
    }
    if (name == "enabled") {
        SetEnabled(ParseUIBool(value));
    } else {
        UILabel::SetAttribute(name, value);
    }
}

void UIButton::SetState(State state) {
    if (state == m_state) return;
    m_state = state;
    Invalidate();
}

void UIButton::SetEnabled(bool enabled) {
    // Enabling only lifts the disabled state; a hot or pushed button stays as it is.
    if (!enabled) {
        SetState(State::Disabled);
    } else if (m_state == State::Disabled) {
        SetState(State::Normal);
    }
}

bool UIButton::IsInside(const GTEvent& event) const {
    // Event coordinates are local to the button, and its right and bottom edges count as outside.
    return event.x >= 0 && event.y >= 0 && event.x < Width() && event.y < Height();
}

void UIButton::Activate() {
    if (!IsEnabled()) return;
    if (UIWindow* window = Manager()) window->SendNotify(this, UI_NOTIFY_CLICK);
}

void UIButton::OnShownChanged() {
    // A button that went away while hot or pushed comes back normal.
    if (m_state != State::Disabled) SetState(State::Normal);
}

bool UIButton::OnMouseDown(const GTEvent& event) {
    // Presses on a disabled button are still reported as handled but change nothing.
    if (m_state == State::Disabled) return true;
    if ((event.flags & GTEvent::LEFT_BUTTON) && IsInside(event)) SetState(State::Pushed);
    return true;
}

void UIButton::OnMouseDrag(const GTEvent& event) {
    if (m_state == State::Disabled) return;
    // Dragging out of the button drops it to normal and dragging back in pushes it again, so
    // releasing outside gives no click.
    SetState(IsInside(event) ? State::Pushed : State::Normal);
}

void UIButton::OnMouseUp(const GTEvent& event, bool cancelled) {
    if (m_state == State::Disabled) return;
    // Example: press inside, drag out and back in, then release inside; the state is pushed again,
    // so this counts as a click. Releasing outside instead leaves the state normal.
    const bool click = !cancelled && IsInside(event) && m_state == State::Pushed;
    // After a release the pointer is still over the button, so it shows hot rather than normal.
    SetState(!cancelled && IsInside(event) ? State::Hot : State::Normal);
    // Last: the handler may hide this button or end the window.
    if (click) Activate();
}

void UIButton::OnMouseEnter(const GTEvent&) {
    // Only a normal button lights up; a pushed or disabled one keeps its state.
    if (m_state == State::Normal) SetState(State::Hot);
}

void UIButton::OnMouseLeave(const GTEvent&) {
    if (m_state == State::Hot) SetState(State::Normal);
}

const UIImageRef& UIButton::CurrentImage() const {
    const UIImageRef& wanted = m_images[StateIndex(m_state)];
    // A state without its own image falls back to the normal image.
    return wanted.IsSet() ? wanted : m_images[0];
}

std::uint32_t UIButton::CurrentTextColor() const {
    const std::uint32_t color = m_stateTextColors[StateIndex(m_state)];
    // Zero means no colour was given for this state, so the label's text colour is used instead.
    // This also means fully transparent black cannot be chosen for a state.
    return color ? color : TextColor();
}

void UIButton::PaintContent(GTPainter& painter) {
    // The state image goes under the text.
    DrawImage(painter, CurrentImage());
    UILabel::PaintContent(painter);
}

// ---- check boxes ----

bool UICheckBox::IsA(std::string_view className) const {
    return className == "CheckBoxUI" || className == "OptionUI" || UIButton::IsA(className);
}

void UICheckBox::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "selected") {
        Selected(ParseUIBool(value));
    } else if (name == "selectedimage") {
        m_selectedImage = ParseUIImageRef(value);
    } else if (name == "selectedhotimage") {
        m_selectedHotImage = ParseUIImageRef(value);
    } else {
        UIButton::SetAttribute(name, value);
    }
}

void UICheckBox::Selected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    Invalidate();
}

void UICheckBox::Activate() {
    // Checked here as well as in UIButton::Activate, so a disabled box neither notifies nor flips.
    if (!IsEnabled()) return;
    // The click goes out before the flip, so the window's handler still sees the old selection.
    UIButton::Activate();
    Selected(!m_selected);
}

const UIImageRef& UICheckBox::CurrentImage() const {
    if (!m_selected) return UIButton::CurrentImage();
    // A pushed box counts as hot when the selected image is chosen.
    const bool hot = GetState() == State::Hot || GetState() == State::Pushed;
    if (hot && m_selectedHotImage.IsSet()) return m_selectedHotImage;
    // A selected box without a selected image uses the button's state image.
    return m_selectedImage.IsSet() ? m_selectedImage : UIButton::CurrentImage();
}

// ---- progress ----

bool UIProgress::IsA(std::string_view className) const { return className == "ProgressUI" || UILabel::IsA(className); }

void UIProgress::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "min") {
        SetMinValue(ParseUIInt(value));
    } else if (name == "max") {
        SetMaxValue(ParseUIInt(value));
    } else if (name == "value") {
        SetValue(ParseUIInt(value));
    } else if (name == "foreimage") {
        m_foreImage = ParseUIImageRef(value);
    } else {
        UILabel::SetAttribute(name, value);
    }
}

void UIProgress::SetMinValue(int value) {
    m_min = value;
    // Raising the minimum above the maximum pulls the maximum up, and the value is clamped into
    // the new range. This keeps min <= max, which std::clamp requires.
    m_max = std::max(m_max, m_min);
    SetValue(m_value);
    Invalidate();
}

void UIProgress::SetMaxValue(int value) {
    m_max = value;
    // In the same way, lowering the maximum below the minimum pulls the minimum down.
    m_min = std::min(m_min, m_max);
    SetValue(m_value);
    Invalidate();
}

void UIProgress::SetValue(int value) {
    // Example: with a range of 0..100, SetValue(150) stores 100.
    value = std::clamp(value, m_min, m_max);
    if (value == m_value) return;
    m_value = value;
    Invalidate();
}

void UIProgress::PaintContent(GTPainter& painter) {
    // An empty range, or a value at the minimum, draws no bar.
    if (m_max > m_min && m_value > m_min) {
        // Computed in 64 bits so that width times range cannot overflow; for example width 200,
        // range 0..100 and value 30 give 60 pixels.
        const long long filled = static_cast<long long>(Width()) * (m_value - m_min) / (m_max - m_min);
        const GTRect part = GTRect::FromSize(0, 0, static_cast<int>(filled), Height());
        UIImageRef cut = m_foreImage;
        // Without its own source rectangle, the fore image is cut to the filled part. The bar then
        // reveals the image's left part at its own scale, when the image is at least that large,
        // instead of squeezing the whole image in.
        if (!cut.hasSource) {
            cut.hasSource = true;
            cut.source = part;
        }
        DrawImage(painter, cut, part);
    }
    // The text is drawn over the bar.
    UILabel::PaintContent(painter);
}
