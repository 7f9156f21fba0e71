/*
 * Holds a premultiplied ARGB32 picture in its own buffer, wrapped by a cairo surface, and keeps
 * three caches built from its pixels. These are a summed table of non-opaque pixels for IsOpaque,
 * facts about each rectangle for ShortcutsFor, and nearest-neighbour enlargements for Stretched.
 * The caches are mutable and are filled by const calls, so MarkDirty must follow any change to the
 * pixels. What ShortcutsFor and Stretched hand out belongs to the image and lasts only until its
 * cache is next cleared.
 */
#include "gt/GTImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace {

// Whether the rectangle lies inside a picture of width × height (no overflow on any input).
bool Inside(long long x, long long y, long long w, long long h, int width, int height) {
    return w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= width && y + h <= height;
}

}  // namespace

// Negative sizes become 0, and at least one pixel is allocated so the buffer exists even for an
// empty picture; it starts zeroed, which is fully transparent.
GTImage::GTImage(int width, int height) : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
    std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_pixels = std::make_unique<std::uint32_t[]>(std::max<std::size_t>(count, 1));
    std::memset(m_pixels.get(), 0, std::max<std::size_t>(count, 1) * 4);
    m_surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_pixels.get()),
                                                    CAIRO_FORMAT_ARGB32, m_width, m_height, Stride());
}

GTImage::~GTImage() {
    // The caches hold raw cairo surfaces, which clearing the maps alone would not release.
    DropShortcuts();
    DropStretched();
    cairo_surface_destroy(m_surface);
}

void GTImage::DropShortcuts() const {
    for (auto& [key, shortcuts] : m_shortcuts) {
        if (shortcuts.firstRow) cairo_surface_destroy(shortcuts.firstRow);
    }
    m_shortcuts.clear();
}

std::uint32_t GTImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void GTImage::MarkDirty() {
    // Drops every cache built from the old pixels and tells cairo that the buffer was written
    // outside it.
    m_translucentSums.reset();
    DropShortcuts();
    DropStretched();
    cairo_surface_mark_dirty(m_surface);
}

bool GTImage::IsOpaque(int x, int y, int width, int height) const {
    if (!Inside(x, y, width, height, m_width, m_height)) return false;
    PrepareOpacity();
    const std::size_t w1 = static_cast<std::size_t>(m_width) + 1;
    const std::uint32_t* s = m_translucentSums.get();
    // Four lookups in the summed table count the non-opaque pixels of the rectangle in constant
    // time: bottom-right minus top-right minus bottom-left plus top-left.
    std::uint32_t count =
        s[(y + height) * w1 + x + width] - s[y * w1 + x + width] - s[(y + height) * w1 + x] + s[y * w1 + x];
    return count == 0;
}

void GTImage::PrepareOpacity() const {
    if (m_translucentSums) return;
    const std::size_t w1 = static_cast<std::size_t>(m_width) + 1;
    // Every entry is written below.
    m_translucentSums = std::make_unique_for_overwrite<std::uint32_t[]>(w1 * (static_cast<std::size_t>(m_height) + 1));
    std::uint32_t* sums = m_translucentSums.get();
    std::fill(sums, sums + w1, 0u);
    for (int row = 0; row < m_height; ++row) {
        std::uint32_t run = 0;
        sums[(row + 1) * w1] = 0;
        const std::uint32_t* line = m_pixels.get() + static_cast<std::size_t>(row) * m_width;
        for (int col = 0; col < m_width; ++col) {
            run += (line[col] >> 24) != 0xFF ? 1u : 0u;
            // Each entry adds this row's running count to the entry above it.
            sums[(row + 1) * w1 + col + 1] = sums[row * w1 + col + 1] + run;
        }
    }
}

