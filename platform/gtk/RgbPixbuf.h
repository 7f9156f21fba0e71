#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// A new RGB pixbuf (no alpha) of a premultiplied ARGB32 picture, `stride` pixels per row: the
// colour over black. Null when it cannot be made.
inline GdkPixbuf* NewRgbPixbuf(const std::uint32_t* pixels, int width, int height, int stride) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf) return nullptr;
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* rows = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        guint8* out = rows + static_cast<std::ptrdiff_t>(y) * rowstride;
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = static_cast<guint8>(in[x] >> 16);
            out[1] = static_cast<guint8>(in[x] >> 8);
            out[2] = static_cast<guint8>(in[x]);
        }
    }
    return pixbuf;
}

}  // namespace platform
