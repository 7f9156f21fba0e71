#include "gt/GTResourceManager.h"

#include <png.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/PathUtils.h"
#include "base/XmlGuard.h"
#include "platform/HexText.h"
#include "platform/NativePath.h"

namespace {

// Pictures larger than this are refused: a skin sheet is never that big, and a broken or hostile
// header must not make us allocate gigabytes.
constexpr png_uint_32 MAX_PNG_SIDE = 16384;
constexpr unsigned long long MAX_PNG_PIXELS = 1ull << 24;

// Slice geometry is kept within this range, so that no sum of positions and sizes can overflow.
constexpr int MAX_GEOMETRY = 1 << 24;

// TinyXML reads nested elements, and frees them, by recursion, a few hundred bytes of stack a
// level: a hostile file nesting elements by the hundred thousand would overflow the stack. Every
// element begins with a "<", so bounding those bounds the nesting too. The default skin's largest
// file has about a hundred of them and 8 KB.
constexpr std::size_t MAX_SKIN_FILE = 1 << 20;
constexpr std::size_t MAX_SKIN_MARKUP = 10000;
// The bounds every piece of XML from outside meets before it is parsed (base/XmlGuard.h); the
// default skin's files stay far below them.
constexpr XmlLimits SKIN_LIMITS { MAX_SKIN_FILE, 32, 64, 8 * MAX_SKIN_MARKUP };

// Skin text as the parser should see it, or nothing when it is refused. The parser reads up to
// the first NUL and steps over a UTF-8 sequence by the length its lead byte names, so a lead byte
// whose sequence would run past the end carries it past the terminator: refused too. Line ends
// become "\n", as when TinyXML reads a file itself.
std::optional<std::string> SkinXmlText(const std::string& raw) {
    const std::string_view text(raw.c_str());
    if (text.size() > MAX_SKIN_FILE) return std::nullopt;
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) > MAX_SKIN_MARKUP) return std::nullopt;
    if (!XmlWithinLimits(text, SKIN_LIMITS)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// Parses skin text into `document`; false when it is refused or does not parse.
bool ParseSkinXml(const std::string& raw, TiXmlDocument& document) {
    const std::optional<std::string> text = SkinXmlText(raw);
    if (!text) return false;
    document.Parse(text->c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !document.Error();
}

// The whole file, or nothing when it cannot be read or is larger than any skin file may be.
std::optional<std::string> ReadSkinFile(const std::string& path) {
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[8192];
    std::size_t got = 0;
    while (text.size() <= MAX_SKIN_FILE && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || text.size() > MAX_SKIN_FILE) return std::nullopt;
    return text;
}

int Geometry(const char* text) { return std::clamp(ParseSkinInt(text), -MAX_GEOMETRY, MAX_GEOMETRY); }

const char* AttributeOr(const TiXmlElement* element, const char* name, const char* fallback = "") {
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

bool RelativePathSet(const TiXmlElement* element) {
    const char* value = element->Attribute("RelativePath");
    return value && ParseSkinInt(value) != 0;
}

std::string FullName(const char* set, const char* item) {
    // The image set's name, a full stop and the image's name, both exactly as written.
    return std::string(set) + "." + item;
}

// What the decoder hands back; lives in the caller's frame so that a libpng error (a longjmp)
// never skips a destructor.
struct PngRows {
    png_uint_32 width { 0 };
    png_uint_32 height { 0 };
    std::vector<png_byte> bytes;  // height rows of width × 4 bytes: A, R, G, B
    std::vector<png_bytep> rows;
};

void PngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

// Decodes 8-bit RGBA with alpha swapped to the front. False for anything else.
bool DecodePng(std::FILE* file, PngRows& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, MAX_PNG_SIDE, MAX_PNG_SIDE);
    png_read_info(png, info);
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const unsigned long long pixels =
        static_cast<unsigned long long>(png_get_image_width(png, info)) * png_get_image_height(png, info);
    bool accepted = pixels <= MAX_PNG_PIXELS && png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 4 &&
                    png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA &&
                    png_get_rowbytes(png, info) == static_cast<png_size_t>(png_get_image_width(png, info)) * 4;
    if (!accepted) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    out.rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y)
        out.rows[y] = out.bytes.data() + static_cast<std::size_t>(y) * out.width * 4;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// A schema read on a thread of its own, waiting to be handed to the process's skin. The thread
// touches only `loaded`; the user-interface thread reads it after joining.
struct BackgroundReading {
    std::string path;
    std::unique_ptr<GTResourceManager> loaded;
    std::thread worker;

    BackgroundReading() = default;
    BackgroundReading(const BackgroundReading&) = delete;
    BackgroundReading& operator=(const BackgroundReading&) = delete;
    // A reading nobody asked for by the end of the process is waited for, never cut off.
    ~BackgroundReading() {
        if (worker.joinable()) worker.join();
    }
};

BackgroundReading& PendingReading() {
    static BackgroundReading reading;
    return reading;
}

// The storage that GetNineGrid cuts into: one for the whole process.
std::array<GTSlice, NineGrid::PartCount>& SharedCutStorage() {
    static std::array<GTSlice, NineGrid::PartCount> storage;
    return storage;
}

}  // namespace

int ParseSkinInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::uint32_t ParseSkinRgb(const char* text) {
    if (!text) return 0;
    const std::size_t length = std::strlen(text);
    auto digit = [&](std::size_t i) { return i < length ? platform::HexDigitValue(text[i]) : -1; };
    std::uint32_t rgb = 0;
    for (std::size_t pair = 0; pair < 3; ++pair) {
        const int high = digit(pair * 2), low = digit(pair * 2 + 1);
        const std::uint32_t value = high < 0 || low < 0 ? 0 : static_cast<std::uint32_t>(high * 16 + low);
        rgb = rgb << 8 | value;
    }
    return rgb;
}

bool ParseSkinInsets(const char* text, GTMargins& insets) {
    if (!text) return false;
    int values[4] = {};
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *p++ != ',') return false;
        if (*p < '0' || *p > '9') return false;
        int value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > MAX_SKIN_INSET) return false;
        }
        values[i] = value;
    }
    if (*p != '\0') return false;
    insets = GTMargins { values[0], values[1], values[2], values[3] };
    return true;
}

