/*
 * Tests GTRichText by placing it at (10, 10) in a 300 × 200 test window, giving it markup through
 * SetText, painting the window into an image surface and then checking the laid-out Runs and
 * Links, the painted pixels and the widget's answers to synthetic mouse events. Each test first
 * sets geometry and style, then text, then paints, and only then reads positions, which are
 * widget-relative and moved into window coordinates by InWindow. Expected widths come from the
 * same font pool lookup the helpers use, so the checks follow whatever fonts are installed. The
 * later tests feed refused, boundary and absurd markup and check that refusal leaves the old
 * content in place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gt/GTFontPool.h"
#include "gt/GTRichText.h"
#include "gt/GTRichTextMarkup.h"
#include "gt/GTTextEngine.h"
#include "tests/gt/WidgetTestSupport.h"

using gttest::ImageWindowSurface;
using gttest::Painted;
using gttest::TestWindow;

namespace {

// The base text colour in the colour tests, so a colour attribute that is not taken leaves its run
// white.
constexpr GTColor WHITE = GTRgb(255, 255, 255);
// A character that fills its whole cell, so its colour shows unblended.
constexpr const char* BLOCK = "█";

// Looks up the font for the style bits (0 is plain) and measures the text with it, the same
// measure the layout's widths are compared against.
int TextWidth(const std::string& text, std::uint32_t style = 0) {
    return GTTextEngine::MeasureText(GTFontPool::Instance().Lookup(style), text).width;
}

// The texts the layout placed, in order.
std::vector<std::string> RunTexts(const GTRichText& rich) {
    // Collects only the run texts, so whole layouts can be compared as one vector.
    std::vector<std::string> texts;
    for (const GTRichText::Run& run : rich.Runs()) texts.push_back(run.text);
    return texts;
}

// Equal to the input text only when wrapping has kept every byte, in order, with the spaces still
// inside the runs.
std::string Joined(const GTRichText& rich) {
    std::string all;
    for (const GTRichText::Run& run : rich.Runs()) all += run.text;
    return all;
}

// A rich text at (10, 10) in a window without a desktop, painted into a picture.
class RichTextTest : public ::testing::Test {
protected:
    // The widget's origin in the window: run and link coordinates are relative to it, and InWindow
    // adds these offsets.
    static constexpr int LEFT = 10;
    static constexpr int TOP = 10;

    // Sets the geometry before the widget joins the window root; tests call it before SetText, and
    // the height defaults to 100.
    void Place(int width, int height = 100) {
        rich.SetGeometry(GTRect::FromSize(LEFT, TOP, width, height));
        window.Root().AddChild(&rich);
    }
    // Repaints the whole window into the surface; the tests read Runs and Links after this call.
    void Paint() { window.PaintInto(surface); }
    // Where a widget rectangle lies in the window.
    static GTRect InWindow(const GTRect& r) { return r.Offset(LEFT, TOP); }
    // Whether any pixel of the window area has exactly this colour.
    bool Shows(const GTRect& area, GTColor color) {
        // Scans the rectangle as half-open: FromSize(10, 10, 5, 12) checks x 10 to 14 and y 10 to
        // 21, comparing against the colour as the surface stores it.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (surface.At(x, y) == Painted(color)) return true;
        return false;
    }
    // A point inside a link, in window coordinates.
    GTPoint Over(int link) {
        // at() fails the test on a bad index instead of reading past the vector; the centre of a
        // link at left 10 with width 20 is x 20.
        GTRect r = InWindow(rich.Links().at(link).rect);
        return GTPoint { r.left + r.Width() / 2, r.top + r.Height() / 2 };
    }

    // Window and surface have the same size, so each window pixel has exactly one surface pixel.
    TestWindow window { 300, 200 };
    ImageWindowSurface surface { 300, 200 };
    GTRichText rich;
};

}  // namespace

TEST_F(RichTextTest, LineBreakReturnsToTheLeftMarginOneLineDown) {
    // With TextStyle { margin, spacing, line height }, this gives a 4-pixel margin and 20-pixel
    // lines.
    Place(200);
    rich.SetTextStyle(GTRichText::TextStyle { 4, 0, 20 });
    // Both spellings of the break element must work, so the element name is matched without regard
    // to case.
    ASSERT_TRUE(rich.SetText("a<br/>b<BR/>c"));
    Paint();
    ASSERT_EQ(rich.Runs().size(), 3u);
    // The first line starts at the widget's edge; every line after a break at the margin.
    EXPECT_EQ(rich.Runs()[0].x, 0);
    EXPECT_EQ(rich.Runs()[0].y, 0);
    EXPECT_EQ(rich.Runs()[1].x, 4);
    // Each break moves down by the line height: 0, 20, 40.
    EXPECT_EQ(rich.Runs()[1].y, 20);
    EXPECT_EQ(rich.Runs()[2].x, 4);
    EXPECT_EQ(rich.Runs()[2].y, 40);
}

TEST_F(RichTextTest, TextWrapsWhereTheRestNoLongerFits) {
    const std::string text = "The quick brown fox jumps over the lazy dog and runs on and on";
    const int margin = 6;
    Place(120);
    // Margin 6, no spacing, 18-pixel lines.
    rich.SetTextStyle(GTRichText::TextStyle { margin, 0, 18 });
    ASSERT_TRUE(rich.SetText(text));
    Paint();
    const auto& runs = rich.Runs();
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(Joined(rich), text);
    // The margin holds on the right as well: a 120-wide widget with margin 6 leaves lines up to x
    // 114.
    const int limit = 120 - margin;
    // The byte offset just past run i in the original text.
    std::size_t used = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].text);
        EXPECT_EQ(runs[i].x, i == 0 ? 0 : margin);
        // Exactly one run per line here, since the text has no elements.
        EXPECT_EQ(runs[i].y, static_cast<int>(i) * 18);
        EXPECT_LE(runs[i].x + TextWidth(runs[i].text), limit);
        used += runs[i].text.size();
        // Each line takes as much as fits: one character more would not.
        if (i + 1 < runs.size()) {
            // The run plus the next byte: for a first run "The quick brown " (16 bytes) this is
            // "The quick brown f"; the text is ASCII, so one byte is one character.
            const std::string longer = text.substr(used - runs[i].text.size(), runs[i].text.size() + 1);
            EXPECT_GT(runs[i].x + TextWidth(longer), limit);
        }
    }
}

TEST_F(RichTextTest, WrappingNeverCutsAUtf8Character) {
    // Two-, three- and four-byte characters mixed with ASCII.
    std::string text;
    // Each piece is 3 + 3 + 2 + 4 + 2 = 14 bytes, 84 in all, mixing every UTF-8 length.
    for (int i = 0; i < 6; ++i) text += "中文é𝄞ab";
    // Several widths so that the breaks fall at different places in the multibyte characters.
    for (int width : { 20, 37, 50, 83 }) {
        SCOPED_TRACE(width);
        GTRichText narrow;
        // A 2000-pixel height keeps every line visible, so no text is dropped before the Joined
        // check.
        narrow.SetGeometry(GTRect::FromSize(0, 0, width, 2000));
        window.Root().AddChild(&narrow);
        ASSERT_TRUE(narrow.SetText(text));
        Paint();
        ASSERT_GT(narrow.Runs().size(), 1u);
        EXPECT_EQ(Joined(narrow), text);
        // Every run starts on a character: never on a continuation byte.
        for (const GTRichText::Run& run : narrow.Runs()) {
            ASSERT_FALSE(run.text.empty());
            // Continuation bytes have the top bits 10; a run beginning with one would mean a
            // character was split.
            EXPECT_NE(static_cast<unsigned char>(run.text[0]) & 0xC0, 0x80) << run.text;
        }
    }
}

TEST_F(RichTextTest, LinksArePlacedInTheTextAndOneThatDoesNotFitStartsTheNextLine) {
    const int spacing = 3;
    const std::string lead = "xxxxxx";
    // The width holds the lead and only half of "two", plus 40 for the first link, its spacing and
    // the 10-pixel space; "two" therefore cannot finish the first line.
    const int width = TextWidth(lead) + TextWidth("two") / 2 + 40;
    Place(width);
    // No margin, spacing 3 after each link, 18-pixel lines.
    rich.SetTextStyle(GTRichText::TextStyle { 0, spacing, 18 });
    ASSERT_TRUE(rich.SetText("<a href=\"http://one.invalid/\" id=\"7\">one</a><s width=\"10\"/>" + lead +
                             "<a href=\"http://two.invalid/\">two</a>"));
    Paint();
    ASSERT_EQ(rich.Links().size(), 2u);
    const GTRichText::Link& one = rich.Links()[0];
    const GTRichText::Link& two = rich.Links()[1];
    EXPECT_EQ(one.text, "one");
    EXPECT_EQ(one.target, "http://one.invalid/");
    // The id attribute is read as a number; the second link, which has none, gets 0.
    EXPECT_EQ(one.id, 7);
    // A link's rectangle is its text's measured box at the widget's origin, in the plain style.
    EXPECT_EQ(one.rect, GTRect::FromSize(0, 0, TextWidth("one"),
                                         GTTextEngine::MeasureText(GTFontPool::Instance().Lookup(0), "one").height));
    // After the link its spacing, then the space, then the text.
    ASSERT_EQ(rich.Runs().size(), 1u);
    // If "one" is 20 wide, the lead starts at 20 + 3 + 10 = 33.
    EXPECT_EQ(rich.Runs()[0].x, one.rect.right + spacing + 10);
    // "two" would cross the right edge after the text: it starts the next line.
    EXPECT_EQ(two.text, "two");
    EXPECT_EQ(two.target, "http://two.invalid/");
    EXPECT_EQ(two.id, 0);
    // The wrapped link starts the second line at margin 0 and y 18.
    EXPECT_EQ(two.rect.left, 0);
    EXPECT_EQ(two.rect.top, 18);
    EXPECT_EQ(two.rect.Width(), TextWidth("two"));
}

TEST_F(RichTextTest, PlusSpaceShowsAsTwoSpaces) {
    Place(200);
    // Only a plus followed by a space becomes two spaces: "2+ +3" keeps the plus before the 3.
    ASSERT_TRUE(rich.SetText("1+ 1<b>2+ +3</b>"));
    Paint();
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "1  1", "2  +3" }));
    // The run inside the bold element carries the BOLD bit in its style.
    EXPECT_EQ(rich.Runs()[1].style, GTFontPool::BOLD);
}

TEST_F(RichTextTest, OnlyLineBreakElementsBreakLines) {
    Place(200);
    // Line and paragraph separators and tabs in the text show as spaces on the same line.
    ASSERT_TRUE(rich.SetText("a\nb\r\nc\u2028d\u2029e\tf"));
    Paint();
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "a b  c d e f" }));
    EXPECT_EQ(rich.Runs()[0].y, 0);
}

TEST_F(RichTextTest, StylesApplyToTheChildrenOnly) {
    Place(280);
    // The base style is ORed into every run, so U appears in each expected style.
    rich.SetBaseStyle(GTFontPool::UNDERLINE);
    // Upper-case B is bold too, the unknown x keeps its parent's style, and u adds a bit already
    // set.
    ASSERT_TRUE(rich.SetText("a<B>b<i>c</i><x>d</x></B><u>e</u>f"));
    Paint();
    const std::uint32_t U = GTFontPool::UNDERLINE, B = GTFontPool::BOLD, I = GTFontPool::ITALIC;
    std::vector<std::uint32_t> styles;
    for (const GTRichText::Run& run : rich.Runs()) styles.push_back(run.style);
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "a", "b", "c", "d", "e", "f" }));
    // A new run starts at each element boundary even when the style is unchanged, which is why d
    // and f stand alone.
    EXPECT_EQ(styles, (std::vector<std::uint32_t> { U, U | B, U | B | I, U | B, U, U }));
}

TEST_F(RichTextTest, ColourElementColoursItsTextAndTheOldColourReturnsAfterIt) {
    Place(280);
    rich.SetTextColor(WHITE);
    struct Case {
        const char* color;
        GTColor shown;
    };
    const Case cases[] = {
        { "FF0000", GTRgb(255, 0, 0) },
        { "00ff80", GTRgb(0, 255, 0x80) },
        { "CCCCCCCC", GTRgb(0xCC, 0xCC, 0xCC) },  // digits after the sixth are ignored
        { "12345", WHITE },                       // too short: the colour does not change
        { "GG0000", WHITE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // Five blocks: before the outer colour, inside it, inside the nested blue, back in the
        // outer and after it.
        ASSERT_TRUE(rich.SetText(std::string(BLOCK) + "<c color=\"" + c.color + "\">" + BLOCK + "<c color=\"0000FF\">" +
                                 BLOCK + "</c>" + BLOCK + "</c>" + BLOCK));
        Paint();
        ASSERT_EQ(rich.Runs().size(), 5u);
        // Closing an element restores the colour of its parent, not the base: the fourth block
        // returns to the outer colour.
        const GTColor expected[] = { WHITE, c.shown, GTRgb(0, 0, 255), c.shown, WHITE };
        for (int i = 0; i < 5; ++i) {
            const GTRichText::Run& run = rich.Runs()[i];
            EXPECT_EQ(run.color, expected[i]) << i;
            // Checks a strip the block's width and 12 rows high from the run's top, in window
            // coordinates.
            EXPECT_TRUE(Shows(InWindow(GTRect::FromSize(run.x, run.y, TextWidth(BLOCK), 12)), expected[i])) << i;
        }
    }
}

TEST_F(RichTextTest, LinkColoursFollowHoverPressAndTheEnabledFlag) {
    Place(280);
    GTRichText::LinkStyle style;
    style.linkColor = GTRgb(0, 0, 200);
    style.hoverColor = GTRgb(0, 200, 0);
    style.pressedColor = GTRgb(200, 0, 0);
    style.disabledColor = GTRgb(90, 90, 90);
    rich.SetLinkStyle(style);
    // Two links of two blocks each, 20 pixels apart, so each has solid pixels of its own colour.
    ASSERT_TRUE(rich.SetText(std::string("<a href=\"1\">") + BLOCK + BLOCK + "</a><s width=\"20\"/><a href=\"2\">" +
                             BLOCK + BLOCK + "</a>"));
    Paint();
    ASSERT_EQ(rich.Links().size(), 2u);
    const GTRect first = InWindow(rich.Links()[0].rect), second = InWindow(rich.Links()[1].rect);
    EXPECT_TRUE(Shows(first, style.linkColor));
    EXPECT_TRUE(Shows(second, style.linkColor));

    // Only the link under the pointer takes the hover colour; the other keeps the link colour.
    window.Move(Over(0).x, Over(0).y);
    Paint();
    EXPECT_TRUE(Shows(first, style.hoverColor));
    EXPECT_TRUE(Shows(second, style.linkColor));

    window.Press(Over(0).x, Over(0).y);
    Paint();
    // pressedColor is read through *, as set above.
    EXPECT_TRUE(Shows(first, *style.pressedColor));
    window.Release(Over(0).x, Over(0).y);
    Paint();
    // Releasing over the same link returns it to hover, not to the plain link colour.
    EXPECT_TRUE(Shows(first, style.hoverColor));

    rich.SetWidgetEnabled(false);
    // The repaint is requested explicitly after the flag changes; the disabled colour then wins
    // over hover for both links.
    rich.Invalidate();
    Paint();
    EXPECT_TRUE(Shows(first, style.disabledColor));
    EXPECT_TRUE(Shows(second, style.disabledColor));
}

TEST_F(RichTextTest, HoverStaysUntilAnotherLinkOrLeavingAndShowsTheHandOverTheLink) {
    Place(280);
    ASSERT_TRUE(rich.SetText("<a href=\"1\">first</a><s width=\"30\"/><a href=\"2\">second</a>"));
    Paint();
    ASSERT_EQ(rich.Links().size(), 2u);
    // No link is hovered before the pointer has moved.
    EXPECT_EQ(rich.HoverLink(), GTRichText::NO_LINK);

    window.Move(Over(0).x, Over(0).y);
    EXPECT_EQ(rich.HoverLink(), 0);
    EXPECT_EQ(window.CurrentCursor(), platform::CursorKind::Hand);
    // The space between the links: the first stays highlighted, without the hand.
    const GTRect first = InWindow(rich.Links()[0].rect);
    // 15 pixels past the first link lies inside the 30-pixel space between the two links.
    window.Move(first.right + 15, first.top + 2);
    EXPECT_EQ(rich.HoverLink(), 0);
    EXPECT_NE(window.CurrentCursor(), platform::CursorKind::Hand);

    window.Move(Over(1).x, Over(1).y);
    EXPECT_EQ(rich.HoverLink(), 1);
    EXPECT_EQ(window.CurrentCursor(), platform::CursorKind::Hand);
    // Cleared so only the redraws caused by leaving are looked at.
    window.redraws.clear();
    // Out of the widget (onto the bare window): the highlight goes, and its area is repainted.
    window.Move(295, 195);
    EXPECT_EQ(rich.HoverLink(), GTRichText::NO_LINK);
    EXPECT_NE(window.CurrentCursor(), platform::CursorKind::Hand);
    window.Deliver();
    ASSERT_FALSE(window.redraws.empty());
    // The last redraw covers the whole of the second link: its intersection with the link's
    // rectangle is that rectangle.
    EXPECT_EQ(window.redraws.back().Intersect(InWindow(rich.Links()[1].rect)), InWindow(rich.Links()[1].rect));

    window.Move(Over(0).x, Over(0).y);
    // Leaving the window clears the hover even with the pointer last over a link.
    window.OnMouseLeave();
    EXPECT_EQ(rich.HoverLink(), GTRichText::NO_LINK);
}

TEST_F(RichTextTest, ClickOnALinkReportsItsTextAndTarget) {
    Place(280);
    ASSERT_TRUE(
        rich.SetText("see <a href=\"http://news.invalid/a?b=1&amp;c=2\" id=\"3\">the news</a> and "
                     "<a href=\"http://forum.invalid/\">the forum</a>"));
    struct Click {
        GTWidget* widget;
        std::string text;
        std::string target;
    };
    std::vector<Click> clicks;
    // The signal passes the widget, the link text and the decoded target.
    rich.LinkClicked.connect([&](GTWidget* w, const std::string& text, const std::string& target) {
        clicks.push_back({ w, text, target });
    });
    Paint();
    ASSERT_EQ(rich.Links().size(), 2u);

    // MoveAndClick presses at the first point and releases at the second; here both are the link's
    // centre.
    window.mouse.MoveAndClick(Over(0).x, Over(0).y, Over(0).x, Over(0).y);
    window.mouse.MoveAndClick(Over(1).x, Over(1).y, Over(1).x, Over(1).y);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].widget, &rich);
    EXPECT_EQ(clicks[0].text, "the news");
    EXPECT_EQ(clicks[0].target, "http://news.invalid/a?b=1&c=2");
    EXPECT_EQ(clicks[1].text, "the forum");
    EXPECT_EQ(clicks[1].target, "http://forum.invalid/");
    // A completed click leaves no link pressed.
    EXPECT_EQ(rich.PressedLink(), GTRichText::NO_LINK);
}

TEST_F(RichTextTest, ReleaseClicksOnlyTheLinkThatWasPressed) {
    Place(280);
    ASSERT_TRUE(rich.SetText("<a href=\"1\">first</a><s width=\"30\"/><a href=\"2\">second</a>"));
    int clicks = 0;
    rich.LinkClicked.connect([&](GTWidget*, const std::string&, const std::string&) { ++clicks; });
    Paint();
    ASSERT_EQ(rich.Links().size(), 2u);

    // Pressed on one link, released on the other.
    window.mouse.MoveAndClick(Over(0).x, Over(0).y, Over(1).x, Over(1).y);
    EXPECT_EQ(clicks, 0);
    // Pressed on a link, dragged out of the widget and released there.
    window.mouse.MoveAndClick(Over(0).x, Over(0).y, 295, 195);
    EXPECT_EQ(clicks, 0);
    // A press that another grab ends.
    window.Move(Over(1).x, Over(1).y);
    window.Press(Over(1).x, Over(1).y);
    // Losing the mouse capture cancels the press without reporting it.
    window.OnCaptureLost();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(rich.PressedLink(), GTRichText::NO_LINK);

    // After the cancelled presses, an ordinary click still works and counts once.
    window.mouse.MoveAndClick(Over(1).x, Over(1).y, Over(1).x, Over(1).y);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RichTextTest, HandlerMayReplaceTheTextWhileTheClickIsReported) {
    Place(280);
    ASSERT_TRUE(rich.SetText("<a href=\"next\">go</a>"));
    std::string target;
    rich.LinkClicked.connect([&](GTWidget*, const std::string&, const std::string& t) {
        target = t;
        // The text changes from inside the signal, while the widget is still handling the release.
        EXPECT_TRUE(rich.SetText("done"));
    });
    Paint();
    window.mouse.MoveAndClick(Over(0).x, Over(0).y, Over(0).x, Over(0).y);
    EXPECT_EQ(target, "next");
    // SetText drops the old links at once, before any paint.
    EXPECT_TRUE(rich.Links().empty());
    Paint();
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "done" }));
}

TEST_F(RichTextTest, MalformedMarkupIsRefusedAndTheOldContentStays) {
    Place(280);
    rich.SetTextColor(WHITE);
    ASSERT_TRUE(rich.SetText("old <a href=\"x\">link</a>"));
    Paint();
    const std::vector<std::string> runs = RunTexts(rich);
    // The bounding area of every pixel other than opaque black, that is, what the old content
    // painted.
    const GTRect shown = surface.Where([](std::uint32_t p) { return p != 0xFF000000u; });
    ASSERT_FALSE(shown.IsEmpty());
    const char* malformed[] = {
        "<b>unclosed",
        "<b>crossed<i></b></i>",
        "</b>",
        "<a href=\"x>quote left open</a>",
        "<b x=\"1\" x=\"2\">twice</b>",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(rich.SetText(text));
        Paint();
        EXPECT_EQ(RunTexts(rich), runs);
        ASSERT_EQ(rich.Links().size(), 1u);
        // A refused text must paint exactly the same area as before.
        EXPECT_EQ(surface.Where([](std::uint32_t p) { return p != 0xFF000000u; }), shown);
    }
}

TEST_F(RichTextTest, ANewSizeLaysTheTextOutAgain) {
    const std::string text = "one two three four five six seven";
    // Ten pixels spare: the plain text fits on line one, so the link has to start line two at y
    // 18.
    Place(TextWidth(text) + 10);
    ASSERT_TRUE(rich.SetText(text + "<a href=\"t\">link</a>"));
    Paint();
    ASSERT_EQ(rich.Runs().size(), 1u);
    ASSERT_EQ(rich.Links().size(), 1u);
    EXPECT_EQ(rich.Links()[0].rect.top, 18);
    // Widened to 280 so that the link fits behind the text on the first line.
    rich.SetGeometry(GTRect::FromSize(LEFT, TOP, 280, 100));
    // At once, not only at the next paint: the mouse meets the link where it will be drawn.
    EXPECT_EQ(rich.Links()[0].rect.top, 0);
    EXPECT_EQ(rich.Runs().size(), 1u);
}

// ---- markup from outside: refused when malformed, held within bounds otherwise ----

TEST_F(RichTextTest, MarkupThatIsNotWellFormedOrOutOfBoundsIsRefused) {
    Place(280);
    ASSERT_TRUE(rich.SetText("kept"));
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string all;
        for (std::size_t i = 0; i < times; ++i) all += piece;
        return all;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // "&#0000000065;" names a valid character but has too many digits; "too many tags inside a
    // comment" counts each < in the comment along with the comment's own opening, one over
    // MAX_TAGS.
    const Case cases[] = {
        { "bare ampersand", "a & b" },
        { "reference without its semicolon", "&amp" },
        { "empty character reference", "&#;" },
        { "reference to NUL", "&#0;" },
        { "reference to a surrogate", "&#xD800;" },
        { "reference beyond Unicode", "&#x110000;" },
        { "reference with too many digits", "&#0000000065;" },
        { "stray continuation byte", "bad \x80 byte" },
        { "lead byte without its continuation", "bad \xC3 byte" },
        { "lead byte that would swallow a tag", "<b>\xF0</b>" },
        { "overlong form", "\xC0\xAF" },
        { "encoded surrogate", "\xED\xA0\x80" },
        { "NUL byte", std::string("nul\0byte", 8) },
        { "text after the closed wrapper", "a</richtext>junk" },
        { "second root", "a</richtext><richtext>b" },
        { "element after the closed wrapper", "a</richtext><x/>" },
        { "comment left open", "<!-- open" },
        { "nested too deep",
          repeat("<b>", GTRichTextMarkup::MAX_DEPTH + 1) + "x" + repeat("</b>", GTRichTextMarkup::MAX_DEPTH + 1) },
        { "too long", std::string(GTRichTextMarkup::MAX_BYTES + 1, 'a') },
        { "too many tags", repeat("<br/>", GTRichTextMarkup::MAX_TAGS + 1) },
        { "too many tags inside a comment", "<!--" + repeat("<", GTRichTextMarkup::MAX_TAGS) + "-->" },
        { "very deep nesting", repeat("<i>", 5000) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rich.SetText(c.text));
        Paint();
        // After every refusal the earlier text is still the one laid out.
        EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "kept" }));
    }
}

TEST_F(RichTextTest, MarkupAtTheBoundsIsTaken) {
    Place(280);
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string all;
        for (std::size_t i = 0; i < times; ++i) all += piece;
        return all;
    };
    // Exactly MAX_DEPTH levels are taken, where one more is refused.
    const int depth = GTRichTextMarkup::MAX_DEPTH;
    ASSERT_TRUE(rich.SetText(repeat("<i>", depth) + "deep" + repeat("</i>", depth)));
    Paint();
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "deep" }));
    EXPECT_TRUE(rich.SetText(std::string(GTRichTextMarkup::MAX_BYTES, 'a')));
    EXPECT_TRUE(rich.SetText(repeat("<br/>", GTRichTextMarkup::MAX_TAGS)));
    // References, comments and character data that are well-formed.
    ASSERT_TRUE(rich.SetText("&lt;&gt;&quot;&apos;&amp;&#65;&#x42;&#x4e2d;<!-- & < --><![CDATA[&<]]>"));
    Paint();
    // The comment adds nothing and the CDATA content is kept as written, so it yields "&<".
    EXPECT_EQ(Joined(rich), "<>\"'&AB中&<");
}

TEST_F(RichTextTest, AbsurdAttributeValuesAreHeldWithinBounds) {
    const int width = 200;
    Place(width);
    rich.SetTextColor(WHITE);
    struct Case {
        const char* markup;
        GTPoint textAt;  // where the text "x" is placed
        GTColor color;
    };
    // textAt is in widget coordinates; with 18-pixel lines, y 18 means the text starts the second
    // line.
    const Case cases[] = {
        // A space of any width ends at the right edge; the text then starts the next line.
        { "<s width=\"1000000\"/>x", { 0, 18 }, WHITE },
        { "<s width=\"99999999999999999999999\"/>x", { 0, 18 }, WHITE },
        { "<s width=\"200\"/>x", { 0, 18 }, WHITE },
        // A space never goes back.
        { "x", { 0, 0 }, WHITE },
        { "<s width=\"-50\"/>x", { 0, 0 }, WHITE },
        { "<s width=\"-99999999999999999999\"/>x", { 0, 0 }, WHITE },
        { "<s width=\"abc\"/>x", { 0, 0 }, WHITE },
        { "<s width=\"\"/>x", { 0, 0 }, WHITE },
        { "<s width=\" 12px\"/>x", { 12, 0 }, WHITE },
        { "<c color=\"zzzzzz\">x</c>", { 0, 0 }, WHITE },
        { "<c color=\"\">x</c>", { 0, 0 }, WHITE },
        { "<c color=\"#FF0000\">x</c>", { 0, 0 }, WHITE },
        { "<c color=\"00FF00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\">x</c>", { 0, 0 }, GTRgb(0, 255, 0) },
        { "<unknown width=\"9\" color=\"FF0000\">x</unknown>", { 0, 0 }, WHITE },
        { "<!DOCTYPE x><?pi stuff?>x", { 0, 0 }, WHITE },
    };
    // Each case must give a single run "x", whatever the space or colour did.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ASSERT_TRUE(rich.SetText(c.markup));
        Paint();
        ASSERT_EQ(rich.Runs().size(), 1u);
        EXPECT_EQ(rich.Runs()[0].text, "x");
        EXPECT_EQ((GTPoint { rich.Runs()[0].x, rich.Runs()[0].y }), c.textAt);
        EXPECT_EQ(rich.Runs()[0].color, c.color);
    }

    struct LinkCase {
        const char* markup;
        std::int32_t id;
        const char* text;
        const char* target;
    };
    // Huge ids are clamped to the int32 range, digits stop at the first non-digit, a missing href
    // gives an empty target and a newline in the link text becomes a space.
    const LinkCase links[] = {
        { "<a href=\"t\" id=\"99999999999999999999\">x</a>", INT32_MAX, "x", "t" },
        { "<a href=\"t\" id=\"-99999999999\">x</a>", INT32_MIN, "x", "t" },
        { "<a href=\"t\" id=\"12abc\">x</a>", 12, "x", "t" },
        { "<a>x</a>", 0, "x", "" },
        // The link's text is its first child's: an element there leaves the text empty.
        { "<a href=\"t\"><b>x</b></a>", 0, "", "t" },
        { "<a href=\"t\">line\nbreak</a>", 0, "line break", "t" },
    };
    for (const LinkCase& c : links) {
        SCOPED_TRACE(c.markup);
        ASSERT_TRUE(rich.SetText(c.markup));
        Paint();
        ASSERT_EQ(rich.Links().size(), 1u);
        EXPECT_EQ(rich.Links()[0].id, c.id);
        EXPECT_EQ(rich.Links()[0].text, c.text);
        EXPECT_EQ(rich.Links()[0].target, c.target);
        // The link rectangle's width follows the reported text, including the empty one.
        EXPECT_EQ(rich.Links()[0].rect.Width(), TextWidth(c.text));
    }
}

TEST_F(RichTextTest, ACharacterWiderThanTheLineTakesALineOfItsOwn) {
    // Narrower than one character: each is placed alone at the left margin, cut at the edge, and
    // the text goes on.
    Place(TextWidth("中") - 3, 200);
    ASSERT_TRUE(rich.SetText("中文字<a href=\"t\">link</a>x"));
    Paint();
    // The link is not a run; after it, x gets its own line.
    EXPECT_EQ(RunTexts(rich), (std::vector<std::string> { "中", "文", "字", "x" }));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rich.Runs()[i].y, 18 * i);
    ASSERT_EQ(rich.Links().size(), 1u);
    EXPECT_EQ(rich.Links()[0].rect.left, 0);
    // Each character took one 18-pixel line, so the link starts at 3 × 18 = 54 and x at 72.
    EXPECT_EQ(rich.Links()[0].rect.top, 54);
    EXPECT_EQ(rich.Runs()[3].y, 72);
}

TEST_F(RichTextTest, OnlyLinesThatCanBeSeenAreLaidOut) {
    std::string text;
    // 3000 words followed by a link, far more lines than any case allows.
    for (int i = 0; i < 3000; ++i) text += "word ";
    text += "<a href=\"t\">last</a>";
    struct Case {
        int height;
        std::size_t lines;
    };
    const Case cases[] = {
        { 100, 6 },  // lines start at 0, 18, ..., 90
        { 0, 0 },
        { 1000000, GTRichText::MAX_LINES },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GTRichText tall;
        // Only 60 pixels wide, so each line holds few words and the lines run out long before the
        // text does.
        tall.SetGeometry(GTRect::FromSize(0, 0, 60, c.height));
        window.Root().AddChild(&tall);
        ASSERT_TRUE(tall.SetText(text));
        Paint();
        std::vector<int> tops;
        for (const GTRichText::Run& run : tall.Runs()) {
            // Runs come in line order, so counting changes of y counts the lines.
            if (tops.empty() || tops.back() != run.y) tops.push_back(run.y);
        }
        EXPECT_EQ(tops.size(), c.lines);
        // The link sits after all the words, below the last line laid out, so no link is placed.
        EXPECT_TRUE(tall.Links().empty());
    }
}
