/*
 * Collects pictures drawn at 1× and 2×, named colours and nine-grid insets, then packs them into
 * PNG sheets and writes the image-set XML and the skin's index.schema. Add renders both
 * resolutions at once, while Alias and SetInsets refer to pictures added earlier. Write assigns
 * shelf positions, composes the 1× and 2× sheets, and emits the XML from those same positions.
 * WriteSkin calls Write for each sheet and lists their XML files. The writer owns every surface it
 * renders and frees them in its destructor.
 */
#include "tools/SkinSheetWriter.h"

#include <algorithm>
#include <cstdio>

#include "tools/SkinDrawing.h"

namespace skin_drawing {

namespace {

// Every file the writer makes says where it comes from.
constexpr const char* XML_HEADER =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Written by tools/skingen; change the generator, not this file. -->\n";

// Escapes &, < and the double quote for use inside double-quoted attributes; every other byte,
// UTF-8 included, is copied unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

SkinSheetWriter::SkinSheetWriter(std::string stem, int width) : m_stem(std::move(stem)), m_width(width) {}

// Copying is deleted, so each surface has one owner and is destroyed only here.
SkinSheetWriter::~SkinSheetWriter() {
    for (auto& p : m_pictures) {
        cairo_surface_destroy(p.surface);
        cairo_surface_destroy(p.doubled);
    }
}

void SkinSheetWriter::Add(const std::string& set, const std::string& name, int w, int h,
                          const std::function<void(cairo_t*)>& draw) {
    // The 2× picture replays the same draw at scale 2, so callers draw in 1× coordinates only.
    cairo_surface_t* doubled = Render(2 * w, 2 * h, [&](cairo_t* cr) {
        cairo_scale(cr, 2, 2);
        draw(cr);
    });
    m_pictures.push_back(Picture { set, name, Render(w, h, draw), doubled });
}

void SkinSheetWriter::Add(const std::string& fullName, int w, int h, const std::function<void(cairo_t*)>& draw) {
    // With no full stop, find gives npos and npos + 1 wraps to 0, so set and name are both the
    // whole string.
    const std::size_t dot = fullName.find('.');
    Add(fullName.substr(0, dot), fullName.substr(dot + 1), w, h, draw);
}

void SkinSheetWriter::Alias(const std::string& set, const std::string& name) {
    // The alias refers to the picture by index, so it needs an earlier Add; the index stays valid
    // as m_pictures grows.
    m_aliases.push_back({ m_pictures.size() - 1, set, name });
}

void SkinSheetWriter::AddColour(const std::string& set, const std::string& name, std::uint32_t rgb) {
    m_colours.push_back({ set, name, rgb });
}

void SkinSheetWriter::SetInsets(const std::string& fullName, int left, int top, int right, int bottom) {
    // A later call for the same name replaces the earlier insets.
    m_insets[fullName] =
        std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," + std::to_string(bottom);
}

bool SkinSheetWriter::Write(const std::filesystem::path& dir) {
    // Shelf packing: pictures go left to right, and when the next one would pass m_width, a new
    // shelf starts below the tallest picture so far plus the gap. For example, at width 100, a 60
    // × 20 picture goes to (0, 0) and x becomes 62. A following 50 × 10 picture gives 112 > 100,
    // so it goes to (0, 22).
    const int gap = 2;
    int x = 0, y = 0, shelf = 0;
    for (auto& p : m_pictures) {
        const int w = cairo_image_surface_get_width(p.surface), h = cairo_image_surface_get_height(p.surface);
        // The x > 0 test stops a picture wider than the sheet from opening an empty shelf; it
        // starts at x 0 instead.
        if (x > 0 && x + w > m_width) {
            x = 0;
            y += shelf + gap;
            shelf = 0;
        }
        p.x = x;
        p.y = y;
        x += w + gap;
        shelf = std::max(shelf, h);
    }
    const int height = y + shelf;
    bool ok = true;
    for (int scale : { 1, 2 }) {
        cairo_surface_t* sheet =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scale * m_width, scale * std::max(height, 1));
        cairo_t* cr = cairo_create(sheet);
        // SOURCE copies each picture's pixels, alpha included, instead of blending them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (const auto& p : m_pictures) {
            cairo_surface_t* picture = scale == 1 ? p.surface : p.doubled;
            // On the 2× pass the doubled picture goes to the doubled position, so its place on the
            // @2x sheet is twice its 1× place.
            cairo_set_source_surface(cr, picture, scale * p.x, scale * p.y);
            cairo_rectangle(cr, scale * p.x, scale * p.y, cairo_image_surface_get_width(picture),
                            cairo_image_surface_get_height(picture));
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        // Both scales are attempted even when the first fails; ok records any failure.
        ok &= WritePng(dir / (m_stem + (scale == 1 ? ".png" : "@2x.png")), sheet);
        cairo_surface_destroy(sheet);
    }

