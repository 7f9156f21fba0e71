#include "gt/GTTextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <unordered_map>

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
};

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
    const CachedLayout& Get(const GTFont& font, std::string_view text, int width, bool wrap, bool ellipsis,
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
        for (auto& [key, entry] : m_layouts) g_object_unref(entry.layout);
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
    const CachedLayout& entry = LayoutCache::Instance().Get(font, text, width, wrap, ellipsis, alignment);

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
    cairo_move_to(cr, layoutLeft, layoutTop);
    pango_cairo_show_layout(cr, entry.layout);
    if (clip) cairo_restore(cr);
    return textHeight;
}

void GTTextEngine::TextOut(cairo_t* cr, const GTFont& font, int x, int y, std::string_view text, GTColor color) {
    if (text.empty()) return;
    const CachedLayout& entry = LayoutCache::Instance().Get(font, text, -1, false, false, PANGO_ALIGN_LEFT);
    SetColor(cr, color);
    cairo_move_to(cr, x - entry.logical.x, y + GTFaceTable::Ascent(font) - entry.baseline);
    pango_cairo_show_layout(cr, entry.layout);
}

GTSize GTTextEngine::MeasureText(const GTFont& font, std::string_view text) {
    const CachedLayout& entry = LayoutCache::Instance().Get(font, text, -1, false, false, PANGO_ALIGN_LEFT);
    return GTSize { entry.logical.width, GTFaceTable::CellHeight(font) };
}
