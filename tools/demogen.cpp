// demogen: draws the demo operator's game resources and writes them into a directory.
//
//   demogen OUTDIR
//
// writes, below OUTDIR:
//   game/cards/<suit><rank>.png   the 52 card faces (suits S H C D, ranks 1 to 13), 140 x 196
//   game/img/back.png             the card back of the first edition (green)
//   editions/2/game/img/back.png  the same resource in its second edition (burgundy)
//   game/img/felt.png             a seamless felt tile for the table
//   game/img/chip<value>.png      the betting chips
//   game/sound/<name>.wav         the table's sounds (16-bit mono PCM)
//   game/data/deck.json           the cards with the names of their pictures
//
// The demo operator (tools/opsim, --demo OUTDIR) publishes these files together with the game's
// page, script and data under tools/opsim/demo/res/ in its two manifests. Pictures use the
// client's card-table palette. Output is reproducible: no clock, and the noise of the felt and the
// sounds comes from a fixed-seed generator.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/SkinDrawing.h"

namespace {

namespace fs = std::filesystem;
using namespace skin_drawing;

// The card size in pixels; each card face and both backs are drawn on a surface of exactly this
// size, and the layout offsets below are derived from it.
constexpr int CARD_W = 140;
constexpr int CARD_H = 196;

// Hearts and diamonds take INK_RED and spades and clubs INK_BLACK, chosen in DrawCard by
// Suit::red.
constexpr Rgb INK_RED = Hex(0xB32A22);
constexpr Rgb INK_BLACK = Hex(0x1B1C1F);
constexpr Rgb GOLD_DEEP = Hex(0xA8742C);

struct Suit {
    char letter;
    bool red;
};
// The order here fixes both the order the card files are written in and the order of the entries
// in deck.json.
constexpr Suit SUITS[] = { { 'S', false }, { 'H', true }, { 'C', false }, { 'D', true } };
// Index 0 is an empty placeholder, so a rank from 1 to 13 indexes its text directly: RANK_TEXT[1]
// is "A" and RANK_TEXT[13] is "K".
const char* const RANK_TEXT[] = { "", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K" };

// A fixed-seed generator, so the felt and the sounds are the same on every build.
class Noise {
public:
    // Uniform in [-1, 1).
    double Next() {
        // A 64-bit linear congruential step; the multiplication and addition wrap modulo 2^64 as
        // unsigned arithmetic does.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Shifting right by 11 keeps the top 53 bits, a value in [0, 2^53); dividing by 2^52 gives
        // [0, 2), and subtracting 1 gives [-1, 1).
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

private:
    // Every Noise starts from this same state, so two generators created separately yield
    // identical sequences.
    std::uint64_t m_state { 0x5EEDC0FFEEULL };
};

// ---------------------------------------------------------------------------------------------
// Suit symbols, each centred on (cx, cy) with height s.

void HeartPath(cairo_t* cr, double cx, double cy, double s) {
    // The heart is as wide as it is tall. The path starts at the bottom point (cx, cy + s/2),
    // climbs the left lobe, dips to the notch at cy - 0.3s, and mirrors down the right lobe.
    const double w = s * 1.0;
    cairo_move_to(cr, cx, cy + s * 0.5);
    cairo_curve_to(cr, cx - w * 0.12, cy + s * 0.3, cx - w * 0.5, cy + s * 0.08, cx - w * 0.5, cy - s * 0.18);
    cairo_curve_to(cr, cx - w * 0.5, cy - s * 0.44, cx - w * 0.2, cy - s * 0.56, cx, cy - s * 0.3);
    cairo_curve_to(cr, cx + w * 0.2, cy - s * 0.56, cx + w * 0.5, cy - s * 0.44, cx + w * 0.5, cy - s * 0.18);
    cairo_curve_to(cr, cx + w * 0.5, cy + s * 0.08, cx + w * 0.12, cy + s * 0.3, cx, cy + s * 0.5);
    cairo_close_path(cr);
}

void DiamondPath(cairo_t* cr, double cx, double cy, double s) {
    // The diamond spans the full height s but only 0.8s in width, and its sides bow inward through
    // the curve controls.
    const double h = s * 0.5, w = s * 0.4;
    cairo_move_to(cr, cx, cy - h);
    cairo_curve_to(cr, cx + w * 0.35, cy - h * 0.45, cx + w * 0.7, cy - h * 0.18, cx + w, cy);
    cairo_curve_to(cr, cx + w * 0.7, cy + h * 0.18, cx + w * 0.35, cy + h * 0.45, cx, cy + h);
    cairo_curve_to(cr, cx - w * 0.35, cy + h * 0.45, cx - w * 0.7, cy + h * 0.18, cx - w, cy);
    cairo_curve_to(cr, cx - w * 0.7, cy - h * 0.18, cx - w * 0.35, cy - h * 0.45, cx, cy - h);
    cairo_close_path(cr);
}

void ClubPath(cairo_t* cr, double cx, double cy, double s) {
    const double r = s * 0.21;
    // Each lobe starts a new sub-path so cairo_arc does not draw a connecting line from the
    // previous point. The overlapping circles fill as one shape only because DrawSuit sets the
    // winding fill rule.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy - s * 0.27, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx - s * 0.23, cy + s * 0.04, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + s * 0.23, cy + s * 0.04, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    // The smaller centre circle fills the gap where the three lobes and the stem meet.
    cairo_arc(cr, cx, cy - s * 0.05, r * 0.7, 0, 2 * M_PI);
    // The stem, flaring at its foot.
    cairo_move_to(cr, cx - s * 0.04, cy);
    cairo_curve_to(cr, cx - s * 0.04, cy + s * 0.28, cx - s * 0.12, cy + s * 0.44, cx - s * 0.2, cy + s * 0.5);
    cairo_line_to(cr, cx + s * 0.2, cy + s * 0.5);
    cairo_curve_to(cr, cx + s * 0.12, cy + s * 0.44, cx + s * 0.04, cy + s * 0.28, cx + s * 0.04, cy);
    cairo_close_path(cr);
}

void DrawSuit(cairo_t* cr, char suit, double cx, double cy, double s, Rgb c) {
    cairo_save(cr);
    // The winding rule is set inside save/restore so it does not leak to the caller's later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    switch (suit) {
        // Spade receives the colour and an anchor half a height above the centre. The other three
        // suits only build a path here, and they are filled below.
        case 'S': Spade(cr, cx, cy - s * 0.5, s, c); break;
        case 'H': HeartPath(cr, cx, cy, s); break;
        case 'D': DiamondPath(cr, cx, cy, s); break;
        case 'C': ClubPath(cr, cx, cy, s); break;
    }
    // An unknown letter builds no path, and filling an empty path paints nothing.
    if (suit != 'S') {
        Set(cr, c);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Draws `draw` turned half round about (cx, cy), as the lower half of a card shows its marks.
template <typename Draw>
void Upside(cairo_t* cr, double cx, double cy, Draw draw) {
    cairo_save(cr);
    // Translating to the centre, rotating by pi and translating back turns the drawing half round
    // about (cx, cy) rather than about the origin.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, M_PI);
    cairo_translate(cr, -cx, -cy);
    draw();
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Cards.

void CardBlank(cairo_t* cr) {
    // The half-pixel offset puts the 1.2-wide edge stroke on pixel centres, so the outline spans
    // 0.5 to 139.5 horizontally.
    RoundRect(cr, 0.5, 0.5, CARD_W - 1, CARD_H - 1, 10);
    VerticalGradient(cr, 0, CARD_H, CARD_TOP, CARD_BOTTOM);
    // The path is preserved so the same rounded rectangle can be stroked with the edge colour.
    cairo_fill_preserve(cr);
    Set(cr, CARD_EDGE);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void CornerIndex(cairo_t* cr, int rank, char suit, Rgb ink) {
    auto index = [&] {
        // "10" is the only two-character rank, so it gets a 30-wide box and a 20-point font
        // instead of 24 and 23. The suit mark then centres under it at x = 5 + width/2, which is
        // 17 or 20.
        const double width = rank == 10 ? 30 : 24;
        Text(cr, RANK_TEXT[rank], Font { SERIF, rank == 10 ? 20.0 : 23.0, 700 }, ink, 5, 6, width, 24);
        DrawSuit(cr, suit, 5 + width / 2, 41, 15, ink);
    };
    index();
    // The second copy is rotated about the card's centre, so the index lands upside down in the
    // bottom-right corner.
    Upside(cr, CARD_W / 2.0, CARD_H / 2.0, index);
}

// Pip positions of the number cards in a unit box: column 0, 0.5 or 1; row from 0 (top) to 1.
struct Pip {
    double col, row;
};

// For rank 7 this gives the four corners, two side pips at row 0.5 and one centre pip at row 0.25.
// Ranks outside 2 to 10 return an empty list.
std::vector<Pip> PipLayout(int rank) {
    const Pip topPair[] = { { 0, 0 }, { 1, 0 } }, bottomPair[] = { { 0, 1 }, { 1, 1 } };
    std::vector<Pip> pips;
    auto add = [&](std::initializer_list<Pip> list) { pips.insert(pips.end(), list); };
    switch (rank) {
        case 2: add({ { 0.5, 0 }, { 0.5, 1 } }); break;
        case 3: add({ { 0.5, 0 }, { 0.5, 0.5 }, { 0.5, 1 } }); break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            pips.insert(pips.end(), std::begin(topPair), std::end(topPair));
            pips.insert(pips.end(), std::begin(bottomPair), std::end(bottomPair));
            if (rank == 5) add({ { 0.5, 0.5 } });
            if (rank >= 6) add({ { 0, 0.5 }, { 1, 0.5 } });
            if (rank >= 7) add({ { 0.5, 0.25 } });
            if (rank == 8) add({ { 0.5, 0.75 } });
            break;
        case 9:
        case 10:
            // Ranks 9 and 10 use four rows at 0, 1/3, 2/3 and 1. The 10 adds centre pips at 1/6
            // and 5/6, which gives 8 + 2 = 10.
            add({ { 0, 0 }, { 1, 0 }, { 0, 1 / 3.0 }, { 1, 1 / 3.0 } });
            add({ { 0, 2 / 3.0 }, { 1, 2 / 3.0 }, { 0, 1 }, { 1, 1 } });
            if (rank == 9) add({ { 0.5, 0.5 } });
            if (rank == 10) add({ { 0.5, 1 / 6.0 }, { 0.5, 5 / 6.0 } });
            break;
    }
    return pips;
}

void NumberCard(cairo_t* cr, int rank, char suit, Rgb ink) {
    // The pip box runs from x 44 to 96 and from y 36 to 160. For example, pip (1, 1/3) lands at x
    // = 96, y = 36 + 124/3 ≈ 77.3.
    const double left = 44, right = CARD_W - 44, top = 36, bottom = CARD_H - 36;
    for (const Pip& pip : PipLayout(rank)) {
        const double x = left + (right - left) * pip.col, y = top + (bottom - top) * pip.row;
        // Pips below the middle are drawn upside down. The centre row 0.5 stays upright.
        if (pip.row > 0.5) {
            Upside(cr, x, y, [&] { DrawSuit(cr, suit, x, y, 26, ink); });
        } else {
            DrawSuit(cr, suit, x, y, 26, ink);
        }
    }
}

void AceCard(cairo_t* cr, char suit, Rgb ink) {
    const double cx = CARD_W / 2.0, cy = CARD_H / 2.0;
    // The spade draws at 52 rather than 62 so that it sits inside the rings of radius 35 and 40.
    if (suit == 'S') {
        // The ace of spades carries the house's gold ring.
        cairo_arc(cr, cx, cy, 40, 0, 2 * M_PI);
        Set(cr, GOLD, 0.9);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 35, 0, 2 * M_PI);
        Set(cr, GOLD_DIM, 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    DrawSuit(cr, suit, cx, cy, suit == 'S' ? 52 : 62, ink);
}

// Jack, queen and king: a gold frame with the letter, the suit above it and a crown for the king.
void CourtCard(cairo_t* cr, int rank, char suit, Rgb ink) {
    // The frame spans x 30 to 110 and y 30 to 166, which is 80 by 136.
    const double x = 30, y = 30, w = CARD_W - 60, h = CARD_H - 60;
    RoundRect(cr, x, y, w, h, 6);
    VerticalGradient(cr, y, y + h, Hex(0xF8EBCB), Hex(0xE9D29F));
    cairo_fill_preserve(cr);
    Set(cr, GOLD_DEEP);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    RoundRect(cr, x + 4, y + 4, w - 8, h - 8, 4);
    Set(cr, GOLD, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    const double cx = CARD_W / 2.0;
    // The suit at y 47 and the king's crown around y 66 are drawn once upright and once turned
    // about the card centre. The letter below is drawn only once, upright.
    auto half = [&] {
        DrawSuit(cr, suit, cx, y + 17, 17, ink);
        if (rank == 13) {
            // A crown of three points above the letter.
            const double cyc = y + 36;
            cairo_move_to(cr, cx - 14, cyc + 6);
            cairo_line_to(cr, cx - 16, cyc - 6);
            cairo_line_to(cr, cx - 7, cyc);
            cairo_line_to(cr, cx, cyc - 9);
            cairo_line_to(cr, cx + 7, cyc);
            cairo_line_to(cr, cx + 16, cyc - 6);
            cairo_line_to(cr, cx + 14, cyc + 6);
            cairo_close_path(cr);
            Set(cr, GOLD_DEEP);
            cairo_fill(cr);
        }
    };
    half();
    Upside(cr, CARD_W / 2.0, CARD_H / 2.0, half);
    // The letter's 48-high box is centred on the card's middle, from y 74 to 122.
    Text(cr, RANK_TEXT[rank], Font { SERIF, 40, 900 }, ink, x, CARD_H / 2.0 - 24, w, 48);
}

// The caller owns the returned surface; WriteSurface destroys it after writing. Rank 1 takes the
// ace layout, ranks 2 to 10 the pips and ranks 11 to 13 the court frame.
cairo_surface_t* DrawCard(int rank, const Suit& suit) {
    return Render(CARD_W, CARD_H, [&](cairo_t* cr) {
        const Rgb ink = suit.red ? INK_RED : INK_BLACK;
        CardBlank(cr);
        CornerIndex(cr, rank, suit.letter, ink);
        if (rank == 1) {
            AceCard(cr, suit.letter, ink);
        } else if (rank <= 10) {
            NumberCard(cr, rank, suit.letter, ink);
        } else {
            CourtCard(cr, rank, suit.letter, ink);
        }
    });
}

// The back: an ivory margin around a coloured panel with a gold lattice and the house's spade.
cairo_surface_t* DrawBack(Rgb panelTop, Rgb panelBottom) {
    return Render(CARD_W, CARD_H, [&](cairo_t* cr) {
        CardBlank(cr);
        // The panel is inset 8 pixels, leaving the ivory margin of CardBlank visible around it.
        const double x = 8, y = 8, w = CARD_W - 16, h = CARD_H - 16;
        RoundRect(cr, x, y, w, h, 6);
        VerticalGradient(cr, y, y + h, panelTop, panelBottom);
        cairo_fill_preserve(cr);
        cairo_save(cr);
        // Clipping to the panel keeps the lattice inside the rounded panel. The restore below
        // removes the clip before the border is stroked.
        cairo_clip(cr);
        Set(cr, GOLD, 0.35);
        cairo_set_line_width(cr, 1);
        // Each diagonal needs a run of h to cross the panel, so d starts at -h and runs to w + h
        // to cover every corner. With w 124 and h 180, d takes 41 values from -180 to 300, each
        // drawing two crossing lines.
        for (double d = -h; d < w + h; d += 12) {
            cairo_move_to(cr, x + d, y);
            cairo_line_to(cr, x + d + h, y + h);
            cairo_move_to(cr, x + d, y + h);
            cairo_line_to(cr, x + d + h, y);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 6);
        Set(cr, GOLD);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);

        const double cx = CARD_W / 2.0, cy = CARD_H / 2.0;
        cairo_arc(cr, cx, cy, 30, 0, 2 * M_PI);
        // The medallion is filled with the panel's darker colour so the lattice does not show
        // behind the spade.
        Set(cr, panelBottom);
        cairo_fill_preserve(cr);
        Set(cr, GOLD);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 25, 0, 2 * M_PI);
        Set(cr, GOLD_DIM);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Spade(cr, cx, cy - 17, 34, GOLD_HOT);
    });
}

// A seamless felt tile: every pixel its own small variation of the table's green.
cairo_surface_t* DrawFelt() {
    constexpr int SIZE = 256;
    // The pixels are written directly. The flush before reading the data and the mark_dirty after
    // writing keep cairo's view of the surface consistent.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Noise noise;
    const Rgb base = Hex(0x17402F);
    for (int y = 0; y < SIZE; ++y) {
        // The stride may exceed SIZE * 4, so each row is found by stride rather than by width.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < SIZE; ++x) {
            // The same offset n, at most ±0.03, is added to all three channels, so only lightness
            // varies (about ±8 of 255). Because each pixel is independent, no pattern breaks at
            // the tile's edges.
            const double n = noise.Next() * 0.018 + noise.Next() * 0.012;
            auto channel = [n](double v) {
                return static_cast<std::uint32_t>(std::clamp((v + n) * 255.0, 0.0, 255.0) + 0.5);
            };
            // ARGB32 keeps alpha in the top byte of a native-endian word. Alpha is fully opaque,
            // so the premultiplied colour equals the plain one.
            row[x] = 0xFF000000u | channel(base.r) << 16 | channel(base.g) << 8 | channel(base.b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The value is both printed on the chip and used to name its file.
struct Chip {
    int value;
    Rgb colour;
    Rgb text;
};

cairo_surface_t* DrawChip(const Chip& chip) {
    constexpr int SIZE = 72;
    return Render(SIZE, SIZE, [&](cairo_t* cr) {
        // r is 34, which leaves 2 pixels so the shadow, shifted 1.5 down, stays inside the
        // 72-pixel surface.
        const double c = SIZE / 2.0, r = SIZE / 2.0 - 2;
        cairo_arc(cr, c, c + 1.5, r, 0, 2 * M_PI);
        Set(cr, Hex(0x000000), 0.35);
        cairo_fill(cr);
        cairo_arc(cr, c, c, r, 0, 2 * M_PI);
        Set(cr, chip.colour);
        cairo_fill(cr);
        // Six ivory inserts around the rim.
        for (int i = 0; i < 6; ++i) {
            // Each insert spans 0.36 radians centred on a multiple of 60°.
            const double a0 = i * M_PI / 3 - 0.18, a1 = i * M_PI / 3 + 0.18;
            cairo_arc(cr, c, c, r, a0, a1);
            // Going out along the rim and back along the inner arc in reverse closes one ring
            // segment between radii 34 and 26.
            cairo_arc_negative(cr, c, c, r - 8, a1, a0);
            cairo_close_path(cr);
            Set(cr, CARD_TOP);
            cairo_fill(cr);
        }
        cairo_arc(cr, c, c, r - 11, 0, 2 * M_PI);
        Set(cr, GOLD);
        cairo_set_line_width(cr, 1.5);
        const double dash[] = { 3, 3 };
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        // The dash is cleared so the outer outline is stroked solid.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_arc(cr, c, c, r, 0, 2 * M_PI);
        Set(cr, Hex(0x000000), 0.4);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Three-digit values get 17 points instead of 19 to fit within the 72-pixel width.
        Text(cr, std::to_string(chip.value), Font { SANS, chip.value >= 100 ? 17.0 : 19.0, 900 }, chip.text, 0, c - 12,
             SIZE, 24);
    });
}

// ---------------------------------------------------------------------------------------------
// Sounds: 22050 Hz, 16-bit, mono.

constexpr int RATE = 22050;

std::string Wav(const std::vector<double>& samples) {
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Each sample takes two bytes.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size is the file length minus the 8 bytes of "RIFF" and this field: a 36-byte
    // remainder of the header plus the data.
    le(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);  // PCM
    le(out, 1, 2);  // mono
    le(out, RATE, 4);
    // The byte rate is 44100 (two bytes per frame), followed by block align 2 and 16 bits per
    // sample.
    le(out, RATE * 2, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, dataSize, 4);
    for (double s : samples) {
        // Samples are clamped, scaled and rounded. For example, 0.5 becomes 16384 and is written
        // as bytes 00 40, while -1 becomes -32767. Casting that to uint16 keeps the
        // two's-complement bits 0x8001, written as 01 80.
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
        le(out, static_cast<std::uint16_t>(v), 2);
    }
    return out;
}

// The length is truncated, so 0.12 seconds gives 2646 zero samples.
std::vector<double> Silence(double seconds) { return std::vector<double>(static_cast<std::size_t>(seconds * RATE)); }

// Mixes `sound` into `into` starting at `at` seconds.
void Mix(std::vector<double>& into, const std::vector<double>& sound, double at, double gain = 1.0) {
    // The start is truncated to a whole sample. The buffer grows if the sound runs past its end.
    // Samples are added rather than replaced, so overlaps may exceed 1 until Wav clamps them.
    const std::size_t start = static_cast<std::size_t>(at * RATE);
    if (into.size() < start + sound.size()) into.resize(start + sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i) into[start + i] += sound[i] * gain;
}

// A brushed burst of noise: a card sliding over the felt.
std::vector<double> Swish(Noise& noise, double seconds, double decay) {
    std::vector<double> out = Silence(seconds);
    double previous = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double white = noise.Next();
        const double bright = white - previous;  // a first difference lifts the highs
        previous = white;
        // The attack ramps linearly over 6 ms (132 samples) to avoid a click at the start; exp(-t
        // * decay) then fades the sound.
        const double attack = std::min(1.0, t / 0.006);
        out[i] = bright * 0.45 * attack * std::exp(-t * decay);
    }
    return out;
}

// A struck tone with two partials, for chimes and clicks.
std::vector<double> Bell(double frequency, double seconds, double decay, double second = 2.0) {
    std::vector<double> out = Silence(seconds);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The attack lasts 4 ms. The second partial sits at frequency × second with 0.35 of the
        // first's amplitude, and the overall 0.4 leaves headroom before Mix adds notes together.
        const double attack = std::min(1.0, t / 0.004);
        out[i] = (std::sin(2 * M_PI * frequency * t) + 0.35 * std::sin(2 * M_PI * frequency * second * t)) * attack *
                 std::exp(-t * decay) * 0.4;
    }
    return out;
}

// The name becomes the file name with ".wav" added.
struct Sound {
    const char* name;
    std::vector<double> samples;
};

std::vector<Sound> MakeSounds() {
    Noise noise;
    std::vector<Sound> sounds;
    sounds.push_back({ "deal", Swish(noise, 0.12, 38) });

    std::vector<double> shuffle = Silence(0.5);
    // Nine 50 ms swishes start 45 ms apart and overlap slightly. The last one ends at 0.41 s,
    // inside the 0.5 s buffer.
    for (int i = 0; i < 9; ++i) Mix(shuffle, Swish(noise, 0.05, 70), i * 0.045, 0.8);
    sounds.push_back({ "shuffle", shuffle });

    std::vector<double> chip = Silence(0.16);
    Mix(chip, Bell(2400, 0.05, 90, 1.53), 0);
    // The second, higher click follows 55 ms after the first, with inharmonic partials at 1.53 and
    // 1.61 times the fundamental.
    Mix(chip, Bell(2900, 0.06, 80, 1.61), 0.055, 0.8);
    sounds.push_back({ "chip", chip });

    // C5 E5 G5 C6 rising.
    std::vector<double> win = Silence(0.8);
    const double rising[] = { 523.25, 659.25, 783.99, 1046.5 };
    // Notes start 0.1 s apart. The last begins at 0.3 s and ends at 0.75 s, within the 0.8 s
    // buffer.
    for (int i = 0; i < 4; ++i) Mix(win, Bell(rising[i], 0.45, 7), i * 0.1, 0.7);
    sounds.push_back({ "win", win });

    // G4 E-flat4 C4 falling, softer.
    std::vector<double> lose = Silence(0.75);
    const double falling[] = { 392.0, 311.13, 261.63 };
    // Notes start 0.15 s apart, so the last ends at 0.7 s. The third partial makes the tone
    // hollower than the win chime.
    for (int i = 0; i < 3; ++i) Mix(lose, Bell(falling[i], 0.4, 8, 3.0), i * 0.15, 0.55);
    sounds.push_back({ "lose", lose });
    return sounds;
}

// ---------------------------------------------------------------------------------------------

std::string CardId(const Suit& suit, int rank) { return std::string(1, suit.letter) + std::to_string(rank); }

std::string DeckJson() {
    // The back entry names only the first edition's picture path; the second edition stores its
    // back at the same relative path below editions/2.
    std::string json = "{\n  \"back\": \"game/img/back.png\",\n  \"cards\": [\n";
    bool first = true;
    for (const Suit& suit : SUITS) {
        for (int rank = 1; rank <= 13; ++rank) {
            const std::string id = CardId(suit, rank);
            // A separator goes before every entry except the first, so the list has no trailing
            // comma. It yields 52 entries in SUITS order.
            json += first ? "" : ",\n";
            first = false;
            json += "    {\"id\": \"" + id + "\", \"suit\": \"" + suit.letter +
                    "\", \"rank\": " + std::to_string(rank) + ", \"picture\": \"game/cards/" + id + ".png\"}";
        }
    }
    return json + "\n  ]\n}\n";
}

bool WriteSurface(const fs::path& path, cairo_surface_t* surface) {
    // WriteSurface takes ownership: the surface is destroyed whether or not writing succeeded.
    const bool written = WritePng(path, surface);
    cairo_surface_destroy(surface);
    if (!written) std::fprintf(stderr, "demogen: cannot write %s\n", path.string().c_str());
    return written;
}

bool Generate(const fs::path& out) {
    std::error_code error;
    for (const char* dir : { "game/cards", "game/img", "game/sound", "game/data", "editions/2/game/img" }) {
        // Directory creation stops at the first error, and nothing is drawn in that case.
        fs::create_directories(out / dir, error);
        if (error) return false;
    }
    bool ok = true;
    for (const Suit& suit : SUITS) {
        for (int rank = 1; rank <= 13; ++rank) {
            // The write is evaluated before "&& ok", so a failure never short-circuits later
            // writes. Every file is attempted, and ok ends false if any one failed.
            ok = WriteSurface(out / "game/cards" / (CardId(suit, rank) + ".png"), DrawCard(rank, suit)) && ok;
        }
    }
    // Both backs share one drawing and differ only in the panel's two gradient colours.
    ok = WriteSurface(out / "game/img/back.png", DrawBack(Hex(0x1E4E3A), Hex(0x0F2C20))) && ok;
    ok = WriteSurface(out / "editions/2/game/img/back.png", DrawBack(Hex(0x7A2328), Hex(0x4A1216))) && ok;
    ok = WriteSurface(out / "game/img/felt.png", DrawFelt()) && ok;
    const Chip chips[] = {
        { 10, Hex(0x2F5E9E), CARD_TOP },
        { 50, Hex(0xB5342C), CARD_TOP },
        { 100, Hex(0x1B1C1F), GOLD_HOT },
        { 500, Hex(0x5B2D7A), CARD_TOP },
    };
    for (const Chip& chip : chips) {
        ok = WriteSurface(out / "game/img" / ("chip" + std::to_string(chip.value) + ".png"), DrawChip(chip)) && ok;
    }
    for (const Sound& sound : MakeSounds()) {
        ok = WriteBytes(out / "game/sound" / (std::string(sound.name) + ".wav"), Wav(sound.samples)) && ok;
    }
    ok = WriteBytes(out / "game/data/deck.json", DeckJson()) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 marks wrong usage, 1 a failed write and 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: demogen OUTDIR\n");
        return 2;
    }
    if (!Generate(argv[1])) {
        std::fprintf(stderr, "demogen: could not write the demo's resources into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
