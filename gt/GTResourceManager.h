#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gt/GTImage.h"
#include "gt/GTSlice.h"
#include "gt/GTTypes.h"

// The skin: every picture the windows show, read once at start-up from
// skin/default/index.schema, its image-set XML files and their PNG sheets, and afterwards looked
// up by name ("login_icon.btnclose"), with the nine-grid insets and the colours the skin gives.
// Widgets never open skin files themselves.
//
// Reading rules, in short:
// - index.schema: the first element is the schema. From its first child named "Imageset" on,
//   that child and every later sibling (whatever its name) names an image-set file in
//   "Filename". With RelativePath="1" (any non-zero number) those names are joined to the
//   schema's directory; otherwise they are used as written.
// - image-set file: every top-level element is a set: "Name", "Imagefile" (the PNG, joined to
//   the set file's directory when its "RelativePath" is non-zero). From the first child named
//   "Image" on, every later sibling is a slice ("Name", "XPos", "YPos", "Width", "Height"); from
//   the first child named "Color" on, every later sibling is a colour ("Name", "RGB" as RRGGBB).
//   So a set keeps all its Image elements first and its Color elements last.
// - a slice's "Insets" ("left,top,right,bottom", see ParseSkinInsets) are its nine-grid cut. The
//   file comes from outside: insets that do not parse, or that do not fit in the slice (left +
//   right beyond its width, top + bottom beyond its height), are ignored, as if not written.
// - the first definition of a name wins; several sets naming the same PNG path share one picture.
// - a PNG that cannot be read, or is not 8-bit RGBA, stops the rest of its image-set file
//   (what was added before stays); other files still load.
// - numbers are read from their leading digits (optional sign); anything else counts as 0.
// - a file larger than 1 MiB, or with more than 10000 "<", is not read at all: no skin comes near
//   that, and the bound keeps hostile nesting from exhausting the parser's stack.
//
// Paths may use "\" or "/"; they are turned into host paths only when a file is opened.
//
// User-interface thread only: no lock anywhere.
class GTResourceManager {
public:
    // The process's skin, made on first use and destroyed at exit. Waits for a reading that
    // LoadSchemaInBackground started and not yet handed over.
    static GTResourceManager& Instance();
    // Starts reading the schema as LoadSchema does, on a thread of its own into a manager of its
    // own, so that start-up goes on opening its windows while the pictures decode. The next call
    // of Instance() waits for the reading and hands its pictures, slices and colours to the
    // process's skin; when that skin is no longer empty by then, it reads the schema itself
    // instead, so the result is always that of LoadSchema. User-interface thread only, like
    // Instance(). A second call before the hand-over first waits for the reading before.
    static void LoadSchemaInBackground(const std::string& path);
    // The desktop's scale (device pixels per logical pixel). From 2 on, every sheet "x.png" is
    // read from "x@2x.png" beside it where there is one, drawn at twice the resolution with the
    // same slice rectangles; otherwise, and by default, from "x.png". Set before reading a skin.
    static void SetPictureScale(int scale);
    static int PictureScale();

    GTResourceManager();
    virtual ~GTResourceManager();
    GTResourceManager(const GTResourceManager&) = delete;
    GTResourceManager& operator=(const GTResourceManager&) = delete;

    // Reads the schema and then every image set it lists, in document order; a failing image set
    // does not stop the others. False only when the schema itself cannot be read or parsed.
    bool LoadSchema(const std::string& path);
    // Reads one image-set file. False when it cannot be read or parsed, or when one of its PNGs
    // fails (the sets before that one stay loaded).
    bool LoadImageSet(const std::string& path);
    // The same two for text already read; `path` names the file the text stands for, whose
    // directory relative names are joined to.
    bool LoadSchemaText(const std::string& text, const std::string& path);
    bool LoadImageSetText(const std::string& text, const std::string& path);
    // Decodes an 8-bit RGBA PNG into premultiplied pixels: out = ((channel × alpha) >> 8), so
    // alpha 0 gives all-zero bits and an opaque 255 is stored as 254. Nothing for a missing or
    // broken file or any other pixel format (palette, grey, RGB without alpha, 16-bit).
    static std::unique_ptr<GTImage> LoadPngImage(const std::string& path);
    // A skin sheet: LoadPngImage of the sheet for the picture scale (SetPictureScale).
    static std::unique_ptr<GTImage> LoadSheet(const std::string& path);

