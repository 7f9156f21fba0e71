#pragma once

// The default skin's files: one PNG sheet per group of pictures with the image-set XML that
// names every picture's rectangle (and a nine-grid's insets) on it, and the skin's index.schema that lists the image
// sets. Beside each sheet `stem`.png lies `stem`@2x.png: the same pictures drawn at twice the resolution for
// high-density screens, each at twice its place on the 1× sheet. The loader (GTResourceManager) reads exactly this
// form. Output is reproducible: pictures are packed in the order they are added, on shelves left to right, two pixels
// apart.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skin_drawing {

class SkinSheetWriter {
public:
    // A sheet written as `stem`.png and `stem`.xml, `width` pixels wide.
    SkinSheetWriter(std::string stem, int width);
    ~SkinSheetWriter();
    SkinSheetWriter(const SkinSheetWriter&) = delete;
    SkinSheetWriter& operator=(const SkinSheetWriter&) = delete;

    // Draws a picture of w × h with `draw` and adds it as set.name.
    void Add(const std::string& set, const std::string& name, int w, int h, const std::function<void(cairo_t*)>& draw);
    // The same with the full skin name "set.name" (split at its first full stop).
    void Add(const std::string& fullName, int w, int h, const std::function<void(cairo_t*)>& draw);
    // Another name for the last picture (the same rectangle).
    void Alias(const std::string& set, const std::string& name);
    // A named colour (0xRRGGBB) of an image set.
    void AddColour(const std::string& set, const std::string& name, std::uint32_t rgb);
    // The nine-grid insets of the picture or alias named "set.name": how far in from each edge
    // its corners and edges reach, which keep their size when the middle stretches. Written as
    // the Image element's Insets="left,top,right,bottom".
    void SetInsets(const std::string& fullName, int left, int top, int right, int bottom);

    // Packs the pictures and writes the sheet and its image-set file into `dir`.
    bool Write(const std::filesystem::path& dir);
    std::string XmlName() const { return m_stem + ".xml"; }

    // Writes every sheet and the skin's index.schema (named `skinName`) into `dir`, which is
    // made when missing. False when any file could not be written.
    static bool WriteSkin(const std::filesystem::path& dir, const std::string& skinName,
                          const std::vector<SkinSheetWriter*>& sheets);

private:
    struct Picture {
        std::string set;
        std::string name;
        cairo_surface_t* surface { nullptr };
        // The same picture drawn at twice the resolution.
        cairo_surface_t* doubled { nullptr };
        int x { 0 }, y { 0 };
    };
    struct AliasEntry {
        std::size_t index;
        std::string set, name;
    };
    struct ColourEntry {
        std::string set, name;
        std::uint32_t rgb;
    };

    std::string m_stem;
    int m_width;
    std::vector<Picture> m_pictures;
    std::vector<AliasEntry> m_aliases;
    std::vector<ColourEntry> m_colours;
    // "left,top,right,bottom" by full name.
    std::map<std::string, std::string> m_insets;
};

}  // namespace skin_drawing
