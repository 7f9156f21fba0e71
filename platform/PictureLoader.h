#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A decoded still picture: width × height pixels, top row first, each a premultiplied ARGB32 value
// (0xAARRGGBB), the toolkit's picture format. Transparent GIF pixels have alpha 0.
struct LoadedPicture {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint32_t> pixels;
};

// Decodes a GIF (its first frame), PNG or JPEG held in memory. A picture with a side larger than
// `maxSide` is refused before its pixels are decoded. False, and `picture` empty, when the data
// is no picture the loader reads. Needs no display; any thread.
bool LoadPicture(const std::uint8_t* data, std::size_t size, int maxSide, LoadedPicture& picture);

}  // namespace platform
