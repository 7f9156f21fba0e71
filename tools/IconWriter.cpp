/*
 * Builds an icon file in memory from cairo surfaces. Each surface is first encoded as a 40-byte
 * bitmap header, bottom-up BGRA rows taken from the straight RGBA of StraightRgba, and an all-zero
 * mask. The file header and one 16-byte directory entry per image follow, each entry pointing at
 * its image by running offset, and then the images in the same order. WriteIco writes those bytes
 * to a file through WriteBytes.
 */
#include "tools/IconWriter.h"

#include <cstdint>

#include "tools/SkinDrawing.h"

namespace skin_drawing {

std::string EncodeIco(const std::vector<cairo_surface_t*>& sizes) {
    std::string out;
    // Little-endian writers into the file itself. The i16 and i32 below write into one image's
    // bytes instead.
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    std::vector<std::string> images;
    for (cairo_surface_t* s : sizes) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        std::vector<std::uint8_t> rgba = StraightRgba(s);
        std::string image;
        auto i16 = [&](unsigned v) {
            image.push_back(static_cast<char>(v & 0xFF));
            image.push_back(static_cast<char>(v >> 8));
        };
        auto i32 = [&](unsigned v) {
            i16(v & 0xFFFF);
            i16(v >> 16);
        };
        i32(40);
        i32(w);
        // The height is doubled because the bitmap covers both the colour rows and the mask rows
        // that follow them.
        i32(h * 2);
        i16(1);
        // One plane and 32 bits per pixel. The six zero fields leave the image uncompressed, with
        // no colour table.
        i16(32);
        i32(0);
        i32(0);
        i32(0);
        i32(0);
        i32(0);
        i32(0);
        // Bitmap rows are stored bottom row first, with each pixel as blue, green, red, alpha.
        for (int y = h - 1; y >= 0; --y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                image.push_back(static_cast<char>(p[2]));
                image.push_back(static_cast<char>(p[1]));
                image.push_back(static_cast<char>(p[0]));
                image.push_back(static_cast<char>(p[3]));
            }
        }
        // Each mask row is 1 bit per pixel, padded to a multiple of 4 bytes. For example, a width
        // of 48 gives 2 words, or 8 bytes.
        const int maskRow = ((w + 31) / 32) * 4;
        // An all-zero mask leaves visibility to the alpha channel.
        image.append(static_cast<std::size_t>(maskRow) * h, '\0');
        images.push_back(image);
    }
    // Reserved 0, type 1 for an icon, then the image count.
    u16(0);
    u16(1);
    u16(static_cast<unsigned>(sizes.size()));
    // Image data starts after the 6-byte header and the 16-byte entries. For example, three sizes
    // start at offset 54.
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int w = cairo_image_surface_get_width(sizes[i]), h = cairo_image_surface_get_height(sizes[i]);
        // A side of 256 is stored as 0, because the field is one byte.
        out.push_back(static_cast<char>(w >= 256 ? 0 : w));
        out.push_back(static_cast<char>(h >= 256 ? 0 : h));
        // Colour count and reserved byte, both 0, followed by the same planes and depth as the
        // bitmap header.
        out.push_back(0);
        out.push_back(0);
        u16(1);
        u16(32);
        u32(static_cast<unsigned>(images[i].size()));
        u32(offset);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const auto& image : images) out += image;
    return out;
}

bool WriteIco(const std::filesystem::path& path, const std::vector<cairo_surface_t*>& sizes) {
    return WriteBytes(path, EncodeIco(sizes));
}

}  // namespace skin_drawing
