#pragma once

#include <cstdint>
#include <memory>

#include "gt/GTImage.h"
#include "gt/GTTypes.h"
#include "platform/Window.h"

// How a drop shadow looks. The shadow is the window's outline, moved by the offsets, grown by
// `size` on every side and faded out over `sharpness` pixels.
struct GTShadowStyle {
    // Alpha of the full shade (0 to 255).
    std::uint8_t darkness { 150 };
    // Width of the fade in pixels.
    std::uint8_t sharpness { 5 };
    // How far the shadow reaches beyond the window on every side; negative shrinks it.
    std::int8_t size { 0 };
    std::int8_t xOffset { 5 };
    std::int8_t yOffset { 5 };
    // Colour of the shade (0x00BBGGRR).
    GTColor color { 0 };
};

// Where the shadow picture of a window at `target` (screen coordinates) lies: moved by the
// offsets, `size` larger on every side.
GTRect ShadowRectFor(const GTShadowStyle& style, const GTRect& target);

// The shadow picture of a window of width × height pixels whose shape is `shape` (client
// coordinates; an empty region is the whole rectangle), (width + 2 × size) × (height + 2 × size)
// premultiplied pixels, to be shown at ShadowRectFor. Every row of the shape counts from its
// first to its last pixel, so the shadow follows rounded corners but not holes.
//
// The outline is eroded by (sharpness − size) pixels, and a round kernel that fades from full
// shade at its centre is stamped on every pixel of the eroded outline's border, keeping the
// darker value where stamps overlap; the inside is full shade. Full shade is `darkness` alpha in
// `color`. Where the window itself lies the picture is fully transparent, so nothing of the
// shadow shows through the window whichever of the two is on top.
std::unique_ptr<GTImage> MakeShadowPicture(const GTShadowStyle& style, int width, int height,
                                           const platform::WindowRegion& shape);
