#include "gt/GTRichText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "gt/GTFontPool.h"
#include "gt/GTPainter.h"
#include "gt/GTTextEngine.h"
#include "platform/HexText.h"

namespace {

// The longest piece of text measured at once. A line holds far less than this; a piece that
// long which still fits (characters without width) is placed and the rest follows on the same
// line.
constexpr std::size_t MAX_PIECE_BYTES = 2048;
// Line heights are held within 0 to this.
constexpr int MAX_LINE_HEIGHT = 4096;

// Bytes of the UTF-8 character starting at `at`: its lead byte's length when the continuation
// bytes follow, else 1 (a stray byte counts as one character and is never split further).
std::size_t CharLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// Text as one line: only <br/> breaks a line, so a line or paragraph separator in the text
// (CR, LF, U+2028, U+2029) and a tab show as one space. With `plusSpace`, every "+ " becomes two
// spaces.
std::string OneLine(std::string_view text, bool plusSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (plusSpace && c == '+' && i + 1 < text.size() && text[i + 1] == ' ') {
            out.append("  ");
            ++i;
        } else if (c == '\r' || c == '\n' || c == '\t') {
            out.push_back(' ');
        } else if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029") {
            out.push_back(' ');
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// "RRGGBB" and anything after it; nothing unless the first six characters are hexadecimal digits.
std::optional<GTColor> ParseColor(const std::string& value) {
    if (value.size() < 6) return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = platform::HexDigitValue(value[2 * i]), low = platform::HexDigitValue(value[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return GTRgb(channels[0], channels[1], channels[2]);
}

// A decimal number as atol reads it (leading white space, a sign, digits up to the first other
// character; 0 without digits), held within [low, high].
long ParseDecimal(const std::string& value, long low, long high) {
    const long long parsed = std::strtoll(value.c_str(), nullptr, 10);
    return static_cast<long>(std::clamp<long long>(parsed, low, high));
}

}  // namespace

// Walks the markup once and places its text and links.
class GTRichText::Composer {
public:
    explicit Composer(GTRichText& owner)
        : m_owner(owner),
          m_width(std::max(owner.Width(), 0)),
          m_height(std::max(owner.Height(), 0)),
          m_margin(std::clamp(owner.m_textStyle.leftMargin, 0, m_width)),
          m_limit(m_width - m_margin),
          m_lineHeight(std::clamp(owner.m_textStyle.lineHeight, 0, MAX_LINE_HEIGHT)),
          m_stopped(m_height == 0) {}

    void Walk(const GTRichTextNode& element, std::uint32_t style, GTColor color) {
        for (const GTRichTextNode& node : element.children) {
            if (m_stopped) return;
            if (node.isText) {
                PlaceText(OneLine(node.text, true), style, color);
                continue;
            }
            std::uint32_t inner = style;
            GTColor innerColor = color;
            if (node.name == "b") {
                inner |= GTFontPool::BOLD;
            } else if (node.name == "i") {
                inner |= GTFontPool::ITALIC;
            } else if (node.name == "u") {
                inner |= GTFontPool::UNDERLINE;
            } else if (node.name == "br") {
                NewLine();
            } else if (node.name == "s") {
                const std::string* width = node.Attribute("width");
                // A space never goes back, and never beyond the widget's width.
                if (width && !width->empty()) Advance(ParseDecimal(*width, 0, m_width));
            } else if (node.name == "c") {
                const std::string* value = node.Attribute("color");
                if (value) innerColor = ParseColor(*value).value_or(color);
            } else if (node.name == "a") {
                PlaceLink(node, style);
                continue;
            }
            Walk(node, inner, innerColor);
        }
    }

private:
    bool AtLineStart() const { return m_x <= m_lineStart; }

    // Moves the pen right, never beyond the widget's right edge (nothing shows there, and a
    // text or link placed there moves to the next line all the same).
    void Advance(long long dx) { m_x = static_cast<int>(std::clamp<long long>(m_x + dx, 0, m_width)); }

    void NewLine() {
        m_x = m_lineStart = m_margin;
        m_y += m_lineHeight;
        ++m_lines;
        // Lines below the widget cannot be seen or clicked.
        if (m_lines > MAX_LINES || m_y >= m_height) m_stopped = true;
    }

    static int Measure(const GTFont& font, std::string_view text) {
        return text.empty() ? 0 : GTTextEngine::MeasureText(font, text).width;
    }

    struct Fitted {
        std::size_t length { 0 };  // bytes
        bool piece { false };      // the longest piece measured at once fitted whole
    };

    // The longest start of `text`, in whole characters, no wider than `room`.
    Fitted Fit(const GTFont& font, std::string_view text, int room) {
        if (room < 0) return {};
        // Character ends within the longest piece measured at once.
        m_ends.clear();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t next = at + CharLength(text, at);
            if (next > MAX_PIECE_BYTES && !m_ends.empty()) break;
            m_ends.push_back(next);
            at = next;
        }
        auto fits = [&](std::size_t count) { return Measure(font, text.substr(0, m_ends[count - 1])) <= room; };
        // Widths grow with the count: gallop to a count that does not fit, then halve the gap.
        const std::size_t total = m_ends.size();
        std::size_t good = 0, probe = std::min<std::size_t>(8, total), bad = 0;
        for (;;) {
            if (!fits(probe)) {
                bad = probe;
                break;
            }
            good = probe;
            if (probe == total) return { m_ends[total - 1], true };
            probe = std::min(probe * 2, total);
        }
        while (bad - good > 1) {
            const std::size_t middle = good + (bad - good) / 2;
            (fits(middle) ? good : bad) = middle;
        }
        return { good == 0 ? 0 : m_ends[good - 1], false };
    }

    void PlaceText(const std::string& all, std::uint32_t style, GTColor color) {
        const GTFont& font = GTFontPool::Instance().Lookup(style);
        std::string_view rest = all;
        while (!rest.empty() && !m_stopped) {
            Fitted fitted = Fit(font, rest, m_limit - m_x);
            if (fitted.length == 0 && AtLineStart()) {
                // A character wider than the whole line: alone on its line, cut at the edge.
                fitted.length = CharLength(rest, 0);
            }
            const std::string_view piece = rest.substr(0, fitted.length);
            const int width = Measure(font, piece);
            if (!piece.empty()) m_owner.m_runs.push_back(Run { std::string(piece), style, color, m_x, m_y });
            rest.remove_prefix(fitted.length);
            if (rest.empty()) {
                Advance(static_cast<long long>(width) + m_owner.m_textStyle.spacing);
            } else if (fitted.piece) {
                // Characters without width filled a whole piece: the text goes on on this line.
                Advance(width);
            } else {
                NewLine();
            }
        }
    }

    void PlaceLink(const GTRichTextNode& element, std::uint32_t style) {
        Link link;
        if (!element.children.empty() && element.children.front().isText)
            link.text = OneLine(element.children.front().text, false);
        if (const std::string* href = element.Attribute("href")) link.target = *href;
        if (const std::string* id = element.Attribute("id")) link.id = ParseDecimal(*id, INT32_MIN, INT32_MAX);
        link.style = style;
        const LinkStyle& links = m_owner.m_linkStyle;
        const GTFont& font = links.linkFont ? *links.linkFont : GTFontPool::Instance().Lookup(style);
        const GTSize size = GTTextEngine::MeasureText(font, link.text);
        // A link too wide for any line starts a line of its own and is cut at the edge.
        if (m_x + static_cast<long long>(size.width) > m_limit && !AtLineStart()) {
            NewLine();
            if (m_stopped) return;
        }
        link.rect = GTRect::FromSize(m_x, m_y, size.width, size.height);
        m_owner.m_links.push_back(std::move(link));
        Advance(static_cast<long long>(size.width) + m_owner.m_textStyle.spacing);
    }

    GTRichText& m_owner;
    const int m_width;
    const int m_height;
    const int m_margin;
    const int m_limit;
    const int m_lineHeight;
    int m_x { 0 };
    int m_y { 0 };
    int m_lineStart { 0 };
    int m_lines { 1 };
    bool m_stopped;
    std::vector<std::size_t> m_ends;
};

GTRichText::GTRichText() { m_markup.name = "richtext"; }

bool GTRichText::SetText(const std::string& text) {
    GTRichTextNode parsed;
    if (!GTRichTextMarkup::Parse(text, parsed)) return false;
    m_markup = std::move(parsed);
    Restart();
    return true;
}

void GTRichText::SetBaseStyle(std::uint16_t style) {
    m_baseStyle = style;
    Restart();
}

void GTRichText::SetTextStyle(const TextStyle& style) {
    m_textStyle = style;
    Restart();
}

void GTRichText::SetLinkStyle(const LinkStyle& style) {
    m_linkStyle = style;
    Restart();
}

void GTRichText::SetTextColor(GTColor color) {
    m_textColor = color;
    Restart();
}

void GTRichText::Restart() {
    m_laidOut = false;
    m_links.clear();
    m_runs.clear();
    m_hover = m_pressed = NO_LINK;
    Invalidate();
}

void GTRichText::LayOut() {
    m_links.clear();
    m_runs.clear();
    Composer(*this).Walk(m_markup, m_baseStyle, m_textColor);
    m_laidOut = true;
    m_laidOutSize = GTSize { Width(), Height() };
    const int count = static_cast<int>(m_links.size());
    if (m_hover >= count) m_hover = NO_LINK;
    if (m_pressed >= count) m_pressed = NO_LINK;
}

void GTRichText::Layout() {
    // A new size places the text anew at once, so the mouse meets the links where they are drawn.
    if (m_laidOut && m_laidOutSize != GTSize { Width(), Height() }) LayOut();
    GTWidget::Layout();
}

// ---- painting ----

void GTRichText::PaintSelf(GTPainter& painter) {
    if (!m_laidOut) LayOut();
    GTFontPool& fonts = GTFontPool::Instance();
    for (const Run& run : m_runs) {
        painter.SetFont(fonts.Lookup(run.style));
        painter.SetTextColor(run.color);
        painter.TextOut(run.x, run.y, run.text);
    }
    const bool enabled = IsWidgetEnabled();
    for (int i = 0; i < static_cast<int>(m_links.size()); ++i) {
        const Link& link = m_links[i];
        const bool hover = enabled && i == m_hover;
        GTColor color = enabled ? m_linkStyle.linkColor : m_linkStyle.disabledColor;
        if (hover)
            color = i == m_pressed ? m_linkStyle.pressedColor.value_or(m_linkStyle.hoverColor) : m_linkStyle.hoverColor;
        const GTFont* font = &fonts.Lookup(link.style);
        if (m_linkStyle.linkFont) font = &*m_linkStyle.linkFont;
        if (hover && m_linkStyle.hoverFont) font = &*m_linkStyle.hoverFont;
        painter.SetFont(*font);
        painter.SetTextColor(color);
        painter.TextOut(link.rect.left, link.rect.top, link.text);
    }
    PaintDebugFrame(painter);
}

// ---- mouse ----

int GTRichText::LinkAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(m_links.size()); ++i) {
        if (m_links[i].rect.Contains(x, y)) return i;
    }
    return NO_LINK;
}

