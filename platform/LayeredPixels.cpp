/*
 * Applies a layered window's colour key and constant alpha to premultiplied ARGB32 pixels, either
 * one pixel at a time or over a clipped area of a picture. Both entry points read the flags the
 * same way and pass each pixel to one shared Transform, so a single pixel and a painted area give
 * the same result.
 */
#include "platform/LayeredPixels.h"

#include <algorithm>

namespace platform {

namespace {

// The key's 0x00BBGGRR as a pixel's 0x00RRGGBB.
std::uint32_t KeyAsPixel(std::uint32_t colorKey) {
    // Swaps the red and blue bytes: a key of 0x00112233 becomes 0x00332211, so it can be compared
    // with a pixel's low 24 bits.
    return ((colorKey & 0xFF) << 16) | (colorKey & 0xFF00) | ((colorKey >> 16) & 0xFF);
}

// Rounds to the nearest value: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100.
std::uint32_t Scale(std::uint32_t channel, std::uint32_t alpha) { return (channel * alpha + 127) / 255; }

std::uint32_t Transform(std::uint32_t p, bool useKey, std::uint32_t key, std::uint32_t alpha) {
    if (useKey && (p & 0x00FFFFFFu) == key) return 0;
    // Full alpha returns the pixel as it is and skips the four divisions.
    if (alpha == 255) return p;
    return (Scale(p >> 24, alpha) << 24) | (Scale((p >> 16) & 0xFF, alpha) << 16) |
           (Scale((p >> 8) & 0xFF, alpha) << 8) | Scale(p & 0xFF, alpha);
}

}  // namespace

std::uint32_t LayeredPixel(std::uint32_t argb, const LayeredAttributes& attributes) {
    const bool useKey = (attributes.flags & LWA_COLORKEY) != 0;
    const std::uint32_t alpha = (attributes.flags & LWA_ALPHA) ? attributes.alpha : 255;
    return Transform(argb, useKey, KeyAsPixel(attributes.colorKey), alpha);
}

void ApplyLayeredAttributes(unsigned char* data, int width, int height, int stride, const WindowRect& area,
                            const LayeredAttributes& attributes) {
    const bool useKey = (attributes.flags & LWA_COLORKEY) != 0;
    const std::uint32_t alpha = (attributes.flags & LWA_ALPHA) ? attributes.alpha : 255;
    // With neither effect in force, the picture is not touched at all.
    if (!useKey && alpha == 255) return;
    const std::uint32_t key = KeyAsPixel(attributes.colorKey);
    // Clipping keeps an area that lies partly or wholly outside the picture from writing out of
    // bounds; an empty or inverted area leaves the loops with nothing to do.
    const int x0 = std::max(0, area.left), x1 = std::min(width, area.right);
    const int y0 = std::max(0, area.top), y1 = std::min(height, area.bottom);
    for (int y = y0; y < y1; ++y) {
        // The row offset is computed in ptrdiff_t, so y × stride cannot overflow an int on a tall
        // picture.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = x0; x < x1; ++x) row[x] = Transform(row[x], useKey, key, alpha);
    }
}

}  // namespace platform