const GTImage::Shortcuts& GTImage::ShortcutsFor(int x, int y, int width, int height) const {
    static const Shortcuts none;
    // Each of x, y, width and height must fit in 16 bits to be packed into the key. A rectangle
    // outside the picture gets the shared empty result.
    if (!Inside(x, y, width, height, m_width, m_height) || m_width > 0xFFFF || m_height > 0xFFFF) return none;
    const std::uint64_t key = static_cast<std::uint64_t>(x) << 48 | static_cast<std::uint64_t>(y) << 32 |
                              static_cast<std::uint64_t>(width) << 16 | static_cast<std::uint64_t>(height);
    auto found = m_shortcuts.find(key);
    if (found != m_shortcuts.end()) return found->second;
    // A skin uses a bounded set of rectangles; anything beyond that starts the cache afresh.
    if (m_shortcuts.size() >= 4096) DropShortcuts();

    Shortcuts shortcuts;
    const std::uint32_t* first = m_pixels.get() + static_cast<std::size_t>(y) * m_width + x;
    bool rowsSame = true;
    // rowsSame means every row of the rectangle equals its first row; columnsSame means every row
    // is one colour across.
    for (int row = 1; row < height && rowsSame; ++row)
        rowsSame = std::memcmp(first, first + static_cast<std::size_t>(row) * m_width, width * 4u) == 0;
    bool columnsSame = true;
    for (int row = 0; row < height && columnsSame; ++row) {
        const std::uint32_t* line = first + static_cast<std::size_t>(row) * m_width;
        columnsSame = std::all_of(line + 1, line + width, [&](std::uint32_t pixel) { return pixel == line[0]; });
    }
    shortcuts.columnsAlike = columnsSame;
    // Only a rectangle of a single opaque colour can be filled with color alone.
    shortcuts.uniformOpaque = rowsSame && columnsSame && (first[0] >> 24) == 0xFF;
    shortcuts.color = first[0];
    if (rowsSame) {
        // When all rows match, a one-row surface over the first row, read in place with the
        // image's stride, lets a caller repeat it down the rectangle.
        shortcuts.firstRow =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(first)),
                                                CAIRO_FORMAT_ARGB32, width, 1, Stride());
    }
    return m_shortcuts.emplace(key, shortcuts).first->second;
}

namespace {
constexpr std::size_t MAX_STRETCHED_PIXELS = 2u << 20;
}

std::size_t GTImage::StretchKeyHash::operator()(const StretchKey& k) const {
    std::size_t h = 0;
    // Mixes the six values in one at a time, each time multiplying the running hash and xoring the
    // value in.
    for (int v : { k.x, k.y, k.width, k.height, k.toWidth, k.toHeight }) h = h * 1000003u ^ static_cast<std::size_t>(v);
    return h;
}

void GTImage::DropStretched() const {
    for (auto& [key, surface] : m_stretched) cairo_surface_destroy(surface);
    m_stretched.clear();
    m_stretchedPixels = 0;
}

cairo_surface_t* GTImage::Stretched(int x, int y, int width, int height, int toWidth, int toHeight) const {
    if (!Inside(x, y, width, height, m_width, m_height) || toWidth <= 0 || toHeight <= 0) return nullptr;
    const StretchKey key { x, y, width, height, toWidth, toHeight };
    auto found = m_stretched.find(key);
    if (found != m_stretched.end()) return found->second;
    const std::size_t pixels = static_cast<std::size_t>(toWidth) * toHeight;
    // A single result larger than the whole budget of 2 << 20 = 2,097,152 pixels is refused and
    // not cached; otherwise a cache that would overflow is emptied to make room.
    if (pixels > MAX_STRETCHED_PIXELS) return nullptr;
    if (m_stretchedPixels + pixels > MAX_STRETCHED_PIXELS) DropStretched();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, toWidth, toHeight);
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int outStride = cairo_image_surface_get_stride(surface) / 4;
    std::unique_ptr<int[]> columns = std::make_unique<int[]>(toWidth);
    // Source columns are worked out once, and a target row that maps to the same source row as the
    // row before it is copied from that row.
    for (int col = 0; col < toWidth; ++col) columns[col] = x + NearestPixel(col, width, toWidth);
    int previous = -1;
    for (int row = 0; row < toHeight; ++row) {
        const int sourceRow = y + NearestPixel(row, height, toHeight);
        std::uint32_t* line = out + static_cast<std::size_t>(row) * outStride;
        if (sourceRow == previous) {
            std::memcpy(line, line - outStride, static_cast<std::size_t>(toWidth) * 4);
            continue;
        }
        const std::uint32_t* in = m_pixels.get() + static_cast<std::size_t>(sourceRow) * m_width;
        for (int col = 0; col < toWidth; ++col) line[col] = in[columns[col]];
        previous = sourceRow;
    }
    // Tells cairo that the surface's pixels were written directly, before the surface is cached
    // and returned.
    cairo_surface_mark_dirty(surface);
    m_stretched.emplace(key, surface);
    m_stretchedPixels += pixels;
    return surface;
}