void GTRichText::InvalidateLink(int link) {
    if (link == NO_LINK) return;
    const GTRect& r = m_links[link].rect;
    InvalidateArea(r.left, r.top, r.Width(), r.Height());
}

void GTRichText::SetHover(int link) {
    if (link == m_hover) return;
    InvalidateLink(m_hover);
    m_hover = link;
    InvalidateLink(m_hover);
}

void GTRichText::OnMouseMove(const GTEvent& event) {
    // Empty space keeps the highlight: it goes only with another link or the widget.
    const int link = LinkAt(event.x, event.y);
    if (link != NO_LINK) SetHover(link);
}

void GTRichText::OnMouseDrag(const GTEvent& event) {
    // While a button is held the mouse still picks the link the release may click: moving onto
    // another link, or out of the widget, means the pressed one is no longer meant.
    if (!GTRect::FromSize(0, 0, Width(), Height()).Contains(event.x, event.y)) {
        SetHover(NO_LINK);
        return;
    }
    OnMouseMove(event);
}

void GTRichText::OnMouseLeave(const GTEvent&) { SetHover(NO_LINK); }

bool GTRichText::OnMouseDown(const GTEvent&) {
    if (m_hover != NO_LINK) {
        m_pressed = m_hover;
        InvalidateLink(m_pressed);
    }
    return true;
}

void GTRichText::OnMouseUp(const GTEvent&, bool cancelled) {
    const int pressed = m_pressed;
    m_pressed = NO_LINK;
    if (pressed == NO_LINK) return;
    InvalidateLink(pressed);
    if (cancelled || pressed != m_hover) return;
    // Copies: a handler may give the widget a new text, which drops the links.
    const std::string text = m_links[pressed].text, target = m_links[pressed].target;
    LinkClicked.emit(this, text, target);
}

platform::CursorKind GTRichText::GetCursorAt(int, int x, int y) {
    return m_hover != NO_LINK && m_links[m_hover].rect.Contains(x, y) ? platform::CursorKind::Hand
                                                                      : platform::CursorKind::None;
}
