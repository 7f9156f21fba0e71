#pragma once

#include <string_view>

#include "gt/GTFont.h"
#include "gt/GTTypes.h"

typedef struct _cairo cairo_t;

// Text format flags. Window code writes formats as plain numbers (0x8820: single line, no prefix
// processing, end ellipsis), so every bit keeps its value.
constexpr unsigned GT_DT_LEFT = 0x0;
constexpr unsigned GT_DT_CENTER = 0x1;  // centred horizontally
constexpr unsigned GT_DT_RIGHT = 0x2;
constexpr unsigned GT_DT_VCENTER = 0x4;          // centred vertically; only together with SINGLELINE
constexpr unsigned GT_DT_BOTTOM = 0x8;           // bottom-aligned; only together with SINGLELINE
constexpr unsigned GT_DT_WORDBREAK = 0x10;       // wrap at the right edge (otherwise only at "\n")
constexpr unsigned GT_DT_SINGLELINE = 0x20;      // one line; "\r" and "\n" show as spaces
constexpr unsigned GT_DT_NOCLIP = 0x100;         // do not clip to the rectangle
constexpr unsigned GT_DT_CALCRECT = 0x400;       // measure only: adjust the rectangle, draw nothing
constexpr unsigned GT_DT_NOPREFIX = 0x800;       // "&" is an ordinary character (else "&x" → "x", "&&" → "&")
constexpr unsigned GT_DT_END_ELLIPSIS = 0x8000;  // a line that does not fit ends in "…"

// The two combinations the controls use.
constexpr unsigned GT_BUTTON_FORMAT =
    GT_DT_CENTER | GT_DT_VCENTER | GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;  // 0x8825
constexpr unsigned GT_LABEL_FORMAT =
    GT_DT_LEFT | GT_DT_VCENTER | GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;  // 0x8824

// The toolkit's text: Pango layouts in a font of the face table (GTFaceTable), placed by the
// format flags, always over a transparent background. A single line is one cell of the font high
// and its first baseline sits at the face's ascent, whatever Pango's own metrics say.
//
// Shaping is the costly part of drawing text and a window draws the same captions on every pass,
// so finished layouts are kept (by font, mode, width and text) for the process; the cache is
// dropped whole when it grows past a bound. A layout drawn again into a picture in memory is
// blended through the glyph coverage kept from before, which gives Pango's pixels for less work.
// User-interface thread only.
class GTTextEngine {
public:
    GTTextEngine() = delete;

    // Draws `text` (UTF-8) in `rect` by `format` (GT_DT_*) into `cr` in `color`, clipped to
    // `rect` unless GT_DT_NOCLIP. Returns the height of the text. With GT_DT_CALCRECT nothing is
    // drawn and `rect` becomes the text's extent: its right and bottom edges move to fit the text
    // (with GT_DT_END_ELLIPSIS a line never grows beyond the given width).
    static int DrawText(cairo_t* cr, const GTFont& font, std::string_view text, GTRect& rect, unsigned format,
                        GTColor color);
    // Draws one line of text with its top-left corner at (x, y).
    static void TextOut(cairo_t* cr, const GTFont& font, int x, int y, std::string_view text, GTColor color);
    // Width and height (one cell) of one line of text; needs no display.
    static GTSize MeasureText(const GTFont& font, std::string_view text);
};
