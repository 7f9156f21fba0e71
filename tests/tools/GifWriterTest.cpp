// The GIF encoder, checked by decoding what it writes with the client's picture loader.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "platform/PictureLoader.h"
#include "tools/GifWriter.h"

namespace {

// The single frame decoded, as 0xRRGGBB per pixel (0 for transparent pixels).
std::vector<std::uint32_t> Decode(const std::vector<std::uint8_t>& gif, int& width, int& height) {
    platform::LoadedPicture picture;
    if (!platform::LoadPicture(gif.data(), gif.size(), 4096, picture)) return {};
    width = picture.width;
    height = picture.height;
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t p : picture.pixels) rgb.push_back(p >> 24 ? p & 0xFFFFFF : 0);
    return rgb;
}

}  // namespace

TEST(GifWriterTest, DecodedPixelsAreTheIndexedColours) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        int width, height, colours;
        // Index of pixel i.
        std::function<std::uint8_t(int)> index;
    };
    const Case cases[] = {
        // Noise fills the code table again and again: 12-bit codes and table restarts.
        { "noise of 256 colours", 301, 257, 256, [&](int) { return static_cast<std::uint8_t>(random() % 256); } },
        { "long runs", 400, 300, 16, [](int i) { return static_cast<std::uint8_t>((i / 997) % 16); } },
        { "one colour", 64, 64, 2, [](int) { return std::uint8_t { 1 }; } },
        { "two colours, smallest code size", 37, 11, 2, [](int i) { return static_cast<std::uint8_t>(i % 3 == 0); } },
        { "five colours padded to eight", 19, 23, 5, [](int i) { return static_cast<std::uint8_t>(i * 7 % 5); } },
        { "one pixel", 1, 1, 2, [](int) { return std::uint8_t { 1 }; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gif_writer::Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        for (int i = 0; i < c.colours; ++i) picture.palette.push_back(static_cast<std::uint32_t>(random()) & 0xFFFFFF);
        gif_writer::Frame frame;
        frame.width = c.width;
        frame.height = c.height;
        for (int i = 0; i < c.width * c.height; ++i) frame.indices.push_back(c.index(i));
        picture.frames.push_back(frame);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> decoded = Decode(gif_writer::Encode(picture), width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int wrong = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) wrong += decoded[i] != picture.palette[frame.indices[i]];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GifWriterTest, QuantizeKeepsExactColoursThatFitAndMapsClearPixelsToOneIndex) {
    // Straight RGBA: two opaque colours and a transparent pixel.
    const std::vector<std::uint8_t> first = { 10, 20, 30, 255, 200, 100, 50, 255, 9, 9, 9, 0 };
    const std::vector<std::uint8_t> second = { 200, 100, 50, 255, 10, 20, 30, 200, 1, 2, 3, 100 };
    const gif_writer::Quantized q = gif_writer::Quantize({ first, second });
    EXPECT_EQ(q.palette, (gif_writer::Palette { 0x0A141E, 0xC86432, 0 }));
    EXPECT_EQ(q.transparentIndex, 2);
    ASSERT_EQ(q.frames.size(), 2u);
    EXPECT_EQ(q.frames[0], (std::vector<std::uint8_t> { 0, 1, 2 }));
    EXPECT_EQ(q.frames[1], (std::vector<std::uint8_t> { 1, 0, 2 }));

    // More than 256 colours are rounded until they fit.
    std::vector<std::uint8_t> ramp;
    for (int i = 0; i < 4096; ++i)
        ramp.insert(ramp.end(), { static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 4), 0, 255 });
    const gif_writer::Quantized many = gif_writer::Quantize({ ramp });
    EXPECT_LE(many.palette.size(), 256u);
    EXPECT_EQ(many.transparentIndex, -1);
    ASSERT_EQ(many.frames.size(), 1u);
    for (std::size_t i = 0; i < many.frames[0].size(); ++i) {
        const std::uint32_t c = many.palette[many.frames[0][i]];
        ASSERT_LE(std::abs(static_cast<int>(c >> 16) - ramp[i * 4]), 64) << i;
    }
}
