/*
 * Draws each glyph straight onto the caller's Cairo context as paths sized from the box size s,
 * mostly as fractions of it. Outlines are finished with Stroke, and solid parts with Set and
 * cairo_fill. Where an edge must cover whole pixels, coordinates are rounded and moved half a
 * pixel onto pixel centres, or the part is drawn as a whole-pixel bar through FillRect or HLine.
 * Line caps and joins that a glyph sets are not saved or restored, so they stay on the context for
 * later drawing.
 */
#include "tools/SkinGlyphs.h"

#include <cmath>

#include "tools/SkinDrawing.h"

namespace skin_drawing {

// Sets the colour and width, then strokes. cairo_stroke consumes the current path, so the next
// part of a glyph starts from an empty path.
void Stroke(cairo_t* cr, Rgb c, double width, double alpha) {
    Set(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void GlyphClose(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A margin of 30 % on each side: for s 20 at the origin the cross spans 6 to 14 on both axes.
    double m = s * 0.3;
    cairo_move_to(cr, x + m, y + m);
    cairo_line_to(cr, x + s - m, y + s - m);
    // A move_to starts a second sub-path, so both diagonals go out in one stroke without a line
    // joining them.
    cairo_move_to(cr, x + s - m, y + m);
    cairo_line_to(cr, x + m, y + s - m);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, c, 1.6);
}

void GlyphMinimise(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A whole-pixel rectangle keeps the 2-pixel bar sharp: for s 20 at the origin it sits at (6,
    // 12) and is 9 wide.
    FillRect(cr, std::round(x + s * 0.28), std::round(y + s * 0.62), std::round(s * 0.44), 2, c);
}

void GlyphMaximise(cairo_t* cr, double x, double y, double s, Rgb c) {
    // Rounded, then offset half a pixel so the 1-pixel outline falls on pixel centres: for s 20 at
    // the origin, a and b are 6.5 and w is 9.
    double a = std::round(x + s * 0.28) + 0.5, b = std::round(y + s * 0.28) + 0.5, w = std::round(s * 0.44);
    cairo_rectangle(cr, a, b, w, w);
    Stroke(cr, c, 1);
    // HLine takes whole-pixel coordinates, so the half pixel is taken back off x: for s 20 at the
    // origin it runs from 6 to 15 at y 7.
    HLine(cr, a - 0.5, a - 0.5 + w, b + 0.5, c);
}

void GlyphRestore(cairo_t* cr, double x, double y, double s, Rgb c) {
    // For s 20 at the origin, w is 7, a is 5.5 and b is 7.5. The window behind is the same size, 3
    // pixels right of and 3 pixels above the front one.
    double w = std::round(s * 0.36);
    double a = std::round(x + s * 0.24) + 0.5, b = std::round(y + s * 0.36) + 0.5;
    cairo_rectangle(cr, a, b, w, w);
    Stroke(cr, c, 1);
    // The window behind: only its top and right edges show.
    cairo_move_to(cr, a + 3, b);
    cairo_line_to(cr, a + 3, b - 3);
    cairo_line_to(cr, a + 3 + w, b - 3);
    cairo_line_to(cr, a + 3 + w, b - 3 + w);
    // Ends on the front window's right edge, 3 pixels above its bottom corner.
    cairo_line_to(cr, a + w, b - 3 + w);
    Stroke(cr, c, 1);
}

void GlyphRefresh(cairo_t* cr, double x, double y, double s, Rgb c) {
    double cx = x + s / 2, cy = y + s / 2, r = s * 0.3;
    // The arc runs clockwise on screen from −0.35π to 1.45π, leaving a gap of 0.2π at the upper
    // right for the arrowhead.
    cairo_arc(cr, cx, cy, r, -M_PI * 0.35, M_PI * 1.45);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, c, 1.6);
    // (ax, ay) is the arc's start point, computed from the same angle, so the filled head sits on
    // the open end.
    double ax = cx + r * std::cos(-M_PI * 0.35), ay = cy + r * std::sin(-M_PI * 0.35);
    cairo_move_to(cr, ax + 3.2, ay - 0.6);
    cairo_line_to(cr, ax - 0.4, ay - 3.4);
    cairo_line_to(cr, ax - 0.2, ay + 1.8);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
}

void GlyphCamera(cairo_t* cr, double x, double y, double s, Rgb c) {
    // The body outline is offset half a pixel toward pixel centres.
    RoundRect(cr, x + s * 0.16 + 0.5, y + s * 0.3 + 0.5, s * 0.68, s * 0.46, 2);
    Stroke(cr, c, 1.3);
    // The lug is a filled bar from 0.2 s to 0.32 s, so it overlaps the body's top edge at 0.3 s.
    cairo_rectangle(cr, x + s * 0.36, y + s * 0.2, s * 0.24, s * 0.12);
    Set(cr, c);
    cairo_fill(cr);
    cairo_arc(cr, x + s * 0.5, y + s * 0.53, s * 0.13, 0, 2 * M_PI);
    Stroke(cr, c, 1.3);
}

void GlyphFolder(cairo_t* cr, double x, double y, double s, Rgb c) {
    // One closed outline: the left side goes up, the tab runs across, then steps down between 0.4
    // s and 0.48 s, and the right side and bottom close it.
    cairo_move_to(cr, x + s * 0.14, y + s * 0.78);
    cairo_line_to(cr, x + s * 0.14, y + s * 0.24);
    cairo_line_to(cr, x + s * 0.4, y + s * 0.24);
    cairo_line_to(cr, x + s * 0.48, y + s * 0.34);
    cairo_line_to(cr, x + s * 0.86, y + s * 0.34);
    cairo_line_to(cr, x + s * 0.86, y + s * 0.78);
    cairo_close_path(cr);
    Stroke(cr, c, 1.3);
}

void GlyphCoin(cairo_t* cr, double x, double y, double s, Rgb c) {
    cairo_arc(cr, x + s / 2, y + s / 2, s * 0.38, 0, 2 * M_PI);
    Stroke(cr, c, 1.4);
    // A yuan sign.
    double cx = x + s / 2, t = y + s * 0.3;
    // Two diagonals meet at (cx, t + 0.16 s), a stem runs from there down to 0.72 s, and two
    // crossbars sit 0.1 s apart. All are separate sub-paths drawn in one 1.2-pixel stroke.
    cairo_move_to(cr, cx - s * 0.14, t);
    cairo_line_to(cr, cx, t + s * 0.16);
    cairo_line_to(cr, cx + s * 0.14, t);
    cairo_move_to(cr, cx, t + s * 0.16);
    cairo_line_to(cr, cx, y + s * 0.72);
    cairo_move_to(cr, cx - s * 0.13, t + s * 0.2);
    cairo_line_to(cr, cx + s * 0.13, t + s * 0.2);
    cairo_move_to(cr, cx - s * 0.13, t + s * 0.3);
    cairo_line_to(cr, cx + s * 0.13, t + s * 0.3);
    Stroke(cr, c, 1.2);
}

void GlyphBubble(cairo_t* cr, double x, double y, double s, Rgb c) {
    RoundRect(cr, x + s * 0.12 + 0.5, y + s * 0.18 + 0.5, s * 0.76, s * 0.5, 3);
    Stroke(cr, c, 1.3);
    // The tail is an open V hanging from the bubble's bottom edge at 0.68 s.
    cairo_move_to(cr, x + s * 0.3, y + s * 0.68);
    cairo_line_to(cr, x + s * 0.26, y + s * 0.88);
    cairo_line_to(cr, x + s * 0.48, y + s * 0.68);
    Stroke(cr, c, 1.3);
    // Each dot is filled inside the loop. cairo_fill clears the path, so the next cairo_arc has no
    // current point and draws no connecting line to the previous dot.
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, x + s * (0.34 + 0.16 * i), y + s * 0.43, s * 0.05, 0, 2 * M_PI);
        Set(cr, c);
        cairo_fill(cr);
    }
}

