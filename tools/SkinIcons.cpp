#include "tools/SkinIcons.h"

#include <algorithm>
#include <cmath>

#include "tools/SkinDrawing.h"

namespace skin_drawing {

void DrawAppIcon(cairo_t* cr, double s) {
    RoundRect(cr, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.2);
    cairo_pattern_t* felt = cairo_pattern_create_radial(s / 2, s * 0.4, s * 0.05, s / 2, s / 2, s * 0.62);
    cairo_pattern_add_color_stop_rgb(felt, 0, 0x1C / 255.0, 0x45 / 255.0, 0x34 / 255.0);
    cairo_pattern_add_color_stop_rgb(felt, 1, FELT_DEEP.r, FELT_DEEP.g, FELT_DEEP.b);
    cairo_set_source(cr, felt);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(felt);
    Set(cr, GOLD);
    cairo_set_line_width(cr, std::max(1.0, s * 0.035));
    cairo_stroke(cr);
    Spade(cr, s / 2, s * 0.2, s * 0.6, GOLD_HOT);
}

void DrawTaskIcon(cairo_t* cr, double s, const Glyph& glyph) {
    cairo_arc(cr, s / 2, s / 2, s * 0.46, 0, 2 * M_PI);
    Set(cr, Hex(0x1C1D20));
    cairo_fill_preserve(cr);
    Set(cr, GOLD);
    cairo_set_line_width(cr, std::max(1.0, s * 0.05));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, s * 0.2, s * 0.2);
    cairo_scale(cr, s * 0.6 / 16.0, s * 0.6 / 16.0);
    glyph(cr, 0, 0, 16, GOLD_HOT);
    cairo_restore(cr);
}

// One step of the browser views' loading spinner, `size` pixels square: a charcoal chip with a
// ring of `dots` gold dots; the dot at `step` is brightest and the ones behind it fade. The chip
// sits on white, the colour of a page while it loads, so the picture is opaque and looks the same
// whatever colour the picture's window clears to.
void DrawSpinner(cairo_t* cr, int size, int step, int dots) {
    FillRect(cr, 0, 0, size, size, Hex(0xFFFFFF));
    RoundRect(cr, 0, 0, size, size, size * 0.22);
    VerticalGradient(cr, 0, size, CHROME_TOP, CHROME_BOTTOM);
    cairo_fill_preserve(cr);
    Set(cr, GOLD_DIM);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double centre = size / 2.0, ring = size * 0.3, dot = size * 0.065;
    for (int i = 0; i < dots; ++i) {
        const int behind = (step - i + dots) % dots;
        const double angle = 2 * M_PI * i / dots - M_PI / 2;
        cairo_arc(cr, centre + ring * std::cos(angle), centre + ring * std::sin(angle), dot * (behind == 0 ? 1.3 : 1.0),
                  0, 2 * M_PI);
        Set(cr, behind == 0 ? GOLD_HOT : GOLD, std::max(0.18, 1.0 - behind * 0.16));
        cairo_fill(cr);
    }
}

}  // namespace skin_drawing
