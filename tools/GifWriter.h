#pragma once

// A small GIF encoder for the skin generator (the loading animation) and the tests that need real
// GIF files: palette pictures, LZW-compressed, with graphic control extensions, local colour tables,
// a looping application extension and a comment when asked for.

#include <cstdint>
#include <string>
#include <vector>

namespace gif_writer {

// Colours are 0xRRGGBB. A palette is padded with black to a power of two (at least 2 entries).
using Palette = std::vector<std::uint32_t>;

struct Frame {
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    // width × height palette indices, top row first.
    std::vector<std::uint8_t> indices;
    // A local colour table; empty to use the global one.
    Palette localPalette;
    // With a delay of 0 or more (hundredths of a second) the frame gets a graphic control
    // extension with that delay, its disposal method and its transparent index (-1 for none).
    int delay { -1 };
    int disposal { 0 };
    int transparentIndex { -1 };
};

struct Picture {
    int width { 0 };
    int height { 0 };
    // The global colour table; empty for none.
    Palette palette;
    int backgroundIndex { 0 };
    // Adds the application extension that makes viewers repeat the animation for ever.
    bool loop { false };
    // A comment extension before the first frame; empty for none.
    std::string comment;
    std::vector<Frame> frames;
};

// The file's bytes.
std::vector<std::uint8_t> Encode(const Picture& picture);

// The LZW code stream of `indices` for a minimum code size, cut into sub-blocks of at most 255
// bytes and ended by the zero length byte (the image data after its code-size byte).
std::vector<std::uint8_t> CompressImageData(const std::vector<std::uint8_t>& indices, int minCodeSize);

// Reduces frames of straight RGBA pixels (4 bytes each, as in a PNG row) to one palette of at
// most 256 colours, rounding the channels more coarsely until they fit. Pixels with alpha below
// 128 all take one palette entry, `transparentIndex` (-1 when no pixel is transparent).
// Deterministic: the palette is ordered by colour value.
struct Quantized {
    Palette palette;
    std::vector<std::vector<std::uint8_t>> frames;
    int transparentIndex { -1 };
};
Quantized Quantize(const std::vector<std::vector<std::uint8_t>>& framesRgba);

}  // namespace gif_writer
