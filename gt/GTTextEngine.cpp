#include "gt/GTTextEngine.h"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "gt/GTFaceTable.h"

namespace {

void SetColor(cairo_t* cr, GTColor color) {
    cairo_set_source_rgb(cr, GTRed(color) / 255.0, GTGreen(color) / 255.0, GTBlue(color) / 255.0);
}

// A finished layout with the measures the placing needs.
struct CachedLayout {
    PangoLayout* layout { nullptr };
    PangoRectangle logical {};
    PangoRectangle ink {};
    int baseline { 0 };  // pixels from the layout's top to its first baseline
    int lines { 1 };
    // The layout as coverage pictures (see DrawCoverage), made when it is drawn a second time.
    std::vector<cairo_surface_t*> coverage;
    int coverageScale { 0 };
    GTPoint coverageAt;
    int draws { 0 };
    bool onlyPango { false };  // coverage cannot stand for Pango's drawing of this layout
};

void DropCoverage(CachedLayout& entry) {
    for (cairo_surface_t* mask : entry.coverage) cairo_surface_destroy(mask);
    entry.coverage.clear();
}

// Layouts by font, mode, width and text, and the font descriptions they use.
class LayoutCache {
public:
    static LayoutCache& Instance() {
        static LayoutCache cache;
        return cache;
    }

    ~LayoutCache() {
        Flush();
        for (auto& [key, description] : m_fonts) pango_font_description_free(description);
        g_object_unref(m_context);
        g_object_unref(m_fontMap);
    }

    // `width` < 0: no width (no wrapping, no ellipsis).
    CachedLayout& Get(const GTFont& font, std::string_view text, int width, bool wrap, bool ellipsis,
                      PangoAlignment alignment) {
        std::string key;
        key.reserve(text.size() + font.face.size() + 48);
        key.append(font.face).push_back('\x1f');
        key.append(std::to_string(font.height)).push_back(',');
        key.append(std::to_string(font.weight)).push_back(font.italic ? 'i' : '-');
        key.push_back(font.underline ? 'u' : '-');
        key.push_back(wrap ? 'w' : '-');
        key.push_back(ellipsis ? 'e' : '-');
        key.push_back(static_cast<char>('0' + alignment));
        key.append(std::to_string(width)).push_back('\x1f');
        key.append(text);

        auto found = m_layouts.find(key);
        if (found != m_layouts.end()) return found->second;
        if (m_layouts.size() >= MAX_LAYOUTS) Flush();

        PangoLayout* layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, Description(font));
        if (font.underline) {
            PangoAttrList* attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            pango_layout_set_attributes(layout, attributes);
            pango_attr_list_unref(attributes);
        }
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        if (width >= 0) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            if (!wrap && ellipsis) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
        pango_layout_set_alignment(layout, alignment);

        CachedLayout entry;
        entry.layout = layout;
        pango_layout_get_pixel_extents(layout, &entry.ink, &entry.logical);
        entry.baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
        entry.lines = pango_layout_get_line_count(layout);
        return m_layouts.emplace(std::move(key), entry).first->second;
    }

private:
    static constexpr std::size_t MAX_LAYOUTS = 2048;

    LayoutCache() {
        m_fontMap = pango_cairo_font_map_new();
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Grey antialiasing: the text lands on buffers that may carry alpha.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(m_context, 96.0);
    }

    void Flush() {
        for (auto& [key, entry] : m_layouts) {
            g_object_unref(entry.layout);
            DropCoverage(entry);
        }
        m_layouts.clear();
    }

    const PangoFontDescription* Description(const GTFont& font) {
        std::string key = font.face + '\x1f' + std::to_string(font.height) + ',' + std::to_string(font.weight) +
                          (font.italic ? "i" : "-");
        auto found = m_fonts.find(key);
        if (found != m_fonts.end()) return found->second;
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, GTFaceTable::ResolveFamily(font.face).c_str());
        pango_font_description_set_absolute_size(description, GTFaceTable::EmSize(font) * PANGO_SCALE);
        pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight > 0 ? font.weight : 400));
        pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        m_fonts.emplace(key, description);
        return description;
    }

    PangoFontMap* m_fontMap { nullptr };
    PangoContext* m_context { nullptr };
    std::unordered_map<std::string, PangoFontDescription*> m_fonts;
    std::unordered_map<std::string, CachedLayout> m_layouts;
};

