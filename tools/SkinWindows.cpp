#include "tools/SkinWindows.h"

#include <algorithm>
#include <cmath>

#include "tools/SkinDrawing.h"
#include "tools/SkinGlyphs.h"

namespace skin_drawing {

namespace {

// Colours beyond the shared palette (tools/SkinPalette.h).

// Text.
constexpr Rgb TEXT_DISABLED = Hex(0x4C4C4F);
constexpr Rgb IVORY = Hex(0xEFE6D2);
constexpr Rgb IVORY_DIM = Hex(0x9A9384);
// Close button.
constexpr Rgb DANGER = Hex(0xB5342C);

// Shapes beyond the shared ones (tools/SkinDrawing.h).

// Rounded at the top only.
void TabShape(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x, y + h);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
}

void FillGradientRect(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    VerticalGradient(cr, y, y + h, top, bottom);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Width of a text in a font.
double TextWidth(cairo_t* cr, const std::string& text, Font font) {
    PangoLayout* layout = MakeLayout(cr, text, font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

// The felt of window bodies: a flat colour, since the middle of a nine-grid is stretched.
void Felt(cairo_t* cr, double x, double y, double w, double h) { FillRect(cr, x, y, w, h, FELT); }

// A heart of height `size` with its top notch at (cx, top).
void Heart(cairo_t* cr, double cx, double top, double size, Rgb c) {
    const double w = size * 0.56;
    cairo_move_to(cr, cx, top + size * 0.24);
    cairo_curve_to(cr, cx + w * 0.1, top - size * 0.08, cx + w, top - size * 0.02, cx + w * 0.96, top + size * 0.34);
    cairo_curve_to(cr, cx + w * 0.92, top + size * 0.6, cx + w * 0.3, top + size * 0.78, cx, top + size);
    cairo_curve_to(cr, cx - w * 0.3, top + size * 0.78, cx - w * 0.92, top + size * 0.6, cx - w * 0.96,
                   top + size * 0.34);
    cairo_curve_to(cr, cx - w, top - size * 0.02, cx - w * 0.1, top - size * 0.08, cx, top + size * 0.24);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
}

// A diamond of height `size` with its top point at (cx, top).
void Diamond(cairo_t* cr, double cx, double top, double size, Rgb c) {
    const double w = size * 0.38;
    cairo_move_to(cr, cx, top);
    cairo_curve_to(cr, cx + w * 0.35, top + size * 0.3, cx + w * 0.7, top + size * 0.42, cx + w, top + size / 2);
    cairo_curve_to(cr, cx + w * 0.7, top + size * 0.58, cx + w * 0.35, top + size * 0.7, cx, top + size);
    cairo_curve_to(cr, cx - w * 0.35, top + size * 0.7, cx - w * 0.7, top + size * 0.58, cx - w, top + size / 2);
    cairo_curve_to(cr, cx - w * 0.7, top + size * 0.42, cx - w * 0.35, top + size * 0.3, cx, top);
    cairo_close_path(cr);
    Set(cr, c);
    cairo_fill(cr);
}

// An ivory playing card of w × h with its bottom centre at the origin, tilted by `degrees`
// about a point `pivot` pixels below it: the rank in the top-left corner, the suit in the middle.
void FannedCard(cairo_t* cr, double w, double h, double pivot, double degrees, const char* rank, int suit) {
    constexpr Rgb RED = Hex(0xB23A2E);
    cairo_save(cr);
    cairo_translate(cr, 0, pivot);
    cairo_rotate(cr, degrees * M_PI / 180.0);
    cairo_translate(cr, -w / 2, -pivot - h);
    // A soft shadow on the felt, then the card.
    RoundRect(cr, 1.5, 2.5, w, h, 4);
    Set(cr, Hex(0x000000), 0.35);
    cairo_fill(cr);
    RoundRect(cr, 0, 0, w, h, 4);
    cairo_pattern_t* card = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(card, 0, CARD_TOP.r, CARD_TOP.g, CARD_TOP.b);
    cairo_pattern_add_color_stop_rgb(card, 1, CARD_BOTTOM.r, CARD_BOTTOM.g, CARD_BOTTOM.b);
    cairo_set_source(cr, card);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(card);
    cairo_set_line_width(cr, 1);
    Set(cr, CARD_EDGE);
    cairo_stroke(cr);
    const Rgb ink = suit == 0 ? Hex(0x26231F) : RED;
    Text(cr, rank, Font { SERIF, 11, 700 }, ink, 3, 2, 12, 13, Centre);
    const double size = h * 0.42;
    if (suit == 0) {
        Spade(cr, w / 2, (h - size) / 2 + 2, size, ink);
    } else if (suit == 1) {
        Heart(cr, w / 2, (h - size) / 2 + 2, size, ink);
    } else {
        Diamond(cr, w / 2, (h - size) / 2 + 2, size, ink);
    }
    cairo_restore(cr);
}

// Fills the current path (a gold button's outline, h pixels high) with the gold button's ground
// in state s, keeping the path for the outline's stroke.
void GoldButtonFill(cairo_t* cr, State s, int h) {
    Rgb top = s == Hot ? Hex(0xF8CF87) : s == Pushed ? Hex(0xB9853C) : s == Disabled ? Hex(0x55504A) : Hex(0xE6B168);
    Rgb bottom = s == Hot ? Hex(0xD39B4B) : s == Pushed ? Hex(0x8E5F25) : s == Disabled ? Hex(0x3A3733) : Hex(0xB47A34);
    VerticalGradient(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
}

// A dashed gold arrow along a curve, head at the end.
void CurvedArrow(cairo_t* cr, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                 double y1) {
    double dashes[] = { 6, 4 };
    cairo_save(cr);
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, c1x, c1y, c2x, c2y, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Stroke(cr, GOLD_HOT, 2.5);
    cairo_restore(cr);
    double angle = std::atan2(y1 - c2y, x1 - c2x);
    cairo_move_to(cr, x1 + 6 * std::cos(angle), y1 + 6 * std::sin(angle));
    cairo_line_to(cr, x1 + 9 * std::cos(angle + 2.5), y1 + 9 * std::sin(angle + 2.5));
    cairo_line_to(cr, x1 + 9 * std::cos(angle - 2.5), y1 + 9 * std::sin(angle - 2.5));
    cairo_close_path(cr);
    Set(cr, GOLD_HOT);
    cairo_fill(cr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window backgrounds.

// Launcher background, 600 × 200, cut 240/100/240/50. The top bar window covers the top 72
// rows; the pages cover the body; the bottom 30 rows are the status bar.
void DrawLauncherBackground(cairo_t* cr) {
    const int w = 600, h = 200;
    cairo_save(cr);
    RoundRect(cr, 0, 0, w, h, 3);
    cairo_clip(cr);
    FillGradientRect(cr, 0, 0, w, 72, CHROME_TOP, CHROME_BOTTOM);
    HLine(cr, 0, w, 71, GOLD_DIM, 0.8);
    Felt(cr, 0, 72, w, 98);
    FillGradientRect(cr, 0, 170, w, 30, Hex(0x202124), Hex(0x151618));
    HLine(cr, 0, w, 170, GOLD_DIM, 0.9);
    HLine(cr, 0, w, 171, Hex(0x000000), 0.35);
    // A quiet maker's mark in the bottom-left corner.
    Spade(cr, 17, 178, 12, GOLD_DIM);
    Text(cr, "Talvane", Font { SERIF, 12, 700 }, GOLD_DIM, 28, 172, 100, 26, Left);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    Set(cr, EDGE);
    cairo_stroke(cr);
}

// Top bar, 600 × 71, cut 240/0/240/0. Shown at 70 % opacity over the launcher.
void DrawTopBar(cairo_t* cr) {
    const int w = 600, h = 71;
    FillGradientRect(cr, 0, 0, w, h, Hex(0x303135), Hex(0x1A1B1E));
    HLine(cr, 0, w, 0, HIGHLIGHT, 0.7);
    HLine(cr, 0, w, h - 2, Hex(0x000000), 0.4);
    HLine(cr, 0, w, h - 1, GOLD_DIM);
}

// Game window and pop-up background, 600 × 200, cut 240/100/240/50 (game) or 240/50/240/50
// (pop-ups): title bar 0–35, felt body, bottom bar from row 150.
void DrawMainFrame(cairo_t* cr) {
    const int w = 600, h = 200;
    cairo_save(cr);
    RoundRect(cr, 0, 0, w, h, 3);
    cairo_clip(cr);
    FillGradientRect(cr, 0, 0, w, 34, CHROME_TOP, CHROME_BOTTOM);
    HLine(cr, 0, w, 1, HIGHLIGHT, 0.6);
    HLine(cr, 0, w, 33, GOLD_DIM);
    HLine(cr, 0, w, 34, Hex(0x000000), 0.6);
    Felt(cr, 0, 35, w, 115);
    FillGradientRect(cr, 0, 150, w, 50, Hex(0x222326), Hex(0x161719));
    HLine(cr, 0, w, 150, GOLD_DIM);
    HLine(cr, 0, w, 151, HIGHLIGHT, 0.35);
    // The emblem before the title text (the title label starts at x 33).
    Spade(cr, 18, 9, 16, GOLD);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    Set(cr, EDGE);
    cairo_stroke(cr);
}

// Login shell, 371 × 520 with per-pixel alpha: the header above the login panel (which covers
// (3, 43)–(367, 514)) and a soft shadow around it.
void DrawLoginShell(cairo_t* cr) {
    const int w = 371, h = 520;
    // Shadow: rings of falling alpha around the panel (2, 0)–(369, 516).
    for (int i = 4; i >= 1; --i) {
        RoundRect(cr, 2 - i * 0.5, 0, 367 + i, 516 + i, 5 + i);
        Set(cr, Hex(0x000000), 0.10);
        cairo_fill(cr);
    }
    cairo_save(cr);
    RoundRect(cr, 2, 0, 367, 516, 5);
    cairo_clip(cr);
    FillGradientRect(cr, 0, 0, w, 43, Hex(0x303135), CHROME_BOTTOM);
    HLine(cr, 0, w, 1, HIGHLIGHT, 0.6);
    HLine(cr, 0, w, 41, GOLD_DIM);
    HLine(cr, 0, w, 42, Hex(0x000000), 0.6);
    Felt(cr, 0, 43, w, h - 43);
    Spade(cr, 24, 11, 20, GOLD);
    Text(cr, "Talvane", Font { SERIF, 19, 700 }, GOLD, 40, 3, 120, 36, Left);
    Text(cr, "微端登录", Font { SANS, 13, 400 }, TEXT, 128, 5, 80, 36, Left);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    RoundRect(cr, 2.5, 0.5, 366, 515, 5);
    Set(cr, EDGE);
    cairo_stroke(cr);
}

// Login panel, 364 × 471: a strip for the window buttons, felt with a fan of three cards above
// the login page (which covers y 151 to 451), and felt below it. The felt's glow is one circle
// about (182, 230) from radius 20 to 320, so that a login page may continue it from its own top
// edge (the simulator's does).
void DrawLoginPanel(cairo_t* cr) {
    const int w = 364, h = 471;
    FillGradientRect(cr, 0, 0, w, 40, Hex(0x26272A), Hex(0x1B1C1E));
    HLine(cr, 0, w, 39, GOLD_DIM, 0.8);
    Text(cr, "账号登录", Font { SANS, 14, 700 }, Hex(0xC9B48A), 16, 0, 120, 40, Left);
    cairo_pattern_t* felt = cairo_pattern_create_radial(w / 2.0, 230, 20, w / 2.0, 230, 320);
    cairo_pattern_add_color_stop_rgb(felt, 0, 0x16 / 255.0, 0x35 / 255.0, 0x28 / 255.0);
    cairo_pattern_add_color_stop_rgb(felt, 1, FELT_DEEP.r, FELT_DEEP.g, FELT_DEEP.b);
    cairo_set_source(cr, felt);
    cairo_rectangle(cr, 0, 40, w, h - 40);
    cairo_fill(cr);
    cairo_pattern_destroy(felt);
    // The fan, its cards' bottoms meeting below the band.
    cairo_save(cr);
    cairo_translate(cr, w / 2.0, 116);
    FannedCard(cr, 36, 50, 60, -16, "A", 1);
    FannedCard(cr, 36, 50, 60, 16, "A", 2);
    FannedCard(cr, 36, 50, 60, 0, "A", 0);
    cairo_restore(cr);
    Text(cr, "欢迎来到 Talvane 牌桌", Font { SANS, 12, 400 }, GOLD, 0, 124, w, 20, Centre);
}

// Inner frame around a pop-up's page, 12 × 12, cut 3/3/3/3.
void DrawControlFrame(cairo_t* cr) {
    FillRect(cr, 0, 0, 12, 12, EDGE);
    FillRect(cr, 1, 1, 10, 10, GOLD_DIM);
    FillRect(cr, 2, 2, 8, 8, Hex(0x1E1F22));
    FillRect(cr, 3, 3, 6, 6, FELT);
}

// ---------------------------------------------------------------------------------------------
// Buttons.

// Window buttons (close, maximise, minimise, restore, refresh, capture): 20 or 22 × 20.
void DrawWindowButton(cairo_t* cr, State s, int w, int h, const Glyph& glyph, bool danger) {
    Rgb glyphColour = TEXT;
    if (s == Hot || s == Pushed) {
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
        Rgb fill = danger ? (s == Hot ? DANGER : Hex(0x8A241E)) : (s == Hot ? Hex(0x3A3B40) : Hex(0x141416));
        Set(cr, fill, 0.95);
        cairo_fill_preserve(cr);
        Set(cr, danger ? Hex(0xD8584E) : GOLD_DIM, s == Hot ? 0.9 : 0.5);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        glyphColour = danger ? IVORY : (s == Hot ? GOLD_HOT : GOLD);
    } else if (s == Disabled) {
        glyphColour = TEXT_DISABLED;
    }
    const double size = std::min(w, h);
    glyph(cr, (w - size) / 2, (h - size) / 2 + (s == Pushed ? 1 : 0), size, glyphColour);
}

// A small link button on the top bar: glyph and two characters, 62 × 26.
void DrawLinkButton(cairo_t* cr, State s, const std::string& label, const Glyph& glyph) {
    const int w = 62, h = 26;
    Rgb colour = s == Hot ? GOLD_HOT : s == Pushed ? GOLD : s == Disabled ? TEXT_DISABLED : TEXT;
    if (s == Hot || s == Pushed) {
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
        Set(cr, s == Hot ? Hex(0xFFFFFF) : Hex(0x000000), s == Hot ? 0.06 : 0.25);
        cairo_fill(cr);
    }
    const double dy = s == Pushed ? 1 : 0;
    glyph(cr, 7, 5 + dy, 16, colour);
    Text(cr, label, Font { SANS, 13, 400 }, colour, 26, dy, 32, h, Left);
}

// A page tab on the top bar, 112 × 43 (from y 28 to the bar's bottom edge).
void DrawPageTab(cairo_t* cr, bool checked, bool hot, bool disabled, const std::string& label, const Glyph& glyph) {
    const int w = 112, h = 43;
    if (checked && !disabled) {
        TabShape(cr, 0.5, 0.5, w - 1, h, 6);
        VerticalGradient(cr, 0, h, hot ? Hex(0x4A3D29) : Hex(0x3C3223), Hex(0x1C1A17));
        cairo_fill_preserve(cr);
        Set(cr, GOLD_DIM);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Lit edge on top and a gold bar at the bottom.
        HLine(cr, 8, w - 8, 1, GOLD, 0.8);
        FillRect(cr, 14, h - 3, w - 28, 2, GOLD_HOT);
    } else if (hot && !disabled) {
        TabShape(cr, 0.5, 0.5, w - 1, h, 6);
        Set(cr, Hex(0xFFFFFF), 0.05);
        cairo_fill(cr);
    }
    Rgb colour = disabled ? TEXT_DISABLED : checked ? GOLD_HOT : hot ? Hex(0xD8C7A6) : TEXT;
    const double textWidth = TextWidth(cr, label, Font { SANS, 15, 700 });
    const double left = (w - (18 + 6 + textWidth)) / 2;
    glyph(cr, left, 11, 18, colour);
    Text(cr, label, Font { SANS, 15, 700 }, colour, left + 24, 0, textWidth + 2, 40, Left);
}

// The account name button: the name is drawn by the control; the picture gives the hover
// ground and the drop-down chevron. 150 × 24.
void DrawNameButton(cairo_t* cr, State s) {
    const int w = 150, h = 24;
    if (s == Hot || s == Pushed) {
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
        Set(cr, s == Hot ? Hex(0xFFFFFF) : Hex(0x000000), s == Hot ? 0.07 : 0.3);
        cairo_fill_preserve(cr);
        Set(cr, GOLD_DIM, 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    Rgb colour = s == Disabled ? TEXT_DISABLED : (s == Normal ? Hex(0x7A7A7A) : GOLD_HOT);
    GlyphChevron(cr, w - 20, (h - 16) / 2.0 + (s == Pushed ? 1 : 0), 16, colour);
}

// Bottom-bar buttons of the game window: a pill with a glyph and a label. The recharge button is
// the gold one.
void DrawBarButton(cairo_t* cr, State s, int w, const std::string& label, const Glyph& glyph, bool primary) {
    const int h = 26;
    const double dy = s == Pushed ? 1 : 0;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 13);
    Rgb text;
    if (primary) {
        GoldButtonFill(cr, s, h);
        Set(cr, s == Disabled ? Hex(0x2A2A2A) : Hex(0x5E3F16));
        text = s == Disabled ? Hex(0x7C766C) : Hex(0x2A1A08);
    } else {
        Rgb top = s == Hot ? Hex(0x38393D) : s == Pushed ? Hex(0x141416) : Hex(0x2A2B2E);
        Rgb bottom = s == Hot ? Hex(0x242528) : s == Pushed ? Hex(0x1E1F21) : Hex(0x1C1D20);
        VerticalGradient(cr, 0, h, top, bottom);
        cairo_fill_preserve(cr);
        Set(cr, s == Hot ? GOLD : GOLD_DIM, s == Disabled ? 0.4 : 1.0);
        text = s == Hot ? GOLD_HOT : s == Pushed ? GOLD : s == Disabled ? TEXT_DISABLED : Hex(0xB8B8B8);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (primary && s != Disabled) HLine(cr, 10, w - 10, 1, Hex(0xFFF3D6), s == Pushed ? 0.15 : 0.45);
    const Font font { SANS, 13, 700 };
    const double textWidth = TextWidth(cr, label, font);
    const double left = (w - (16 + 5 + textWidth)) / 2;
    glyph(cr, left, 5 + dy, 16, text);
    Text(cr, label, font, text, left + 21, dy, textWidth + 2, h, Left);
}

// The "screenshot saved" banner, 236 × 20.
void DrawCaptureBanner(cairo_t* cr, State s) {
    const int w = 236, h = 20;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    Set(cr, s == Pushed ? Hex(0x241E15) : Hex(0x3A3023), s == Disabled ? 0.5 : 0.95);
    cairo_fill_preserve(cr);
    Set(cr, s == Hot ? GOLD : GOLD_DIM);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Rgb colour = s == Hot ? GOLD_HOT : s == Disabled ? TEXT_DISABLED : Hex(0xE8D5A8);
    GlyphFolder(cr, 8, 2 + (s == Pushed ? 1 : 0), 16, colour);
    Text(cr, "截图已保存，点击打开文件夹", Font { SANS, 12, 400 }, colour, 28, s == Pushed ? 1 : 0, 200, h, Left);
}

// Dialog buttons, 100 × 32: the confirming one is gold, the other dark.
void DrawDialogButton(cairo_t* cr, State s, const std::string& label, bool primary, int w, int h, double textSize) {
    const double dy = s == Pushed ? 1 : 0;
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 5);
    Rgb text;
    if (primary) {
        GoldButtonFill(cr, s, h);
        Set(cr, Hex(0x5E3F16));
        text = s == Disabled ? Hex(0x7C766C) : Hex(0x2A1A08);
    } else {
        VerticalGradient(cr, 0, h,
                         s == Hot      ? Hex(0x3A3B3F)
                         : s == Pushed ? Hex(0x151517)
                                       : Hex(0x2C2D30),
                         s == Pushed ? Hex(0x202124) : Hex(0x1C1D20));
        cairo_fill_preserve(cr);
        Set(cr, s == Hot ? GOLD : GOLD_DIM);
        text = s == Hot ? GOLD_HOT : s == Disabled ? TEXT_DISABLED : Hex(0xC8C8C8);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (primary && s != Disabled) HLine(cr, 6, w - 6, 1, Hex(0xFFF3D6), 0.4);
    Text(cr, label, Font { SANS, textSize, 700 }, text, 0, dy, w, h);
}

// The hint overlay's button, 110 × 36: gold outline on the dark overlay.
void DrawHintButton(cairo_t* cr, State s) {
    const int w = 110, h = 36;
    RoundRect(cr, 1, 1, w - 2, h - 2, 18);
    Set(cr, s == Hot ? Hex(0x4A3D29) : s == Pushed ? Hex(0x1C1812) : Hex(0x2A2419), 0.95);
    cairo_fill_preserve(cr);
    Set(cr, s == Disabled ? TEXT_DISABLED : s == Hot ? GOLD_HOT : GOLD);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    Rgb text = s == Disabled ? TEXT_DISABLED : s == Hot ? GOLD_HOT : IVORY;
    Text(cr, "我知道了", Font { SANS, 15, 700 }, text, 0, s == Pushed ? 1 : 0, w, h);
}

// ---------------------------------------------------------------------------------------------
// Dialog pictures.

// Confirmation dialog, 322 × 209 (its window size; the window rounds its corners by 4 × 4).
void DrawTipsBackground(cairo_t* cr) {
    const int w = 322, h = 209;
    FillGradientRect(cr, 0, 0, w, 32, Hex(0x303135), CHROME_BOTTOM);
    HLine(cr, 0, w, 1, HIGHLIGHT, 0.6);
    HLine(cr, 0, w, 31, GOLD_DIM);
    Spade(cr, 20, 9, 14, GOLD);
    Text(cr, "温馨提示", Font { SANS, 14, 700 }, GOLD, 34, 0, 120, 32, Left);
    cairo_pattern_t* felt = cairo_pattern_create_radial(w / 2.0, 90, 20, w / 2.0, 110, 220);
    cairo_pattern_add_color_stop_rgb(felt, 0, 0x15 / 255.0, 0x33 / 255.0, 0x27 / 255.0);
    cairo_pattern_add_color_stop_rgb(felt, 1, FELT_DEEP.r, FELT_DEEP.g, FELT_DEEP.b);
    cairo_set_source(cr, felt);
    cairo_rectangle(cr, 0, 32, w, h - 32);
    cairo_fill(cr);
    cairo_pattern_destroy(felt);
    // A gold question mark in a ring, left of the message (the message sits at (100, 70)).
    cairo_arc(cr, 66, 92, 19, 0, 2 * M_PI);
    Set(cr, GOLD, 0.15);
    cairo_fill_preserve(cr);
    Set(cr, GOLD);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    Text(cr, "?", Font { SERIF, 24, 700 }, GOLD_HOT, 47, 73, 38, 38);
    HLine(cr, 16, w - 16, 150, GOLD_DIM, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    Set(cr, EDGE);
    cairo_stroke(cr);
}

// A question in two lines, 190 × 45, drawn over the dialog's felt.
void DrawQuestion(cairo_t* cr, const std::string& question, const std::string& detail) {
    Text(cr, question, Font { SANS, 16, 700 }, IVORY, 0, 0, 190, 26, Left);
    Text(cr, detail, Font { SANS, 12, 400 }, IVORY_DIM, 0, 26, 190, 18, Left);
}

// The hint overlay's ground: solid; the window shows it at 180/255 over the page.
void DrawOverlayGround(cairo_t* cr) { FillRect(cr, 0, 0, 8, 8, Hex(0x050607)); }
// Step 1 of the hint, 211 × 149, shown on the 大神直播 page the player has just opened: points
// up at the 游戏大厅 tab on the top bar, the way back.
void DrawHintStep1(cairo_t* cr) {
    CurvedArrow(cr, 70, 70, 60, 45, 100, 30, 140, 12);
    Text(cr, "第一步", Font { SANS, 13, 700 }, GOLD, 8, 76, 200, 20, Left);
    Text(cr, "这里是大神直播", Font { SANS, 16, 700 }, IVORY, 8, 96, 200, 24, Left);
    const Font body { SANS, 14, 400 };
    Text(cr, "点上方", body, IVORY, 8, 120, 60, 24, Left);
    double x = 8 + TextWidth(cr, "点上方", body);
    Text(cr, "游戏大厅", body, GOLD_HOT, x, 120, 80, 24, Left);
    x += TextWidth(cr, "游戏大厅", body);
    Text(cr, "回到大厅", body, IVORY, x, 120, 80, 24, Left);
}

// Step 2 of the hint, 208 × 122, with the arrow beside it.
void DrawHintStep2(cairo_t* cr) {
    Text(cr, "第二步", Font { SANS, 13, 700 }, GOLD, 4, 8, 200, 20, Left);
    Text(cr, "大神直播", Font { SANS, 20, 700 }, GOLD_HOT, 4, 30, 200, 30, Left);
    Text(cr, "观看高手实况对局", Font { SANS, 14, 400 }, IVORY, 4, 64, 204, 22, Left);
    Text(cr, "边看边学，轻松上手", Font { SANS, 14, 400 }, IVORY, 4, 88, 204, 22, Left);
}

void DrawHintArrow(cairo_t* cr) { CurvedArrow(cr, 6, 36, 60, 40, 66, 110, 50, 176); }

// ---------------------------------------------------------------------------------------------
// The update card.

void DrawProgressCard(cairo_t* cr) {
    const int w = 515, h = 110;
    FillGradientRect(cr, 0, 0, w, h, CARD_TOP, CARD_BOTTOM);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    Set(cr, CARD_EDGE);
    cairo_stroke(cr);
    cairo_rectangle(cr, 3.5, 3.5, w - 7, h - 7);
    Set(cr, CARD_EDGE, 0.45);
    cairo_stroke(cr);
    // Corner pips, as on a playing card.
    Spade(cr, w - 14, 8, 10, CARD_EDGE, 0.7);
    cairo_save(cr);
    cairo_translate(cr, 14, h - 8);
    cairo_rotate(cr, M_PI);
    Spade(cr, 0, 0, 10, CARD_EDGE, 0.7);
    cairo_restore(cr);
}

// The bar's trough (y 7–24, inside a 31-pixel band); `part` 0 left end, 1 middle, 2 right end.
void DrawTrough(cairo_t* cr, int part, int w) {
    const double top = 6.5, height = 19;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, 31);
    cairo_clip(cr);
    const double x = part == 0 ? 6.5 : part == 1 ? -10 : -10;
    const double width = part == 1 ? w + 20 : w + 4;
    RoundRect(cr, x, top, part == 2 ? w - 6.5 - x : width, height, 4);
    VerticalGradient(cr, top, top + height, Hex(0xC9BA96), Hex(0xE2D6B9));
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x9C8660));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    HLine(cr, part == 0 ? 9 : 0, part == 2 ? w - 9 : w, 8, Hex(0x8E7A56), 0.35);
    cairo_restore(cr);
}

void DrawBar(cairo_t* cr) {
    const int w = 16, h = 17;
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(gold, 0, 0xF9 / 255.0, 0xD8 / 255.0, 0x98 / 255.0);
    cairo_pattern_add_color_stop_rgb(gold, 0.45, 0xE0 / 255.0, 0xA8 / 255.0, 0x55 / 255.0);
    cairo_pattern_add_color_stop_rgb(gold, 1, 0xB5 / 255.0, 0x7C / 255.0, 0x2E / 255.0);
    cairo_set_source(cr, gold);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
    HLine(cr, 0, w, 1, Hex(0xFFF6DE), 0.6);
}

void DrawSplit(cairo_t* cr) {
    FillRect(cr, 0, 0, 1, 17, Hex(0x8E7A56), 0.8);
    FillRect(cr, 1, 0, 1, 17, Hex(0xFFFAEE), 0.8);
}

// A step of the update: pending (0), in progress (1), done (2). 100 × 28.
void DrawStep(cairo_t* cr, int number, const std::string& label, int phase) {
    const double cx = 13, cy = 14, r = 11;
    if (phase == 0) {
        cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * M_PI);
        Set(cr, Hex(0xB7AB92));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Text(cr, std::to_string(number), Font { SANS, 13, 700 }, Hex(0xA89C84), cx - r, 0, 2 * r, 28);
        Text(cr, label, Font { SANS, 14, 400 }, Hex(0xA59C88), 30, 0, 70, 28, Left);
        return;
    }
    if (phase == 1) {
        cairo_arc(cr, cx, cy, r + 1.5, 0, 2 * M_PI);
        Set(cr, GOLD, 0.3);
        cairo_fill(cr);
    }
    cairo_arc(cr, cx, cy, r - 1, 0, 2 * M_PI);
    if (phase == 1)
        VerticalGradient(cr, cy - r, cy + r, Hex(0xF0C27A), Hex(0xC48A3A));
    else
        Set(cr, Hex(0x7A5A2C));
    cairo_fill(cr);
    if (phase == 1)
        Text(cr, std::to_string(number), Font { SANS, 13, 700 }, Hex(0xFFF8EA), cx - r, 0, 2 * r, 28);
    else
        GlyphCheck(cr, cx - 9, cy - 9, 18, Hex(0xFFF8EA));
    Text(cr, label, Font { SANS, 14, 700 }, phase == 1 ? Hex(0x6B4A1C) : CARD_INK, 30, 0, 70, 28, Left);
}

// ---------------------------------------------------------------------------------------------
// Menu.

// Menu ground, 60 × 40, cut 40/10/10/10: the icon gutter on the left, then the ground the
// entries' text lies on, in a one-pixel border on all four sides. Every band the menu stretches
// (columns 40–49, rows 10–29) is one colour along its stretch, so the ground runs on across the
// joins without a seam.
void DrawMenuGround(cairo_t* cr) {
    const Rgb border = Hex(0x4A3F2C);
    FillRect(cr, 0, 0, 40, 40, Hex(0x141517));
    FillRect(cr, 40, 0, 20, 40, Hex(0x1D1E21));
    FillRect(cr, 39, 0, 1, 40, Hex(0x2B2C2F));
    FillRect(cr, 0, 0, 60, 1, border);
    FillRect(cr, 0, 39, 60, 1, border);
    FillRect(cr, 0, 0, 1, 40, border);
    FillRect(cr, 59, 0, 1, 40, border);
}

}  // namespace skin_drawing
