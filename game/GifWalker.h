#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The block structure of a GIF file, read without decoding any pixels: the logical screen, and for
// every image its graphic control extension (delay and disposal) and the bytes of its image
// descriptor and image data. An animated picture loads each frame on its own from these blocks.
//
// The file is outside input: every length in it is checked against the data before it is used.
// A file that is cut short anywhere inside a block, whose blocks do not follow the format, that
// holds no image, or whose sizes or frame count pass the limits below gives no frames at all.

// Largest logical screen or frame side, in pixels.
inline constexpr int GIF_MAX_SIDE = 2048;
// Most frames in one file.
inline constexpr std::size_t GIF_MAX_FRAMES = 512;
// Most pixels of all frames together (every frame is decoded into a picture of its own size).
inline constexpr std::uint64_t GIF_MAX_TOTAL_PIXELS = 16u * 1024u * 1024u;

enum class GifWalkStatus {
    Ok,
    NotGif,         // does not begin with "GIF"
    Truncated,      // the data ends inside the header, a colour table or a block
    BadBlock,       // a byte where a block should begin is no block introducer
    BadSize,        // a screen side is 0, a side is over GIF_MAX_SIDE, or the frames hold too many pixels
    TooManyFrames,  // more than GIF_MAX_FRAMES images
    NoFrames,       // no image descriptor
};

// One image of the file.
struct GifFrameBlocks {
    // The frame's graphic control extension (introducer through its terminating zero byte), the last
    // one before its image descriptor; length 0 when the frame has none.
    std::size_t controlOffset { 0 };
    std::size_t controlLength { 0 };
    // The image descriptor through the end of the image data (the data's terminating zero byte),
    // local colour table included.
    std::size_t imageOffset { 0 };
    std::size_t imageLength { 0 };
    // Position and size on the logical screen, from the image descriptor.
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    // From the graphic control extension: the delay in hundredths of a second (-1 without one) and
    // the disposal method (bits 2 to 4 of its packed byte; 0 without one).
    int delay { -1 };
    int disposal { 0 };
};

struct GifLayout {
    // Logical screen size.
    int width { 0 };
    int height { 0 };
    // The 13-byte header and the global colour table that follows it.
    std::size_t headerLength { 0 };
    std::vector<GifFrameBlocks> frames;
};

// True when the data begins with "GIF".
bool IsGif(std::span<const std::uint8_t> data);

// Walks the blocks after the header and global colour table up to the trailer. Data that ends
// where the next block would begin is read as if the trailer stood there: every frame is whole.
// On any status but Ok, `layout` is left empty.
GifWalkStatus WalkGif(std::span<const std::uint8_t> data, GifLayout& layout);

// A standalone single-frame GIF for frame `index` of a walked file: the file's header and global
// colour table, the frame's graphic control extension when it has one, its image descriptor and
// image data, and the trailer. The copy's logical screen is the frame's size and the frame sits at
// (0, 0) in it, so a picture loader gives exactly the frame; its place on the screen is kept in the
// layout. Empty when the index or the layout does not fit the data.
std::vector<std::uint8_t> StandaloneFrameGif(std::span<const std::uint8_t> data, const GifLayout& layout,
                                             std::size_t index);

// How long a frame stays on screen, in milliseconds: a delay of more than 4 hundredths of a second
// is kept; 0 to 4, and a frame without a delay (-1), stay 100 ms, since pictures written with such
// small delays were meant to run at a usual pace, not as fast as a machine can draw.
int FrameDelayMilliseconds(int delay);
