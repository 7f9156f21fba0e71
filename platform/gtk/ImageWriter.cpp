/*
 * Encodes a 32-bit pixel buffer to JPEG in memory with gdk-pixbuf and writes it to a path that
 * must not exist yet. The file is created exclusively, so an existing entry reports EXISTS instead
 * of being overwritten. A failed write or close deletes the partial file and reports FAILED.
 */
#include "platform/ImageWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <unistd.h>
#include "platform/gtk/RgbPixbuf.h"

namespace platform {
namespace {

// The JPEG bytes of the picture, or false. Premultiplied channels are the colour over black.
bool EncodeJpeg(const std::uint32_t* pixels, int width, int height, int stride, gchar** data, gsize* size) {
    GdkPixbuf* pixbuf = NewRgbPixbuf(pixels, width, height, stride);
    if (!pixbuf) return false;
    GError* error = nullptr;
    // The null after the error ends an empty option list, so the saver's default quality applies.
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, data, size, "jpeg", &error, nullptr);
    // The error text is dropped; every failure ends as false.
    if (error) g_error_free(error);
    g_object_unref(pixbuf);
    return saved;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may store fewer bytes than asked, so the loop resumes after the written part and
        // retries calls interrupted by a signal.
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

NewFileResult WriteNewJpegFile(const std::string& path, const std::uint32_t* pixels, int width, int height,
                               int stride) {
    // Sides above JPEG_MAX_SIDE are refused before any encoding.
    if (!pixels || path.empty() || width < 1 || height < 1 || width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE ||
        stride < width)
        return NewFileResult::FAILED;
    gchar* data = nullptr;
    gsize size = 0;
    if (!EncodeJpeg(pixels, width, height, stride, &data, &size)) return NewFileResult::FAILED;

    // O_EXCL with O_CREAT fails on any existing entry, a dangling link included.
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec; mode 0644 is further
        // narrowed by the umask.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // errno is read before g_free, which may change it.
        const bool exists = errno == EEXIST;
        g_free(data);
        return exists ? NewFileResult::EXISTS : NewFileResult::FAILED;
    }
    const bool written = WriteAll(fd, data, size);
    g_free(data);
    // close is checked too, as some filesystems report write errors only there; the unlink removes
    // only the file this call created.
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        return NewFileResult::FAILED;
    }
    return NewFileResult::WRITTEN;
}

}  // namespace platform