std::string SkinDirectoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

GTRect NineGridPartRect(int part, int x, int y, int w, int h, const GTMargins& m) {
    const int l = m.left, t = m.top, r = m.right, b = m.bottom;
    const int midW = w - l - r, midH = h - b - t;
    switch (part) {
        case NineGrid::TopLeft: return GTRect::FromSize(x, y, l, t);
        case NineGrid::Top: return GTRect::FromSize(x + l, y, midW, t);
        case NineGrid::TopRight: return GTRect::FromSize(x + w - r, y, r, t);
        case NineGrid::Left: return GTRect::FromSize(x, y + t, l, midH);
        case NineGrid::Centre: return GTRect::FromSize(x + l, y + t, midW, midH);
        case NineGrid::Right: return GTRect::FromSize(x + w - r, y + t, r, midH);
        case NineGrid::BottomLeft: return GTRect::FromSize(x, y + h - b, l, b);
        case NineGrid::Bottom: return GTRect::FromSize(x + l, y + h - b, midW, b);
        case NineGrid::BottomRight: return GTRect::FromSize(x + w - r, y + h - b, r, b);
        default: return GTRect {};
    }
}

GTResourceManager& GTResourceManager::Instance() {
    static GTResourceManager instance;
    if (PendingReading().worker.joinable()) TakeBackgroundReading(instance);
    return instance;
}

