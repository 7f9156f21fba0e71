#pragma once

// Icon files: several sizes of one picture in one file, as 32-bit bitmap entries with straight
// alpha (what every icon reader understands).

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace skin_drawing {

// The icon file's bytes for ARGB32 pictures, in the order given (each at most 256 pixels a side).
std::string EncodeIco(const std::vector<cairo_surface_t*>& sizes);
bool WriteIco(const std::filesystem::path& path, const std::vector<cairo_surface_t*>& sizes);

}  // namespace skin_drawing