    // The slice of that exact (case-sensitive) name, or nothing.
    const GTSlice* FindSlice(const std::string& name) const;

    // Cuts the named slice into nine parts by `margins` and points the entries of `grid` at them;
    // grid.mode is not touched. A name that is not found (or has no picture) leaves `grid` as
    // it was. Margins larger than the slice give parts with zero or negative sizes, which draw
    // nothing.
    //
    // Surprise: the nine parts live in ONE storage area shared by every call and every manager
    // (the toolkit's callers cut a grid and draw it at once, and rely on nothing more). The next call overwrites them,
    // and a NineGrid filled earlier then points at the new parts. Cut a grid and draw it (or copy what you need) before
    // cutting the next one. (GTPainter::DrawNineGrid cuts into a storage area of its own.)
    void GetNineGrid(const std::string& name, const GTMargins& margins, NineGrid& grid) const;

    // The nine-grid insets the skin gives the named picture: true, with `insets` set, when it
    // gives usable ones.
    bool FindInsets(const std::string& name, GTMargins& insets) const;
    // What to cut the named picture by, for a window that stretches it over itself: the skin's
    // insets; for a picture without them, the whole picture as the top-left corner and every
    // other part empty, so that it is drawn at its own size, unstretched. Zero margins for a name
    // that is not found.
    GTMargins GridInsets(const std::string& name) const;

    // The colour of that name as red << 16 | green << 8 | blue (the menus take theirs from here,
    // GTMenu::SetBackgroundSkin).
    bool FindColor(const std::string& name, std::uint32_t& rgb) const;

    // Number of decoded pictures (one per distinct resolved PNG path) and of slices.
    std::size_t ImageCount() const { return m_images.size(); }
    std::size_t SliceCount() const { return m_slices.size(); }

    // Forgets every picture, slice and colour. Pointers handed out before become invalid, so
    // only tests and tools that load several skins call it.
    void Clear();

private:
    // Hands over a finished background reading, if one is pending (see LoadSchemaInBackground).
    static void TakeBackgroundReading(GTResourceManager& skin);

    std::map<std::string, std::unique_ptr<GTImage>> m_images;
    std::map<std::string, std::unique_ptr<GTSlice>> m_slices;
    std::map<std::string, std::uint32_t> m_colors;
};

// Skin-file helpers, exposed for the tools and tests.

// Decimal integer from the leading characters: optional sign, then digits; 0 when there are none.
// Values beyond 32 bits saturate.
int ParseSkinInt(const char* text);

// "RRGGBB" → red << 16 | green << 8 | blue. Each pair is read on its own; a pair that meets a
// character that is not a hexadecimal digit counts as 0 ("zz8000" is 0x008000). Text shorter
// than six characters: a pair that runs past the end counts as 0.
std::uint32_t ParseSkinRgb(const char* text);

// The largest inset a skin may give: no skin picture is larger.
constexpr int MAX_SKIN_INSET = 16384;

// "left,top,right,bottom" → insets: four decimal numbers from 0 to MAX_SKIN_INSET, separated by
// single commas and nothing else. Anything else (a sign, a space, an empty, missing or fifth
// number, a larger value) is refused whole: false, and `insets` is not touched.
bool ParseSkinInsets(const char* text, GTMargins& insets);

// The directory part of a path, up to and including its last separator, "\" or "/" alike (the
// program's directory comes with "\", the skin's relative paths with "/"); empty when it has
// neither.
std::string SkinDirectoryOf(const std::string& path);

// The cut rule: the rectangle of part `part` (NineGrid::Part) of the rectangle (x, y, width,
// height) cut with `margins`. Its width or height is negative when the margins do not fit.
GTRect NineGridPartRect(int part, int x, int y, int width, int height, const GTMargins& margins);
