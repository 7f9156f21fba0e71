#pragma once

// The default skin's icons and the frames of its loading animation; skingen writes them as
// files beside the sheets.

#include <cairo.h>

#include "tools/SkinGlyphs.h"

namespace skin_drawing {

// The program's icon, `s` pixels square.
void DrawAppIcon(cairo_t* cr, double s);
// A task's icon, `s` pixels square: `glyph` in a gold ring.
void DrawTaskIcon(cairo_t* cr, double s, const Glyph& glyph);
// One step of the loading spinner (see SkinIcons.cpp).
void DrawSpinner(cairo_t* cr, int size, int step, int dots);

}  // namespace skin_drawing
