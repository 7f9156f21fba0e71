/*
 * Moves images and text between the program and the display's CLIPBOARD selection through GTK.
 * Outgoing images are 32-bit pixel buffers wrapped by NewRgbPixbuf; incoming ones become opaque
 * 32-bit pixels. Reads block in GTK's wait calls until the clipboard owner answers. Every call
 * fails, with false or nullopt, when no display is open.
 */
#include "platform/Clipboard.h"

#include <gtk/gtk.h>

#include "platform/gtk/RgbPixbuf.h"

namespace platform {
namespace {

GtkClipboard* DesktopClipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

}  // namespace

bool SetClipboardImage(const std::uint32_t* pixels, int width, int height, int stride) {
    // Stride is compared with width, so it counts pixels per row, not bytes: width 100 with stride
    // 128 skips 28 pixels at each row's end.
    if (!pixels || width < 1 || height < 1 || stride < width) return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return false;
    GdkPixbuf* pixbuf = NewRgbPixbuf(pixels, width, height, stride);
    if (!pixbuf) return false;
    gtk_clipboard_set_image(clipboard, pixbuf);
    g_object_unref(pixbuf);
    return true;
}

std::optional<ClipboardImage> ReadClipboardImage() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    // The wait runs a nested main loop, so other events may be dispatched before this returns.
    GdkPixbuf* pixbuf = clipboard ? gtk_clipboard_wait_for_image(clipboard) : nullptr;
    if (!pixbuf) return std::nullopt;
    ClipboardImage image;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // Only 8-bit pixbufs with at least three channels are converted; any other format leaves
    // pixels empty and ends in nullopt.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels >= 3) {
        image.width = gdk_pixbuf_get_width(pixbuf);
        image.height = gdk_pixbuf_get_height(pixbuf);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
        const guint8* rows = gdk_pixbuf_read_pixels(pixbuf);
        for (int y = 0; y < image.height; ++y) {
            const guint8* in = rows + static_cast<std::ptrdiff_t>(y) * rowstride;
            for (int x = 0; x < image.width; ++x, in += channels) {
                // Red lands in bits 16–23, green in 8–15, blue in 0–7, alpha forced to 0xFF; a
                // fourth channel is skipped by the stride, so (10, 20, 30, 128) reads as
                // 0xFF0A141E.
                image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                    0xFF000000u | (std::uint32_t { in[0] } << 16) | (std::uint32_t { in[1] } << 8) | in[2];
            }
        }
    }
    g_object_unref(pixbuf);
    // Also nullopt for a pixbuf with zero width or height.
    if (image.pixels.empty()) return std::nullopt;
    return image;
}

bool SetClipboardText(const std::string& text) {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return false;
    // The explicit length also copies bytes after an embedded NUL.
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    return true;
}

std::optional<std::string> ReadClipboardText() {
    GtkClipboard* clipboard = DesktopClipboard();
    gchar* text = clipboard ? gtk_clipboard_wait_for_text(clipboard) : nullptr;
    if (!text) return std::nullopt;
    std::string result = text;
    // The text is GLib-allocated and is released with g_free once copied.
    g_free(text);
    return result;
}

}  // namespace platform
