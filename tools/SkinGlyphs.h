#pragma once

// The default skin's glyphs: small line drawings in a box of `s` pixels at (x, y), in colour `c`,
// drawn on buttons, tabs, icons and menu entries.

#include <cairo.h>

#include <functional>

#include "tools/SkinPalette.h"

namespace skin_drawing {

using Glyph = std::function<void(cairo_t*, double, double, double, Rgb)>;

// Strokes the current path in `c`, `width` pixels wide.
void Stroke(cairo_t* cr, Rgb c, double width, double alpha = 1.0);

void GlyphClose(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphMinimise(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphMaximise(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphRestore(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphRefresh(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphCamera(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphFolder(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphCoin(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphBubble(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphPencil(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphHeadset(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphNews(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphBroom(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphPlay(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphSwap(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphMegaphone(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphChevron(cairo_t* cr, double x, double y, double s, Rgb c);
void GlyphCheck(cairo_t* cr, double x, double y, double s, Rgb c);

}  // namespace skin_drawing