void GTResourceManager::LoadSchemaInBackground(const std::string& path) {
    BackgroundReading& reading = PendingReading();
    if (reading.worker.joinable()) Instance();  // the reading before goes first
    reading.path = path;
    reading.loaded = std::make_unique<GTResourceManager>();
    GTResourceManager* target = reading.loaded.get();
    try {
        reading.worker = std::thread([target, path] {
            target->LoadSchema(path);
            // The first paint of each picture would work this out on the user-interface thread.
            for (const auto& [file, image] : target->m_images) image->PrepareOpacity();
        });
    } catch (const std::system_error&) {
        // No thread to be had: read it here and now.
        reading.loaded.reset();
        Instance().LoadSchema(path);
    }
}

void GTResourceManager::TakeBackgroundReading(GTResourceManager& skin) {
    BackgroundReading& reading = PendingReading();
    reading.worker.join();
    std::unique_ptr<GTResourceManager> loaded = std::move(reading.loaded);
    if (!loaded) return;
    if (skin.m_images.empty() && skin.m_slices.empty() && skin.m_colors.empty()) {
        // The slices point at pictures owned through the maps' nodes, which move along whole.
        skin.m_images = std::move(loaded->m_images);
        skin.m_slices = std::move(loaded->m_slices);
        skin.m_colors = std::move(loaded->m_colors);
    } else {
        // Something was loaded meanwhile: the first definitions are those of the process's skin.
        skin.LoadSchema(reading.path);
    }
}

GTResourceManager::GTResourceManager() = default;

GTResourceManager::~GTResourceManager() { Clear(); }

void GTResourceManager::Clear() {
    m_slices.clear();
    m_images.clear();
    m_colors.clear();
}

bool GTResourceManager::LoadSchema(const std::string& path) {
    const std::optional<std::string> text = ReadSkinFile(path);
    return text && LoadSchemaText(*text, path);
}

bool GTResourceManager::LoadImageSet(const std::string& path) {
    const std::optional<std::string> text = ReadSkinFile(path);
    return text && LoadImageSetText(*text, path);
}

bool GTResourceManager::LoadSchemaText(const std::string& text, const std::string& path) {
    TiXmlDocument document;
    if (!ParseSkinXml(text, document)) return false;
    const TiXmlElement* schema = document.FirstChildElement();
    if (!schema) return false;
    const bool relative = RelativePathSet(schema);
    const std::string directory = SkinDirectoryOf(path);
    for (const TiXmlElement* set = schema->FirstChildElement("Imageset"); set; set = set->NextSiblingElement()) {
        std::string file = AttributeOr(set, "Filename");
        if (relative) file = JoinPath(directory, file);
        LoadImageSet(file);  // one bad image set does not stop the others
    }
    return true;
}

bool GTResourceManager::LoadImageSetText(const std::string& text, const std::string& path) {
    TiXmlDocument document;
    if (!ParseSkinXml(text, document)) return false;
    const std::string directory = SkinDirectoryOf(path);
    for (const TiXmlElement* set = document.FirstChildElement(); set; set = set->NextSiblingElement()) {
        std::string imageFile = AttributeOr(set, "Imagefile");
        const char* setName = AttributeOr(set, "Name");
        if (RelativePathSet(set)) imageFile = JoinPath(directory, imageFile);

        auto found = m_images.find(imageFile);
        if (found == m_images.end()) {
            std::unique_ptr<GTImage> image = LoadSheet(imageFile);
            if (!image) return false;  // the rest of this file is not read
            found = m_images.emplace(imageFile, std::move(image)).first;
        }
        const GTImage* image = found->second.get();

        for (const TiXmlElement* item = set->FirstChildElement("Image"); item; item = item->NextSiblingElement()) {
            std::string name = FullName(setName, AttributeOr(item, "Name"));
            if (m_slices.count(name)) continue;  // the first definition wins
            auto slice = std::make_unique<GTSlice>(
                name, Geometry(item->Attribute("XPos")), Geometry(item->Attribute("YPos")),
                Geometry(item->Attribute("Width")), Geometry(item->Attribute("Height")), image);
            GTMargins insets;
            if (ParseSkinInsets(item->Attribute("Insets"), insets) && insets.left + insets.right <= slice->width &&
                insets.top + insets.bottom <= slice->height)
                slice->insets = insets;
            m_slices.emplace(name, std::move(slice));
        }
        for (const TiXmlElement* item = set->FirstChildElement("Color"); item; item = item->NextSiblingElement()) {
            const char* rgb = item->Attribute("RGB");
            if (!rgb) continue;  // a colour without a value defines nothing
            m_colors.emplace(FullName(setName, AttributeOr(item, "Name")), ParseSkinRgb(rgb));
        }
    }
    return true;
}

