/*
 * Checks how layered-window attributes, a colour key and a constant alpha, change premultiplied
 * pixels. LayeredPixel handles one pixel, and ApplyLayeredAttributes applies it across a rectangle
 * of a picture whose rows lie stride bytes apart. A pixel whose colour matches the key becomes
 * fully transparent; otherwise the constant alpha scales all four channels. Each effect applies
 * only when its flag is set.
 */
#include "platform/LayeredPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using platform::LayeredAttributes;
using platform::LWA_ALPHA;
using platform::LWA_COLORKEY;

// Colour keys are written 0x00BBGGRR; pixels are premultiplied 0xAARRGGBB.
constexpr std::uint32_t MAGENTA_KEY = 0x00FF00FF;
// Red sits in the key's low byte but in the pixel's third byte, so the cases below catch swapped
// byte orders.
constexpr std::uint32_t RED_KEY = 0x000000FF;

TEST(LayeredPixelsTest, KeyColourVanishesAndConstantAlphaScalesAllFourChannels) {
    struct Case {
        const char* what;
        std::uint32_t pixel;
        LayeredAttributes attributes;
        std::uint32_t shown;
    };
    // Scaling is per channel by alpha/255: 0xFF804020 at 128 gives 0xFF→0x80, 0x80→0x40, 0x40→0x20
    // and 0x20→0x10, i.e. 0x80402010. The key compares only the colour bytes, so half-transparent
    // black 0x80000000 matches key 0. In the combined cases the key is tested on the painted
    // colour before any scaling.
    const Case cases[] = {
        { "the key colour becomes transparent", 0xFFFF00FF, { MAGENTA_KEY, 255, LWA_COLORKEY }, 0x00000000 },
        { "one step from the key stays", 0xFFFE00FF, { MAGENTA_KEY, 255, LWA_COLORKEY }, 0xFFFE00FF },
        { "the key's low byte is red", 0xFFFF0000, { RED_KEY, 255, LWA_COLORKEY }, 0x00000000 },
        { "a blue pixel is not a red key", 0xFF0000FF, { RED_KEY, 255, LWA_COLORKEY }, 0xFF0000FF },
        { "the key matches whatever the alpha", 0x80000000, { 0x000000, 255, LWA_COLORKEY }, 0x00000000 },
        { "alpha 128 halves an opaque pixel", 0xFF804020, { 0, 128, LWA_ALPHA }, 0x80402010 },
        { "alpha 128 halves a half-transparent pixel", 0x80402010, { 0, 128, LWA_ALPHA }, 0x40201008 },
        { "alpha 255 changes nothing", 0x80402010, { 0, 255, LWA_ALPHA }, 0x80402010 },
        { "alpha 0 hides everything", 0xFFFFFFFF, { 0, 0, LWA_ALPHA }, 0x00000000 },
        { "both: the key vanishes", 0xFFFF00FF, { MAGENTA_KEY, 128, LWA_COLORKEY | LWA_ALPHA }, 0x00000000 },
        { "both: the rest is scaled", 0xFF804020, { MAGENTA_KEY, 128, LWA_COLORKEY | LWA_ALPHA }, 0x80402010 },
        { "without the alpha flag the alpha is ignored", 0xFF804020, { MAGENTA_KEY, 0, LWA_COLORKEY }, 0xFF804020 },
        { "without the key flag the key is ignored", 0xFFFF00FF, { MAGENTA_KEY, 255, LWA_ALPHA }, 0xFFFF00FF },
        { "no flags: as painted", 0xFFFF00FF, { MAGENTA_KEY, 0, 0 }, 0xFFFF00FF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::LayeredPixel(c.pixel, c.attributes), c.shown);
    }
}

TEST(LayeredPixelsTest, OnlyTheRepaintedAreaOfThePictureChanges) {
    // A 4 × 3 picture with a spare pixel at the end of every row; the area reaches past the
    // picture's right and bottom edges.
    //   . . . . |
    //   . # # # |
    //   . # # # |
    constexpr int width = 4, height = 3, stride = 5 * 4;
    constexpr std::uint32_t painted = 0xFF804020, spare = 0x12345678;
    // Five pixels per row: four belong to the picture and one is a spare that the 20-byte stride
    // steps over.
    std::vector<std::uint32_t> pixels(5 * height, painted);
    for (int y = 0; y < height; ++y) pixels[y * 5 + 4] = spare;
    // The function takes raw bytes and a stride in bytes.
    auto* data = reinterpret_cast<unsigned char*>(pixels.data());
    // The area starts at (1,1) and overruns both far edges, so it must be clipped to columns 1–3
    // and rows 1–2; the spare column lies past the width and must keep its value.
    platform::ApplyLayeredAttributes(data, width, height, stride, platform::WindowRect { 1, 1, 10, 10 },
                                     LayeredAttributes { 0, 128, LWA_ALPHA });
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // Three outcomes: the spare stays untouched, pixels inside the area are halved, and
            // the first row and column keep the painted value.
            std::uint32_t expected = x == 4 ? spare : (x >= 1 && y >= 1) ? 0x80402010 : painted;
            EXPECT_EQ(pixels[y * 5 + x], expected);
        }
    }
}

}  // namespace
