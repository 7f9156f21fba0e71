#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A picture as the clipboard holds it: opaque ARGB32 pixels (0xFFRRGGBB), row after row.
struct ClipboardImage {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint32_t> pixels;
    std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Replaces what the desktop's clipboard holds by a picture of width × height premultiplied ARGB32
// pixels (the toolkit's format; rows `stride` pixels apart). The picture is opaque on the
// clipboard: the pixels are drawn over black. It stays there while the program runs and nothing
// else takes the clipboard. False when there is no clipboard (no display) or the picture is
// empty. User-interface thread.
bool SetClipboardImage(const std::uint32_t* pixels, int width, int height, int stride);

// The picture the clipboard holds, whoever put it there; nothing when it holds none. Runs the
// main loop while the clipboard's owner answers. User-interface thread.
std::optional<ClipboardImage> ReadClipboardImage();

// Replaces what the desktop's clipboard holds by UTF-8 text, which stays there while the program
// runs and nothing else takes the clipboard. False when there is no clipboard (no display).
// User-interface thread.
bool SetClipboardText(const std::string& text);

// The text the clipboard holds, whoever put it there; nothing when it holds none. Runs the main
// loop while the clipboard's owner answers. User-interface thread.
std::optional<std::string> ReadClipboardText();

}  // namespace platform