// "&x" shows as "x" and "&&" as "&" unless the format says no prefix; a single line shows line
// breaks as spaces.
std::string PrepareText(std::string_view text, unsigned format) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!(format & GT_DT_NOPREFIX) && c == '&') {
            if (i + 1 < text.size())
                c = text[++i];
            else
                continue;
        }
        if ((format & GT_DT_SINGLELINE) && (c == '\r' || c == '\n')) c = ' ';
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Kept coverage.
//
// Pango draws a layout run by run: each run is one Cairo glyph call, which blends the text colour
// into the target through the run's coverage (how much of each pixel its glyphs cover; glyphs that
// overlap are added up first). Blending through that coverage taken once, as an A8 picture Pango
// drew the run into, gives the very same pixels for any colour and any background, and costs one
// masked fill instead of a lookup and a blend for every glyph. Runs whose coverage shares no pixel
// share one picture; the others keep one each, blended in Pango's order. It holds when the
// coverage lands on the same device pixels: a target in memory, whole-pixel translations, runs
// starting where Cairo can put its point exactly (on 1/256ths of a pixel), glyphs in grey (a
// colour glyph keeps its colours), and nothing but glyphs (no underline drawn over them, no boxes
// for missing glyphs).

// Device pixels per pixel of `cr` when it draws that way; 0 when it does not.
int PixelAlignedScale(cairo_t* cr) {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return 0;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    auto whole = [](double v) { return v == std::floor(v); };
    if (scaleX != scaleY || scaleX < 1 || !whole(scaleX) || !whole(offsetX) || !whole(offsetY)) return 0;
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) || !whole(matrix.y0))
        return 0;
    return static_cast<int>(scaleX);
}

bool GreyGlyphsOnly(PangoFont* font) {
    hb_font_t* hbFont = font ? pango_font_get_hb_font(font) : nullptr;
    hb_face_t* face = hbFont ? hb_font_get_face(hbFont) : nullptr;
    return face && !hb_ot_color_has_png(face) && !hb_ot_color_has_layers(face) && !hb_ot_color_has_svg(face);
}

bool SharesAPixel(cairo_surface_t* a, cairo_surface_t* b) {
    const int width = cairo_image_surface_get_width(a), height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pa[y * stride + x] && pb[y * stride + x]) return true;
    return false;
}

// Whether any coverage reaches the picture's edge (and may have been cut off).
bool TouchesEdge(cairo_surface_t* mask) {
    const int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const unsigned char* p = cairo_image_surface_get_data(mask);
    for (int x = 0; x < width; ++x)
        if (p[x] || p[(height - 1) * stride + x]) return true;
    for (int y = 0; y < height; ++y)
        if (p[y * stride] || p[y * stride + width - 1]) return true;
    return false;
}

// Draws each run of the layout into a coverage picture of its own at `scale`; false, and nothing
// kept, when coverage cannot stand for the layout (see above).
bool MakeCoverage(CachedLayout& entry, int scale) {
    DropCoverage(entry);
    PangoLayout* layout = entry.layout;
    if (pango_layout_get_attributes(layout)) return false;
    // The ink box with room to spare: Cairo puts each glyph on the nearest whole device pixel.
    constexpr int SPARE = 2;
    const GTRect box = GTRect::FromSize(entry.ink.x - SPARE, entry.ink.y - SPARE, entry.ink.width + 2 * SPARE,
                                        entry.ink.height + 2 * SPARE);
    std::vector<cairo_surface_t*> runs;
    bool usable = true;
    const char* text = pango_layout_get_text(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        constexpr int POINT_STEP = PANGO_SCALE / 256;
        usable = !run->item->analysis.extra_attrs && GreyGlyphsOnly(run->item->analysis.font) &&
                 logical.x % POINT_STEP == 0 && baseline % POINT_STEP == 0;
        for (int i = 0; usable && i < run->glyphs->num_glyphs; ++i)
            usable = !(run->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG);
        if (!usable) break;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width() * scale, box.Height() * scale);
        cairo_surface_set_device_scale(mask, scale, scale);
        cairo_t* cr = cairo_create(mask);
        cairo_move_to(cr, static_cast<double>(logical.x) / PANGO_SCALE - box.left,
                      static_cast<double>(baseline) / PANGO_SCALE - box.top);
        pango_cairo_show_glyph_item(cr, text, run);
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        runs.push_back(mask);
        usable = !TouchesEdge(mask);
    } while (usable && pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    if (!usable) {
        for (cairo_surface_t* mask : runs) cairo_surface_destroy(mask);
        return false;
    }
    // A run joins the picture before it when they share no pixel.
    for (cairo_surface_t* mask : runs) {
        if (!entry.coverage.empty() && !SharesAPixel(entry.coverage.back(), mask)) {
            cairo_t* cr = cairo_create(entry.coverage.back());
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            cairo_set_source_surface(cr, mask, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(entry.coverage.back());
            cairo_surface_destroy(mask);
        } else {
            entry.coverage.push_back(mask);
        }
    }
    entry.coverageScale = scale;
    entry.coverageAt = GTPoint { box.left, box.top };
    return true;
}

// Draws the layout with its top-left corner at (x, y) from its kept coverage, in the source
// colour of `cr`. False, and nothing drawn, when Pango has to draw it: the first time (most
// layouts are drawn once), and whenever coverage cannot stand for Pango's drawing.
bool DrawCoverage(cairo_t* cr, CachedLayout& entry, int x, int y) {
    const int scale = PixelAlignedScale(cr);
    if (scale == 0 || entry.onlyPango) return false;
    if (entry.coverageScale != scale) {
        if (++entry.draws < 2) return false;
        if (!MakeCoverage(entry, scale)) {
            entry.onlyPango = true;
            return false;
        }
    }
    for (cairo_surface_t* mask : entry.coverage)
        cairo_mask_surface(cr, mask, x + entry.coverageAt.x, y + entry.coverageAt.y);
    return true;
}

}  // namespace

