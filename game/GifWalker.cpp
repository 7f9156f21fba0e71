/*
 * Parses a GIF's block layout without decoding pixels, and cuts single frames out of it. WalkGif
 * reads the header and global colour table, then loops over extension and image blocks,
 * remembering the latest graphic control extension and attaching it to the next image; it checks
 * every length against the remaining data and the size, pixel and frame limits. StandaloneFrameGif
 * then uses the walk's offsets to copy the header, one control block and one image into a new
 * file, rewriting the screen size and the image position. FrameDelayMilliseconds converts a walked
 * delay for the animation timer.
 */
#include "game/GifWalker.h"

namespace {

// Six bytes of signature and version, then the seven-byte logical screen descriptor.
constexpr std::size_t HEADER_LENGTH = 13;
// Separator, four 16-bit fields (left, top, width, height) and the packed byte.
constexpr std::size_t DESCRIPTOR_LENGTH = 10;
constexpr std::uint8_t EXTENSION_INTRODUCER = 0x21;
constexpr std::uint8_t IMAGE_SEPARATOR = 0x2C;
constexpr std::uint8_t TRAILER = 0x3B;
constexpr std::uint8_t GRAPHIC_CONTROL_LABEL = 0xF9;
constexpr std::uint8_t COLOR_TABLE_FLAG = 0x80;
// A graphic control extension's data: packed byte, delay (two bytes), transparent index.
constexpr std::uint8_t GRAPHIC_CONTROL_SIZE = 4;

// Little-endian; the caller has already checked that offset + 1 lies inside the data. Example:
// bytes 0x10 0x04 give 1040.
int ReadU16(std::span<const std::uint8_t> data, std::size_t offset) { return data[offset] | (data[offset + 1] << 8); }

// The vector must already hold offset + 1; nothing is appended.
void WriteU16(std::vector<std::uint8_t>& out, std::size_t offset, int value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Bytes of the colour table announced by a packed byte: 3 × 2^(n + 1), or 0 without the flag.
std::size_t ColorTableLength(std::uint8_t packed) {
    // Example: packed 0x87 gives 3 << 8 = 768 bytes (256 colours); 0x80 gives 6.
    return (packed & COLOR_TABLE_FLAG) ? 3u << ((packed & 0x07) + 1) : 0u;
}

// Steps over a chain of sub-blocks starting at `pos`, through its zero length byte. False when the
// chain runs past the data.
bool SkipSubBlocks(std::span<const std::uint8_t> data, std::size_t& pos) {
    for (;;) {
        // Checked before each length byte, so a chain that stops without its zero terminator
        // fails.
        if (pos >= data.size()) return false;
        std::size_t length = data[pos++];
        if (length == 0) return true;
        // Compared against the remaining bytes rather than pos + length, so a large length cannot
        // wrap around.
        if (length > data.size() - pos) return false;
        pos += length;
    }
}

// Sides from 1 to 2048 pass.
bool SideFits(int side) { return side > 0 && side <= GIF_MAX_SIDE; }

}  // namespace

bool IsGif(std::span<const std::uint8_t> data) {
    return data.size() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

GifWalkStatus WalkGif(std::span<const std::uint8_t> data, GifLayout& layout) {
    // Cleared first, so every early return leaves the caller an empty layout.
    layout = GifLayout {};
    if (!IsGif(data)) return GifWalkStatus::NotGif;
    if (data.size() < HEADER_LENGTH) return GifWalkStatus::Truncated;

    GifLayout walked;
    // Screen width at bytes 6–7, height at 8–9, packed flags at 10; all lie inside the 13 bytes
    // checked above.
    walked.width = ReadU16(data, 6);
    walked.height = ReadU16(data, 8);
    if (!SideFits(walked.width) || !SideFits(walked.height)) return GifWalkStatus::BadSize;
    std::size_t pos = HEADER_LENGTH;
    std::size_t globalTable = ColorTableLength(data[10]);
    // pos is 13, which is no more than the size, so the subtraction cannot wrap.
    if (globalTable > data.size() - pos) return GifWalkStatus::Truncated;
    pos += globalTable;
    walked.headerLength = pos;

    // The last graphic control extension since the previous image.
    GifFrameBlocks control;
    bool haveControl = false;
    std::uint64_t totalPixels = 0;
    // Data that runs out exactly at a block boundary ends the loop as if a trailer stood there.
    while (pos < data.size() && data[pos] != TRAILER) {
        const std::size_t start = pos;
        if (data[pos] == EXTENSION_INTRODUCER) {
            // Both the introducer and the label byte must be present.
            if (data.size() - pos < 2) return GifWalkStatus::Truncated;
            const std::uint8_t label = data[pos + 1];
            pos += 2;
            const std::size_t firstBlock = pos;
            if (!SkipSubBlocks(data, pos)) return GifWalkStatus::Truncated;
            // A control extension too short to hold its fields controls nothing.
            if (label == GRAPHIC_CONTROL_LABEL && data[firstBlock] >= GRAPHIC_CONTROL_SIZE) {
                // Spans the introducer through the chain's zero byte. A later control extension
                // before the same image replaces this one. Disposal example: packed 0x09 gives
                // (0x09 >> 2) & 7 = 2.
                control.controlOffset = start;
                control.controlLength = pos - start;
                control.disposal = (data[firstBlock + 1] >> 2) & 0x07;
                control.delay = ReadU16(data, firstBlock + 2);
                haveControl = true;
            }
        } else if (data[pos] == IMAGE_SEPARATOR) {
            if (data.size() - pos < DESCRIPTOR_LENGTH) return GifWalkStatus::Truncated;
            // A frame with no preceding control extension keeps the defaults: control length 0,
            // delay -1, disposal 0.
            GifFrameBlocks frame = haveControl ? control : GifFrameBlocks {};
            frame.left = ReadU16(data, pos + 1);
            frame.top = ReadU16(data, pos + 3);
            frame.width = ReadU16(data, pos + 5);
            frame.height = ReadU16(data, pos + 7);
            // The packed byte is at pos + 9, inside the 10 bytes checked above.
            const std::size_t localTable = ColorTableLength(data[pos + 9]);
            pos += DESCRIPTOR_LENGTH;
            if (localTable > data.size() - pos) return GifWalkStatus::Truncated;
            pos += localTable;
            // The LZW minimum code size, then the image data's sub-blocks.
            if (pos >= data.size()) return GifWalkStatus::Truncated;
            // Steps over the LZW minimum code size byte.
            ++pos;
            if (!SkipSubBlocks(data, pos)) return GifWalkStatus::Truncated;
            // A frame of no pixels stays in the list; the picture loader refuses it later.
            if (frame.width > GIF_MAX_SIDE || frame.height > GIF_MAX_SIDE) return GifWalkStatus::BadSize;
            // Summed in 64 bits. Example: four 2048 × 2048 frames reach exactly 16777216 and pass;
            // a fifth pixel more fails.
            totalPixels += static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height);
            if (totalPixels > GIF_MAX_TOTAL_PIXELS) return GifWalkStatus::BadSize;
            // Checked before the push, so 512 frames are accepted and a 513th is refused.
            if (walked.frames.size() == GIF_MAX_FRAMES) return GifWalkStatus::TooManyFrames;
            frame.imageOffset = start;
            frame.imageLength = pos - start;
            walked.frames.push_back(frame);
            // A control extension applies only to the next image, not to the ones after it.
            haveControl = false;
        } else {
            return GifWalkStatus::BadBlock;
        }
    }
    if (walked.frames.empty()) return GifWalkStatus::NoFrames;
    // The layout is written only on success, after every check has passed.
    layout = std::move(walked);
    return GifWalkStatus::Ok;
}

std::vector<std::uint8_t> StandaloneFrameGif(std::span<const std::uint8_t> data, const GifLayout& layout,
                                             std::size_t index) {
    // An out-of-range index gives an empty result.
    if (index >= layout.frames.size()) return {};
    const GifFrameBlocks& frame = layout.frames[index];
    auto fits = [&](std::size_t offset, std::size_t length) {
        // Written as a subtraction so that offset + length cannot overflow; a frame without
        // control (offset 0, length 0) passes.
        return offset <= data.size() && length <= data.size() - offset;
    };
    // The layout is checked against this data again, since it may not come from a walk of the same
    // bytes; imageLength ≥ 10 guarantees the descriptor's left and top fields exist in the copy.
    if (layout.headerLength < HEADER_LENGTH || !fits(0, layout.headerLength) ||
        !fits(frame.controlOffset, frame.controlLength) || frame.imageLength < DESCRIPTOR_LENGTH ||
        !fits(frame.imageOffset, frame.imageLength))
        return {};

    std::vector<std::uint8_t> out;
    // The extra byte is the trailer.
    out.reserve(layout.headerLength + frame.controlLength + frame.imageLength + 1);
    out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(layout.headerLength));
    // Overwrites the copied header's screen width and height (bytes 6–9) with the frame's size.
    WriteU16(out, 6, frame.width);
    WriteU16(out, 8, frame.height);
    auto control = data.subspan(frame.controlOffset, frame.controlLength);
    out.insert(out.end(), control.begin(), control.end());
    // The image part begins with the separator, so descriptor + 1 and + 3 are its left and top
    // fields, zeroed below to place the frame at (0, 0).
    const std::size_t descriptor = out.size();
    auto image = data.subspan(frame.imageOffset, frame.imageLength);
    out.insert(out.end(), image.begin(), image.end());
    WriteU16(out, descriptor + 1, 0);
    WriteU16(out, descriptor + 3, 0);
    out.push_back(TRAILER);
    return out;
}

// Example: a delay of 5 gives 50 ms; 4, 0 and -1 give 100 ms.
int FrameDelayMilliseconds(int delay) { return delay > 4 ? delay * 10 : 100; }