void GlyphPencil(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A closed pencil outline running from the tip at the lower left along the shaft to the end at
    // the upper right.
    cairo_move_to(cr, x + s * 0.2, y + s * 0.8);
    cairo_line_to(cr, x + s * 0.24, y + s * 0.62);
    cairo_line_to(cr, x + s * 0.66, y + s * 0.2);
    cairo_line_to(cr, x + s * 0.8, y + s * 0.34);
    cairo_line_to(cr, x + s * 0.38, y + s * 0.76);
    cairo_close_path(cr);
    Stroke(cr, c, 1.3);
    // An underline right of the tip, on a row rounded to a whole pixel.
    HLine(cr, x + s * 0.45, x + s * 0.85, std::round(y + s * 0.8), c);
}

void GlyphHeadset(cairo_t* cr, double x, double y, double s, Rgb c) {
    // Angles π to 2π pass through 3π/2, which is the top on a y-down surface, so this is the upper
    // half circle, drawn as the headband.
    cairo_arc(cr, x + s / 2, y + s * 0.55, s * 0.32, M_PI, 2 * M_PI);
    Stroke(cr, c, 1.3);
    RoundRect(cr, x + s * 0.14, y + s * 0.5, s * 0.16, s * 0.28, 2);
    RoundRect(cr, x + s * 0.7, y + s * 0.5, s * 0.16, s * 0.28, 2);
    Set(cr, c);
    cairo_fill(cr);
}

