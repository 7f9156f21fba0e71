#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace platform {

// What a layered window with attributes (Window::SetLayeredAttributes) shows of the pixels its
// client painted. The window paints into a picture of its own, then every painted pixel passes
// through here before the picture reaches the screen:
// - with LWA_COLORKEY, a pixel of exactly the key colour becomes fully transparent (0), whatever
//   its alpha;
// - with LWA_ALPHA, every other pixel is scaled by alpha / 255 in all four channels, so the
//   picture stays premultiplied and fades as a whole; 255 leaves it as it is.
// The key matches exactly: a window paints what must vanish in that one colour, and a pixel one
// step away from it stays.
//
// Pixels are premultiplied ARGB32 (0xAARRGGBB); the key is written 0x00BBGGRR (red in the low
// byte), as the toolkit's colours are. Flags other than LWA_COLORKEY and LWA_ALPHA are ignored.
struct LayeredAttributes {
    std::uint32_t colorKey { 0 };
    std::uint8_t alpha { 255 };
    std::uint32_t flags { 0 };
};

// One pixel as the window shows it.
std::uint32_t LayeredPixel(std::uint32_t argb, const LayeredAttributes& attributes);

// The same for the pixels of `area` (clipped to the picture) in a picture of `width` × `height`
// pixels whose rows start `stride` bytes apart; pixels outside the area stay as they are.
void ApplyLayeredAttributes(unsigned char* data, int width, int height, int stride, const WindowRect& area,
                            const LayeredAttributes& attributes);

}  // namespace platform
