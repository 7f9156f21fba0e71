/*
 * Forces a file's data to disk through fsync on a read-only descriptor, and reads a regular file's
 * size and modification time in nanoseconds, giving nothing for a missing or non-regular path.
 */
#include "platform/FileSync.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FlushToDisk(const std::string& nativePath) {
    int fd;
    do {
        fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

std::optional<FileStamp> ReadFileStamp(const std::string& nativePath) {
    struct stat status {};
    if (stat(nativePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    return FileStamp { static_cast<std::uint64_t>(status.st_size),
                       static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec };
}

}  // namespace platform
