#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gt/GTFont.h"
#include "gt/GTRichTextMarkup.h"
#include "gt/GTTypes.h"
#include "gt/GTWidget.h"

// A short formatted text with clickable links, written in a small XML markup (GTRichTextMarkup.h):
//
//   <b>, <i>, <u>          bold, italic, underline for the children
//   <c color="RRGGBB">     text colour for the children (six hexadecimal digits; more are ignored)
//   <s width="N"/>         a horizontal space of N pixels
//   <br/>                  a line break: back to the left margin, one line height down
//   <a href="T" id="N">X</a>  a link with text X (its first child), target T and number N
//
// Other elements change nothing; their children are laid out as usual. In text, every "+ "
// (plus, space) shows as two spaces. Element names are compared without regard to case.
//
// Layout: a pen starts at (0, 0) and moves right; text that does not fit before the right edge
// (the width less the left margin) is cut, one whole UTF-8 character at a time, and the rest
// continues at the left margin of the next line. A link that does not fit starts on the next
// line. The spacing is added after every text and link. A character (or link) wider than a
// whole line takes a line of its own and is cut at the right edge. A space is held within 0 and
// the widget's width. The layout is made by the first paint and kept until the text, a style or
// the size changes.
//
// Mouse: the link under the mouse is the hover link, drawn in the hover colour with the hand
// cursor over it; it stays the hover link until the mouse reaches another link or leaves the
// widget. A press takes the hover link; the release emits LinkClicked when that link is still
// the hover link.
class GTRichText : public GTWidget {
public:
    struct TextStyle {
        int leftMargin { 0 };
        int spacing { 0 };  // added after each text and link
        int lineHeight { 18 };
    };
    struct LinkStyle {
        GTColor linkColor { GTRgb(0x3F, 0x48, 0xCC) };
        GTColor hoverColor { GTRgb(0x3F, 0x48, 0xCC) };
        // The hover link while it is pressed; the hover colour when unset.
        std::optional<GTColor> pressedColor;
        GTColor disabledColor { GTRgb(0xCC, 0xCC, 0xCC) };
        // Without a link font a link is drawn in the font of its place in the text; without a
        // hover font the hover link keeps its font.
        std::optional<GTFont> linkFont;
        std::optional<GTFont> hoverFont;
    };
    struct Link {
        std::string text;
        std::string target;
        std::int32_t id { 0 };
        GTRect rect;  // widget coordinates
        std::uint32_t style { 0 };
    };
    // A piece of text as laid out: drawn with its top-left corner at (x, y).
    struct Run {
        std::string text;
        std::uint32_t style { 0 };
        GTColor color { 0 };
        int x { 0 };
        int y { 0 };
    };
    static constexpr int NO_LINK = -1;
    // Lines laid out at most, however tall the widget is; lines below its bottom are never laid
    // out (they cannot be seen or clicked).
    static constexpr int MAX_LINES = 512;

    GTRichText();

    // A link was clicked: the widget, the link's text and its target.
    sigc::signal<void(GTWidget*, const std::string&, const std::string&)> LinkClicked;

    // Replaces the content. False, with the old content kept, when the markup is not well-formed.
    bool SetText(const std::string& text);
    // The style key (GTFontPool.h) of text outside any element.
    void SetBaseStyle(std::uint16_t style);
    std::uint16_t BaseStyle() const { return m_baseStyle; }
    void SetTextStyle(const TextStyle& style);
    const TextStyle& GetTextStyle() const { return m_textStyle; }
    void SetLinkStyle(const LinkStyle& style);
    const LinkStyle& GetLinkStyle() const { return m_linkStyle; }
    // The colour of text outside any "c" element.
    void SetTextColor(GTColor color);
    GTColor TextColor() const { return m_textColor; }

    // The layout (empty before the first paint).
    bool IsLaidOut() const { return m_laidOut; }
    const std::vector<Link>& Links() const { return m_links; }
    const std::vector<Run>& Runs() const { return m_runs; }
    // Indexes into Links(), or NO_LINK.
    int HoverLink() const { return m_hover; }
    int PressedLink() const { return m_pressed; }

    // Overridden from GTWidget:
    bool OnMouseDown(const GTEvent& event) override;
    void OnMouseDrag(const GTEvent& event) override;
    void OnMouseUp(const GTEvent& event, bool cancelled) override;
    void OnMouseMove(const GTEvent& event) override;
    void OnMouseLeave(const GTEvent& event) override;
    void Layout() override;
    void PaintSelf(GTPainter& painter) override;
    platform::CursorKind GetCursorAt(int type, int x, int y) override;

private:
    class Composer;

    void LayOut();
    // Forgets the layout and repaints.
    void Restart();
    int LinkAt(int x, int y) const;
    void SetHover(int link);
    void InvalidateLink(int link);

    GTRichTextNode m_markup;
    std::uint16_t m_baseStyle { 0 };
    TextStyle m_textStyle;
    LinkStyle m_linkStyle;
    GTColor m_textColor { GTRgb(0, 0, 0) };
    bool m_laidOut { false };
    GTSize m_laidOutSize;
    std::vector<Link> m_links;
    std::vector<Run> m_runs;
    int m_hover { NO_LINK };
    int m_pressed { NO_LINK };
};
