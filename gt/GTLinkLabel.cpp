/*
 * Draws each link of the label vertically centred in its own colour and records where it was
 * drawn. Those rectangles then decide hover, the hand cursor and which targets a click follows. A
 * single hover flag covers all links at once: it picks every link's hover colour and underlines
 * the one shared font. Rectangles are set only by PaintSelf, so nothing is hit-tested against a
 * link before the label has painted.
 */
#include "gt/GTLinkLabel.h"

#include "gt/GTPainter.h"
#include "platform/ShellOpen.h"

// Keeps the stored face name in step with the face of the default font.
GTLinkLabel::GTLinkLabel() { m_fontFace = m_font.face; }

void GTLinkLabel::SetLink(const std::string& text, const std::string& target, GTColor color) {
    m_links.clear();
    Link link;
    link.text = text;
    link.target = target;
    link.normalColor = color;
    link.hoverColor = color;
    m_links.push_back(link);
    Invalidate();
}

void GTLinkLabel::SetLinkColors(GTColor normal, GTColor hover) {
    for (Link& link : m_links) {
        link.normalColor = normal;
        link.hoverColor = hover;
    }
    Invalidate();
}

void GTLinkLabel::SetFont(const std::string& face) {
    m_fontFace = face;
    // Starting from a default GTFont drops every setting of the old font except the face. The
    // underline follows the current hover, so a label hovered while its font changes stays
    // underlined.
    m_font = GTFont {};
    m_font.face = face;
    m_font.height = 20;
    m_font.weight = 400;
    m_font.underline = m_hover;
    Invalidate();
}

void GTLinkLabel::PaintSelf(GTPainter& painter) {
    painter.SetFont(m_font);
    GTRect full = GTRect::FromSize(0, 0, Width(), Height());
    for (Link& link : m_links) {
        if (link.text.empty()) continue;
        GTRect measured = full;
        // The first call, with GT_DT_CALCRECT, only measures the text into measured; the second
        // call draws it.
        painter.DrawText(link.text, measured, GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS | GT_DT_CALCRECT);
        // Centres the text vertically: in a 30-pixel-high widget a 16-pixel-high text moves down
        // by (30 − 16) / 2 = 7.
        GTRect rect = measured.Offset(0, (Height() - measured.Height()) / 2);
        painter.SetTextColor(m_hover ? link.hoverColor : link.normalColor);
        painter.DrawText(link.text, rect, GT_LABEL_FORMAT);
        // Hover, cursor and click tests all read this rectangle, so it stays as last painted until
        // the next repaint.
        link.hitRect = rect;
    }
    PaintDebugFrame(painter);
}

bool GTLinkLabel::OverLink(int x, int y) const {
    for (const Link& link : m_links) {
        if (link.hitRect.Contains(x, y)) return true;
    }
    return false;
}

void GTLinkLabel::SetHover(bool hover) {
    // Invalidating only on a change keeps mouse moves within or outside a link from repainting.
    if (hover == m_hover) return;
    m_hover = hover;
    m_font.underline = hover;
    Invalidate();
}

void GTLinkLabel::OnMouseMove(const GTEvent& event) { SetHover(OverLink(event.x, event.y)); }

void GTLinkLabel::OnMouseEnter(const GTEvent& event) { SetHover(OverLink(event.x, event.y)); }

void GTLinkLabel::OnMouseLeave(const GTEvent&) { SetHover(false); }

void GTLinkLabel::OnMouseUp(const GTEvent& event, bool cancelled) {
    if (cancelled) return;
    // Copies: opening a page may run the main loop, and the links may change meanwhile.
    std::vector<Link> links = m_links;
    for (const Link& link : links) {
        // Every link whose rectangle holds the point and that has a target is followed, not just
        // the first.
        if (!link.hitRect.Contains(event.x, event.y) || link.target.empty()) continue;
        if (m_follow)
            m_follow(link.target);
        else
            platform::ShellOpen(link.target);
    }
}

platform::CursorKind GTLinkLabel::GetCursorAt(int, int x, int y) {
    return OverLink(x, y) ? platform::CursorKind::Hand : platform::CursorKind::None;
}
