/*
 * Decodes an image from memory with a GdkPixbufLoader into premultiplied 0xAARRGGBB pixels. A
 * size-prepared handler checks the announced dimensions against maxSide before pixel memory is
 * claimed, and reports its verdict through a SizeGuard on LoadPicture's stack. LoadPicture writes
 * the data in pieces, closes the loader, checks the decoded format again, and only then copies
 * pixels with CopyPixels. On any failure picture is left empty.
 */
#include "platform/PictureLoader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace platform {
namespace {

// Shared between LoadPicture and the signal handler; refused stays set once any size has been
// rejected.
struct SizeGuard {
    int maxSide;
    bool refused { false };
};

// Asked by the loader once it knows the size, before it makes room for the pixels. A size of
// 0 × 0 makes every loader give up with an error instead of decoding.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* guard = static_cast<SizeGuard*>(data);
    if (width <= 0 || height <= 0 || width > guard->maxSide || height > guard->maxSide) {
        guard->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

void CopyPixels(GdkPixbuf* pixbuf, LoadedPicture& picture) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* rows = gdk_pixbuf_read_pixels(pixbuf);
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the pixbuf's rowstride, not width × channels, because rows may carry
        // padding.
        const guint8* p = rows + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* out = &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
        for (int x = 0; x < width; ++x, p += channels) {
            // Pixbufs without alpha are treated as fully opaque.
            const std::uint32_t a = alpha ? p[3] : 255;
            // Rounded premultiply: red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | premultiply(p[0]) << 16 | premultiply(p[1]) << 8 | premultiply(p[2]);
        }
    }
}

}  // namespace

bool LoadPicture(const std::uint8_t* data, std::size_t size, int maxSide, LoadedPicture& picture) {
    // Reset first, so every false return leaves an empty picture.
    picture = LoadedPicture {};
    if (!data || size == 0) return false;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    SizeGuard guard { maxSide };
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &guard);

    // Written in pieces, so a refused size ends the work before the rest of the data is read.
    constexpr std::size_t PIECE = 16 * 1024;
    bool written = true;
    // 40000 bytes go in as 16384, 16384 and 7232; the loop stops early if a write fails or the
    // size was refused.
    for (std::size_t offset = 0; offset < size && written && !guard.refused; offset += PIECE) {
        GError* error = nullptr;
        written = gdk_pixbuf_loader_write(loader, data + offset, std::min(PIECE, size - offset), &error);
        if (error) g_error_free(error);
    }
    GError* error = nullptr;
    // Closing happens even after a failed or refused write; its result also counts, so an image
    // whose data ended early is not accepted.
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_error_free(error);

    bool loaded = false;
    if (written && closed && !guard.refused) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // CopyPixels reads three 8-bit samples per pixel and a fourth only when alpha is set,
            // so only 8-bit RGB with at least three channels is accepted; the side limit is
            // checked again on the decoded result.
            if (gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) >= 3 &&
                gdk_pixbuf_get_width(pixbuf) > 0 && gdk_pixbuf_get_height(pixbuf) > 0 &&
                gdk_pixbuf_get_width(pixbuf) <= maxSide && gdk_pixbuf_get_height(pixbuf) <= maxSide) {
                CopyPixels(pixbuf, picture);
                loaded = true;
            }
        }
    }
    // Unreferencing the loader also releases the pixbuf it owned, which is why the pixels were
    // copied out first.
    g_object_unref(loader);
    return loaded;
}

}  // namespace platform
