#include "platform/FileSync.h"

#include <errno.h>
#include <fcntl.h>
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

}  // namespace platform