namespace {

std::atomic<int> g_pictureScale { 1 };

}  // namespace

void GTResourceManager::SetPictureScale(int scale) { g_pictureScale = std::clamp(scale, 1, 4); }

int GTResourceManager::PictureScale() { return g_pictureScale; }

std::unique_ptr<GTImage> GTResourceManager::LoadSheet(const std::string& path) {
    // A high-density screen takes the sheet drawn at twice the resolution, when the skin has one
    // and it is whole (an even size: every 1× rectangle maps onto whole pixels of it).
    if (g_pictureScale >= 2) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            std::unique_ptr<GTImage> doubled = LoadPngImage(path.substr(0, dot) + "@2x" + path.substr(dot));
            if (doubled && doubled->Width() % 2 == 0 && doubled->Height() % 2 == 0) {
                doubled->SetScale(2);
                return doubled;
            }
        }
    }
    return LoadPngImage(path);
}

std::unique_ptr<GTImage> GTResourceManager::LoadPngImage(const std::string& path) {
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) return nullptr;
    PngRows rows;
    bool decoded = DecodePng(file, rows);
    std::fclose(file);
    if (!decoded) return nullptr;

    auto image = std::make_unique<GTImage>(static_cast<int>(rows.width), static_cast<int>(rows.height));
    std::uint32_t* out = image->Pixels();
    const png_byte* in = rows.bytes.data();
    const std::size_t count = static_cast<std::size_t>(rows.width) * rows.height;
    for (std::size_t i = 0; i < count; ++i, in += 4) {
        const std::uint32_t a = in[0], r = in[1], g = in[2], b = in[3];
        // Premultiplied with a shift by 8, not a division by 255: opaque 255 becomes 254.
        out[i] = a << 24 | ((r * a) >> 8) << 16 | ((g * a) >> 8) << 8 | ((b * a) >> 8);
    }
    image->MarkDirty();
    return image;
}

const GTSlice* GTResourceManager::FindSlice(const std::string& name) const {
    auto found = m_slices.find(name);
    return found == m_slices.end() ? nullptr : found->second.get();
}

void GTResourceManager::GetNineGrid(const std::string& name, const GTMargins& margins, NineGrid& grid) const {
    const GTSlice* slice = FindSlice(name);
    if (!slice || !slice->image) return;
    auto& storage = SharedCutStorage();
    for (int part = 0; part < NineGrid::PartCount; ++part) {
        GTRect r = NineGridPartRect(part, slice->x, slice->y, slice->width, slice->height, margins);
        storage[part] = GTSlice(slice->name, r.left, r.top, r.Width(), r.Height(), slice->image);
        grid.parts[part] = &storage[part];
    }
}

bool GTResourceManager::FindInsets(const std::string& name, GTMargins& insets) const {
    const GTSlice* slice = FindSlice(name);
    if (!slice || !slice->insets) return false;
    insets = *slice->insets;
    return true;
}

GTMargins GTResourceManager::GridInsets(const std::string& name) const {
    const GTSlice* slice = FindSlice(name);
    if (!slice) return GTMargins {};
    return slice->insets.value_or(GTMargins { slice->width, slice->height, 0, 0 });
}

bool GTResourceManager::FindColor(const std::string& name, std::uint32_t& rgb) const {
    auto found = m_colors.find(name);
    if (found == m_colors.end()) return false;
    rgb = found->second;
    return true;
}
