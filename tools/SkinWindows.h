#pragma once

// The default skin's pictures, window by window: backgrounds, buttons, dialog pictures, the update
// card and the menu ground. Each draws at the origin at the size its comment in SkinWindows.cpp
// names; skingen places them on the sheets.

#include <cairo.h>

#include <string>

#include "tools/SkinDrawing.h"
#include "tools/SkinGlyphs.h"

namespace skin_drawing {

// Window backgrounds.
void DrawLauncherBackground(cairo_t* cr);
void DrawTopBar(cairo_t* cr);
void DrawMainFrame(cairo_t* cr);
void DrawLoginShell(cairo_t* cr);
void DrawLoginPanel(cairo_t* cr);
void DrawControlFrame(cairo_t* cr);

// Buttons, in state `s`.
void DrawWindowButton(cairo_t* cr, State s, int w, int h, const Glyph& glyph, bool danger);
void DrawLinkButton(cairo_t* cr, State s, const std::string& label, const Glyph& glyph);
void DrawPageTab(cairo_t* cr, bool checked, bool hot, bool disabled, const std::string& label, const Glyph& glyph);
void DrawNameButton(cairo_t* cr, State s);
void DrawBarButton(cairo_t* cr, State s, int w, const std::string& label, const Glyph& glyph, bool primary);
void DrawCaptureBanner(cairo_t* cr, State s);
void DrawDialogButton(cairo_t* cr, State s, const std::string& label, bool primary, int w = 100, int h = 32,
                      double textSize = 15);
void DrawHintButton(cairo_t* cr, State s);

// Dialog pictures.
void DrawTipsBackground(cairo_t* cr);
void DrawQuestion(cairo_t* cr, const std::string& question, const std::string& detail);
void DrawOverlayGround(cairo_t* cr);
void DrawHintStep1(cairo_t* cr);
void DrawHintStep2(cairo_t* cr);
void DrawHintArrow(cairo_t* cr);

// The update card.
void DrawProgressCard(cairo_t* cr);
// `part` 0 left end, 1 middle, 2 right end.
void DrawTrough(cairo_t* cr, int part, int w);
void DrawBar(cairo_t* cr);
void DrawSplit(cairo_t* cr);
// `phase` 0 pending, 1 in progress, 2 done.
void DrawStep(cairo_t* cr, int number, const std::string& label, int phase);

// The menu.
void DrawMenuGround(cairo_t* cr);

}  // namespace skin_drawing
