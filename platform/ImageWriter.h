#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class NewFileResult {
    WRITTEN,
    EXISTS,  // something is at the path already (a file, a directory, a link); it is left alone
    FAILED,  // nothing could be written; no file is left behind
};

// Encodes width × height premultiplied ARGB32 pixels (0xAARRGGBB, the toolkit's format; rows
// `stride` pixels apart, top row first) as a JPEG at the encoder's default quality and stores it
// as a new file at `path` (a host path). The file is created exclusively, so no existing entry
// is ever replaced, and a link at `path` is not followed. A JPEG has no alpha: the pixels are
// drawn over black. Sides must lie between 1 and JPEG_MAX_SIDE. Any thread; no display needed.
NewFileResult WriteNewJpegFile(const std::string& path, const std::uint32_t* pixels, int width, int height, int stride);

inline constexpr int JPEG_MAX_SIDE = 65500;

}  // namespace platform
