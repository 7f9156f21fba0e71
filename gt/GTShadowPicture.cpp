#include "gt/GTShadowPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A run of pixels [start, end) in one row; empty when start >= end. Empty runs keep start far
// to the right and end far to the left, so that the erosion's maximum of starts and minimum of
// ends spread emptiness to the neighbouring rows.
struct Span {
    static constexpr int EMPTY_START = 1 << 28;
    static constexpr int EMPTY_END = -(1 << 28);
    int start { EMPTY_START };
    int end { EMPTY_END };
    bool IsEmpty() const { return start >= end; }
};

// A colour at alpha `alpha`, premultiplied, as 0xAARRGGBB.
std::uint32_t Shade(GTColor color, int alpha) {
    auto channel = [alpha](int value) { return static_cast<std::uint32_t>(value * alpha / 255); };
    return static_cast<std::uint32_t>(alpha) << 24 | channel(GTRed(color)) << 16 | channel(GTGreen(color)) << 8 |
           channel(GTBlue(color));
}

// First and last + 1 column of every row of the shape, clipped to the window.
std::vector<Span> Outline(int width, int height, const platform::WindowRegion& shape) {
    std::vector<Span> rows(static_cast<std::size_t>(height));
    if (shape.IsEmpty()) {
        for (Span& row : rows) row = Span { 0, width };
        return rows;
    }
    for (const platform::WindowRect& rect : shape.Rects()) {
        int left = std::max(rect.left, 0), right = std::min(rect.right, width);
        if (left >= right) continue;
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, height); ++y) {
            Span& row = rows[static_cast<std::size_t>(y)];
            if (row.IsEmpty()) {
                row = Span { left, right };
            } else {
                row.start = std::min(row.start, left);
                row.end = std::max(row.end, right);
            }
        }
    }
    return rows;
}

}  // namespace

GTRect ShadowRectFor(const GTShadowStyle& style, const GTRect& target) {
    return GTRect { target.left + style.xOffset - style.size, target.top + style.yOffset - style.size,
                    target.right + style.xOffset + style.size, target.bottom + style.yOffset + style.size };
}

std::unique_ptr<GTImage> MakeShadowPicture(const GTShadowStyle& style, int width, int height,
                                           const platform::WindowRegion& shape) {
    const int size = style.size;
    const int sharpness = style.sharpness;
    const int shadowWidth = width + 2 * size;
    const int shadowHeight = height + 2 * size;
    auto picture = std::make_unique<GTImage>(shadowWidth, shadowHeight);
    if (width <= 0 || height <= 0 || shadowWidth <= 0 || shadowHeight <= 0) return picture;
    std::uint32_t* pixels = picture->Pixels();
    auto pixel = [&](int x, int y) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(y) * shadowWidth + static_cast<std::size_t>(x)];
    };

    // 1. The window's outline in shadow rows, with an empty guard row beyond each end. Shadow row
    // r holds window row r − size; `first` is the shadow row of spans[0].
    const std::vector<Span> outline = Outline(width, height, shape);
    const int first = std::min(0, size) - 1;
    const int last = std::max(shadowHeight - 1, height - 1 + size) + 1;
    std::vector<Span> spans(static_cast<std::size_t>(last - first + 1));
    auto at = [&](std::vector<Span>& rows, int r) -> Span& { return rows[static_cast<std::size_t>(r - first)]; };
    for (int y = 0; y < height; ++y) {
        const Span& row = outline[static_cast<std::size_t>(y)];
        if (!row.IsEmpty()) at(spans, y + size) = Span { row.start + size, row.end + size };
    }

    // 2. Erosion: each step takes a pixel off every side of the outline.
    std::vector<Span> eroded(spans.size());
    for (int step = 0; step < sharpness - size; ++step) {
        for (std::size_t i = 1; i + 1 < spans.size(); ++i) {
            Span next { std::max({ spans[i - 1].start, spans[i].start, spans[i + 1].start }) + 1,
                        std::min({ spans[i - 1].end, spans[i].end, spans[i + 1].end }) - 1 };
            eroded[i] = next.IsEmpty() ? Span {} : next;
        }
        eroded.front() = eroded.back() = Span {};
        spans.swap(eroded);
    }

    // 3. The kernel: full shade within the centre radius, fading to the kernel radius.
    const int radius = std::max(size, sharpness);
    const int centre = size > sharpness ? size - sharpness : 0;
    const int side = 2 * radius + 1;
    std::vector<std::uint32_t> kernel(static_cast<std::size_t>(side) * side, 0);
    for (int ky = 0; ky < side; ++ky) {
        for (int kx = 0; kx < side; ++kx) {
            const double distance = std::hypot(kx - radius, ky - radius);
            std::uint32_t value = 0;
            if (distance < centre) {
                value = Shade(style.color, style.darkness);
            } else if (distance <= radius) {
                const double fade = 1.0 - (distance - centre) / (sharpness + 1);
                value = Shade(style.color, static_cast<int>(fade * style.darkness));
            }
            kernel[static_cast<std::size_t>(ky) * side + kx] = value;
        }
    }
    auto stamp = [&](int cx, int cy) {
        for (int ky = 0; ky < side; ++ky) {
            const int y = cy - radius + ky;
            if (y < 0 || y >= shadowHeight) continue;
            for (int kx = 0; kx < side; ++kx) {
                const int x = cx - radius + kx;
                if (x < 0 || x >= shadowWidth) continue;
                pixel(x, y) = std::max(pixel(x, y), kernel[static_cast<std::size_t>(ky) * side + kx]);
            }
        }
    };

    // 4. The blurred border: the kernel on every pixel of a row's span that borders the outside,
    // from its start up to where the neighbouring rows start, and from where they end to its end.
    for (int r = radius; r < shadowHeight - radius; ++r) {
        const Span& row = at(spans, r);
        if (row.IsEmpty()) continue;
        const Span& above = at(spans, r - 1);
        const Span& below = at(spans, r + 1);
        int x = row.start;
        for (; x < std::min(std::max(above.start, below.start) + 1, row.end); ++x) stamp(x, r);
        for (x = std::max(x, std::min(above.end, below.end) - 1); x < row.end; ++x) stamp(x, r);
    }

    // 5. Full shade inside the outline, nothing where the window itself lies.
    const std::uint32_t full = Shade(style.color, style.darkness);
    for (int r = 0; r < shadowHeight; ++r) {
        const Span& row = at(spans, r);
        const int windowRow = r - size + style.yOffset;
        Span cover;
        if (windowRow >= 0 && windowRow < height) {
            const Span& covered = outline[static_cast<std::size_t>(windowRow)];
            if (!covered.IsEmpty())
                cover = Span { covered.start + size - style.xOffset, covered.end + size - style.xOffset };
        }
        for (int x = std::max(row.start, 0); x < std::min(row.end, shadowWidth); ++x) {
            if (cover.IsEmpty() || x < cover.start || x >= cover.end) pixel(x, r) = full;
        }
        if (!cover.IsEmpty())
            for (int x = std::max(cover.start, 0); x < std::min(cover.end, shadowWidth); ++x) pixel(x, r) = 0;
    }
    picture->MarkDirty();
    return picture;
}