    // One Imageset element per set name, in order of first appearance; Image elements first,
    // Color elements last (the loader's walks run over all later siblings).
    std::vector<std::string> sets;
    auto note = [&](const std::string& set) {
        if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    };
    for (const auto& p : m_pictures) note(p.set);
    for (const auto& a : m_aliases) note(a.set);
    for (const auto& c : m_colours) note(c.set);

    std::string xml = XML_HEADER;
    for (const auto& set : sets) {
        // Every set points at the 1× sheet, and the XML carries only 1× positions and sizes.
        xml += "<Imageset Name=\"" + XmlEscape(set) + "\" Imagefile=\"" + m_stem + ".png\" RelativePath=\"1\">\n";
        auto image = [&](const std::string& name, const Picture& p) {
            xml += "  <Image Name=\"" + XmlEscape(name) + "\" XPos=\"" + std::to_string(p.x) + "\" YPos=\"" +
                   std::to_string(p.y) + "\" Width=\"" + std::to_string(cairo_image_surface_get_width(p.surface)) +
                   "\" Height=\"" + std::to_string(cairo_image_surface_get_height(p.surface)) + "\"";
            // Insets are looked up by the set.name being written, so an alias needs its own
            // SetInsets.
            const auto insets = m_insets.find(set + "." + name);
            if (insets != m_insets.end()) xml += " Insets=\"" + insets->second + "\"";
            xml += "/>\n";
        };
        for (const auto& p : m_pictures)
            if (p.set == set) image(p.name, p);
        for (const auto& a : m_aliases)
            if (a.set == set) image(a.name, m_pictures[a.index]);
        for (const auto& c : m_colours) {
            if (c.set != set) continue;
            char rgb[8];
            // Masks to the low 24 bits and prints six uppercase hex digits, so 0x12ABCDEF gives
            // ABCDEF; the six digits and the terminator fit in rgb[8].
            std::snprintf(rgb, sizeof rgb, "%06X", c.rgb & 0xFFFFFF);
            xml += "  <Color Name=\"" + XmlEscape(c.name) + "\" RGB=\"" + rgb + "\"/>\n";
        }
        xml += "</Imageset>\n";
    }
    // WriteBytes runs first, so the XML is written even when a PNG failed.
    return WriteBytes(dir / XmlName(), xml) && ok;
}

bool SkinSheetWriter::WriteSkin(const std::filesystem::path& dir, const std::string& skinName,
                                const std::vector<SkinSheetWriter*>& sheets) {
    std::error_code error;
    // The error is kept in error rather than thrown; a failure here shows up as failed writes
    // below.
    std::filesystem::create_directories(dir, error);
    bool ok = true;
    std::string schema = XML_HEADER;
    schema += "<GTSchema Name=\"" + XmlEscape(skinName) + "\" RelativePath=\"1\">\n";
    for (SkinSheetWriter* sheet : sheets) {
        // Sheets are written and listed in the given order, and a failing sheet still gets its
        // entry.
        ok &= sheet->Write(dir);
        schema += "  <Imageset Filename=\"" + sheet->XmlName() + "\"/>\n";
    }
    schema += "</GTSchema>\n";
    // index.schema is written whatever the sheets' results were.
    return WriteBytes(dir / "index.schema", schema) && ok;
}

}  // namespace skin_drawing