void GlyphNews(cairo_t* cr, double x, double y, double s, Rgb c) {
    RoundRect(cr, x + s * 0.16 + 0.5, y + s * 0.16 + 0.5, s * 0.68, s * 0.68, 1.5);
    Stroke(cr, c, 1.2);
    // Three text lines at 0.34, 0.49 and 0.64 of s, each on a row rounded to a whole pixel.
    for (int i = 0; i < 3; ++i) HLine(cr, x + s * 0.3, x + s * 0.7, std::round(y + s * (0.34 + 0.15 * i)), c);
}

void GlyphBroom(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A bin with a lid.
    HLine(cr, x + s * 0.2, x + s * 0.8, std::round(y + s * 0.26), c);
    // The lid's handle is a 2-pixel bar above the lid line, rounded to whole pixels.
    FillRect(cr, std::round(x + s * 0.42), std::round(y + s * 0.16), std::round(s * 0.16), 2, c);
    // The bin's body narrows toward the bottom and is left open, so no top edge is drawn over the
    // lid.
    cairo_move_to(cr, x + s * 0.27, y + s * 0.34);
    cairo_line_to(cr, x + s * 0.32, y + s * 0.84);
    cairo_line_to(cr, x + s * 0.68, y + s * 0.84);
    cairo_line_to(cr, x + s * 0.73, y + s * 0.34);
    Stroke(cr, c, 1.3);
}

void GlyphPlay(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A ring of radius 0.4 s around a filled triangle that points right, with its tip at 0.68 s.
    cairo_arc(cr, x + s / 2, y + s / 2, s * 0.4, 0, 2 * M_PI);
    Stroke(cr, c, 1.3);
    cairo_move_to(cr, x + s * 0.42, y + s * 0.32);
    cairo_line_to(cr, x + s * 0.68, y + s * 0.5);
    cairo_line_to(cr, x + s * 0.42, y + s * 0.68);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
}

void GlyphSwap(cairo_t* cr, double x, double y, double s, Rgb c) {
    // Two arrows in one stroke: one points right at 0.36 s and one points left at 0.66 s. Each
    // head is a single barb drawn to its line's end.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + s * 0.18, y + s * 0.36);
    cairo_line_to(cr, x + s * 0.8, y + s * 0.36);
    cairo_move_to(cr, x + s * 0.6, y + s * 0.16);
    cairo_line_to(cr, x + s * 0.8, y + s * 0.36);
    cairo_move_to(cr, x + s * 0.82, y + s * 0.66);
    cairo_line_to(cr, x + s * 0.2, y + s * 0.66);
    cairo_move_to(cr, x + s * 0.4, y + s * 0.86);
    cairo_line_to(cr, x + s * 0.2, y + s * 0.66);
    Stroke(cr, c, 1.6);
}

void GlyphMegaphone(cairo_t* cr, double x, double y, double s, Rgb c) {
    // The filled body: a mouthpiece from 0.14 s to 0.36 s widening to the bell at 0.74 s.
    cairo_move_to(cr, x + s * 0.14, y + s * 0.38);
    cairo_line_to(cr, x + s * 0.36, y + s * 0.38);
    cairo_line_to(cr, x + s * 0.74, y + s * 0.14);
    cairo_line_to(cr, x + s * 0.74, y + s * 0.86);
    cairo_line_to(cr, x + s * 0.36, y + s * 0.62);
    cairo_line_to(cr, x + s * 0.14, y + s * 0.62);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
    // An arc of ±60° centred at 0.76 s, right of the bell, drawn as a sound wave.
    cairo_arc(cr, x + s * 0.76, y + s * 0.5, s * 0.18, -M_PI / 3, M_PI / 3);
    Stroke(cr, c, 1.2);
}

void GlyphChevron(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A downward V, 0.5 s wide and 0.24 s deep.
    cairo_move_to(cr, x + s * 0.25, y + s * 0.4);
    cairo_line_to(cr, x + s * 0.5, y + s * 0.64);
    cairo_line_to(cr, x + s * 0.75, y + s * 0.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, c, 1.5);
}

void GlyphCheck(cairo_t* cr, double x, double y, double s, Rgb c) {
    // A short stroke down to 0.43 s, then a long one up to the right. Round caps and joins at 2
    // pixels keep the corner smooth.
    cairo_move_to(cr, x + s * 0.24, y + s * 0.52);
    cairo_line_to(cr, x + s * 0.43, y + s * 0.7);
    cairo_line_to(cr, x + s * 0.76, y + s * 0.32);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Stroke(cr, c, 2.0);
}

}  // namespace skin_drawing
