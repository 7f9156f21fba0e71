/*
 * Builds GIF files in memory. Encode writes the header, the optional global colour table, the
 * looping and comment extensions, and then each frame's optional graphic control extension,
 * descriptor, optional local table and image data. CompressImageData turns palette indices into a
 * variable-width LZW code stream through BitWriter, then cuts it into length-prefixed sub-blocks
 * with PutSubBlocks. Quantize is a separate step that produces the palette and index frames Encode
 * expects. It coarsens every colour channel evenly until all the opaque colours fit, and gives all
 * transparent pixels one shared slot.
 */
#include "tools/GifWriter.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace gif_writer {
namespace {

// Codes never grow past 12 bits, so the table holds at most 4096 codes before it must be cleared.
constexpr int MAX_CODE_BITS = 12;
constexpr int MAX_CODES = 1 << MAX_CODE_BITS;

// Writes a 16-bit value little-endian, low byte first. Values above 65535 lose their high bits.
void PutU16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Bits needed for a palette: 2^bits entries, at least 2.
int PaletteBits(const Palette& palette) {
    int bits = 1;
    while ((1u << bits) < palette.size() && bits < 8) ++bits;
    return bits;
}

// Pads up to 2^bits entries with black, and writes each 0xRRGGBB colour as its red, green and blue
// bytes.
void PutPalette(std::vector<std::uint8_t>& out, const Palette& palette, int bits) {
    for (int i = 0; i < (1 << bits); ++i) {
        std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
}

// Each sub-block is one length byte followed by up to 255 bytes. For example, 300 bytes become
// blocks of 255 and 45, then the zero terminator. Empty input writes only the terminator.
void PutSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t pos = 0; pos < bytes.size(); pos += 255) {
        std::size_t n = std::min<std::size_t>(255, bytes.size() - pos);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    out.push_back(0);
}

// Codes packed least significant bit first.
class BitWriter {
public:
    void Put(int code, int bits) {
        m_buffer |= static_cast<std::uint32_t>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    // The last partial byte is written with its unused high bits set to zero. The writer is left
    // empty and can be reused.
    std::vector<std::uint8_t> Finish() {
        if (m_count > 0) m_bytes.push_back(static_cast<std::uint8_t>(m_buffer & 0xFF));
        m_buffer = 0;
        m_count = 0;
        return std::move(m_bytes);
    }

private:
    std::uint32_t m_buffer { 0 };
    int m_count { 0 };
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace

// Worked example with minCodeSize 2: the clear code is 4, the end code is 5, new entries start at
// 6, and codes start 3 bits wide. The table holds only strings longer than one index; single
// indices are their own codes.
std::vector<std::uint8_t> CompressImageData(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    BitWriter bits;
    int codeSize = minCodeSize + 1;
    int next = end + 1;
    // (prefix code << 8 | next index) -> code.
    std::unordered_map<std::uint32_t, int> table;
    bits.Put(clear, codeSize);
    if (!indices.empty()) {
        // Indices are masked below the clear code, so an index that is out of range for the
        // palette wraps instead of colliding with the clear or end codes.
        int prefix = indices[0] & (clear - 1);
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int index = indices[i] & (clear - 1);
            // The prefix is below 4096 and the index is below 256, so the pair packs into one
            // 32-bit key without overlap.
            const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(index);
            auto found = table.find(key);
            // The current string plus this index is already known, so the string grows and nothing
            // is written yet.
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            // Writes the longest known string, then gives the string extended by this index the
            // next free code.
            bits.Put(prefix, codeSize);
            table.emplace(key, next++);
            // The decoder adds its entries one code later than this side, so the wider codes
            // begin once the table has passed the current width.
            if (next > (1 << codeSize) && codeSize < MAX_CODE_BITS) ++codeSize;
            // When the table is full, a clear code is written at the current width (12 bits), and
            // both sides start again from the minimum width and an empty table.
            if (next == MAX_CODES) {
                bits.Put(clear, codeSize);
                table.clear();
                codeSize = minCodeSize + 1;
                next = end + 1;
            }
            // The index that did not match starts the next string.
            prefix = index;
        }
        bits.Put(prefix, codeSize);
    }
    // The end code goes out at the width current at that point. An empty input still produces
    // clear, end and the sub-block terminator.
    bits.Put(end, codeSize);
    std::vector<std::uint8_t> out;
    PutSubBlocks(out, bits.Finish());
    return out;
}

std::vector<std::uint8_t> Encode(const Picture& picture) {
    std::vector<std::uint8_t> out = { 'G', 'I', 'F', '8', '9', 'a' };
    PutU16(out, picture.width);
    PutU16(out, picture.height);
    const int globalBits = PaletteBits(picture.palette);
    if (picture.palette.empty()) {
        // Without a global table, the flags carry only the colour resolution, and the table bit
        // stays clear.
        out.push_back(0x70);  // colour resolution 8 bits, no table
    } else {
        // The table-present bit, the resolution, and the size as bits - 1. For example, five
        // colours give 3 bits and a flag byte of 0xF2.
        out.push_back(static_cast<std::uint8_t>(0x80 | 0x70 | (globalBits - 1)));
    }
    out.push_back(static_cast<std::uint8_t>(picture.backgroundIndex));
    out.push_back(0);  // pixel aspect ratio
    if (!picture.palette.empty()) PutPalette(out, picture.palette, globalBits);

    if (picture.loop) {
        // The looping application extension, copied byte for byte ahead of the frames.
        const std::uint8_t loop[] = { 0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                      'E',  '2',  '.', '0', 3,   1,   0,   0,   0 };
        out.insert(out.end(), std::begin(loop), std::end(loop));
    }
    if (!picture.comment.empty()) {
        // The comment extension introducer and label. The text follows as ordinary sub-blocks.
        out.push_back(0x21);
        out.push_back(0xFE);
        PutSubBlocks(out, std::vector<std::uint8_t>(picture.comment.begin(), picture.comment.end()));
    }

    for (const Frame& frame : picture.frames) {
        if (frame.delay >= 0) {
            const bool transparent = frame.transparentIndex >= 0;
            out.insert(out.end(), { 0x21, 0xF9, 4 });
            // The disposal method fills bits 2 to 4, and bit 0 marks whether the transparent index
            // is valid.
            out.push_back(static_cast<std::uint8_t>(((frame.disposal & 0x07) << 2) | (transparent ? 1 : 0)));
            PutU16(out, frame.delay);
            out.push_back(static_cast<std::uint8_t>(transparent ? frame.transparentIndex : 0));
            // Terminates the graphic control block.
            out.push_back(0);
        }
        out.push_back(0x2C);
        PutU16(out, frame.left);
        PutU16(out, frame.top);
        PutU16(out, frame.width);
        PutU16(out, frame.height);
        // A frame without its own palette sizes its code width from the global palette.
        const Palette& palette = frame.localPalette.empty() ? picture.palette : frame.localPalette;
        const int bits = PaletteBits(palette);
        if (frame.localPalette.empty()) {
            // No local table and no interlacing.
            out.push_back(0);
        } else {
            out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
            PutPalette(out, frame.localPalette, bits);
        }
        // GIF needs a minimum code size of at least 2, so a two-colour palette (1 bit) still uses
        // 2.
        const int minCodeSize = std::max(2, bits);
        out.push_back(static_cast<std::uint8_t>(minCodeSize));
        const std::vector<std::uint8_t> data = CompressImageData(frame.indices, minCodeSize);
        out.insert(out.end(), data.begin(), data.end());
    }
    // The trailer byte ends the file.
    out.push_back(0x3B);
    return out;
}

Quantized Quantize(const std::vector<std::vector<std::uint8_t>>& framesRgba) {
    bool anyTransparent = false;
    // Any pixel with alpha below 128 anywhere in any frame reserves one palette slot. That leaves
    // 255 slots for colours instead of 256.
    for (const auto& rgba : framesRgba)
        for (std::size_t i = 3; i < rgba.size(); i += 4) anyTransparent |= rgba[i] < 128;
    const std::size_t room = anyTransparent ? 255 : 256;

    // Keep the top `keep` bits of each channel; fewer until the colours fit.
    for (int keep = 8; keep >= 1; --keep) {
        // Keeps the top `keep` bits of each channel. For example, keep 5 gives mask 0xF8. At keep
        // 1 at most 8 colours can remain.
        const std::uint32_t mask = (0xFFu << (8 - keep)) & 0xFFu;
        auto reduce = [&](const std::uint8_t* p) { return (p[0] & mask) << 16 | (p[1] & mask) << 8 | (p[2] & mask); };
        // The ordered map gives a palette sorted by colour value. Its mapped values become the
        // palette indices below.
        std::map<std::uint32_t, int> colours;
        for (const auto& rgba : framesRgba)
            for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
                if (rgba[i + 3] >= 128) colours.emplace(reduce(&rgba[i]), 0);
        // Too many distinct colours at this precision, so the next pass keeps one bit fewer in
        // each channel.
        if (colours.size() > room) continue;

        Quantized result;
        for (auto& [colour, index] : colours) {
            index = static_cast<int>(result.palette.size());
            result.palette.push_back(colour);
        }
        // The transparent slot always comes after all the colours and holds black.
        if (anyTransparent) {
            result.transparentIndex = static_cast<int>(result.palette.size());
            result.palette.push_back(0);
        }
        for (const auto& rgba : framesRgba) {
            std::vector<std::uint8_t> indices;
            indices.reserve(rgba.size() / 4);
            for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
                indices.push_back(static_cast<std::uint8_t>(rgba[i + 3] >= 128 ? colours[reduce(&rgba[i])]
                                                                               : result.transparentIndex));
            result.frames.push_back(std::move(indices));
        }
        return result;
    }
    return {};
}

}  // namespace gif_writer