int GTTextEngine::DrawText(cairo_t* cr, const GTFont& font, std::string_view written, GTRect& rect, unsigned format,
                           GTColor color) {
    const std::string text = PrepareText(written, format);
    const bool single = format & GT_DT_SINGLELINE;
    const bool wrap = !single && (format & GT_DT_WORDBREAK);
    const bool ellipsis = format & GT_DT_END_ELLIPSIS;
    const bool centre = format & GT_DT_CENTER;
    const bool right = !centre && (format & GT_DT_RIGHT);
    const int boxWidth = std::max(rect.Width(), 0);

    // Lines of several lines are aligned by Pango inside the box; a single one is placed here.
    const bool pangoAligns = !single && (wrap || centre || right);
    const int width = (wrap || ellipsis || pangoAligns) ? boxWidth : -1;
    const PangoAlignment alignment = pangoAligns ? (centre  ? PANGO_ALIGN_CENTER
                                                    : right ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT)
                                                 : PANGO_ALIGN_LEFT;
    CachedLayout& entry = LayoutCache::Instance().Get(font, text, width, wrap, ellipsis, alignment);

    const int cell = GTFaceTable::CellHeight(font);
    const int textWidth = pangoAligns ? std::min(entry.logical.width, boxWidth) : entry.logical.width;
    const int textHeight = entry.lines <= 1 ? cell : entry.logical.height;

    if (format & GT_DT_CALCRECT) {
        rect.right = rect.left + ((ellipsis && !wrap) ? std::min(textWidth, boxWidth) : textWidth);
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }
    if (text.empty()) return textHeight;

    int x = rect.left;
    if (!pangoAligns) {
        if (centre)
            x = rect.left + (boxWidth - textWidth) / 2;
        else if (right)
            x = rect.right - textWidth;
    }
    int top = rect.top;
    if (single && (format & GT_DT_VCENTER))
        top = rect.top + (rect.Height() - cell) / 2;
    else if (single && (format & GT_DT_BOTTOM))
        top = rect.bottom - cell;

    // The first baseline sits at the face's ascent (see GTFaceTable).
    const int layoutTop = top + GTFaceTable::Ascent(font) - entry.baseline;

    const int layoutLeft = x - (pangoAligns ? 0 : entry.logical.x);
    // Clipping costs more than the text itself; it is needed only when the ink leaves the box.
    const GTRect ink =
        GTRect::FromSize(layoutLeft + entry.ink.x, layoutTop + entry.ink.y, entry.ink.width, entry.ink.height);
    const bool clip = !(format & GT_DT_NOCLIP) && ink.Intersect(rect) != ink;
    if (clip) {
        cairo_save(cr);
        cairo_rectangle(cr, rect.left, rect.top, boxWidth, std::max(rect.Height(), 0));
        cairo_clip(cr);
    }
    SetColor(cr, color);
    if (!DrawCoverage(cr, entry, layoutLeft, layoutTop)) {
        cairo_move_to(cr, layoutLeft, layoutTop);
        pango_cairo_show_layout(cr, entry.layout);
    }
    if (clip) cairo_restore(cr);
    return textHeight;
}

void GTTextEngine::TextOut(cairo_t* cr, const GTFont& font, int x, int y, std::string_view text, GTColor color) {
    if (text.empty()) return;
    CachedLayout& entry = LayoutCache::Instance().Get(font, text, -1, false, false, PANGO_ALIGN_LEFT);
    SetColor(cr, color);
    const int left = x - entry.logical.x, top = y + GTFaceTable::Ascent(font) - entry.baseline;
    if (!DrawCoverage(cr, entry, left, top)) {
        cairo_move_to(cr, left, top);
        pango_cairo_show_layout(cr, entry.layout);
    }
}

GTSize GTTextEngine::MeasureText(const GTFont& font, std::string_view text) {
    const CachedLayout& entry = LayoutCache::Instance().Get(font, text, -1, false, false, PANGO_ALIGN_LEFT);
    return GTSize { entry.logical.width, GTFaceTable::CellHeight(font) };
}
