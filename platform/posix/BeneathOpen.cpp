#include "platform/posix/BeneathOpen.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::atomic<bool> walkForTesting { false };

// The names of a relative path, without empty ones and ".".
void PushNamesFront(std::string_view path, std::deque<std::string>* names) {
    std::vector<std::string> found;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") found.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    names->insert(names->begin(), found.begin(), found.end());
}

// Kernels before 5.6 have no openat2; the walk is then made here, by the same rules. Name by
// name from the root, each name is opened relative to the directory before it without following
// a link, so a link swapped in meanwhile is met as a link and never passed through. A link's
// target is walked in place of its name; ".." returns to the directory the walk came from and
// never rises above the root, even on the way back in; an absolute target, or more than
// MAX_LINKS links, ends the walk. -1 with errno set when the walk fails.
int OpenBeneathByWalk(int rootFd, const char* relative) {
    constexpr int MAX_LINKS = 40;
    std::vector<int> directories;  // the directories walked into below the root, innermost last
    auto fail = [&directories](int error) {
        for (int fd : directories) close(fd);
        errno = error;
        return -1;
    };
    std::deque<std::string> names;
    PushNamesFront(relative, &names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            if (directories.empty()) return fail(EXDEV);
            close(directories.back());
            directories.pop_back();
            continue;
        }
        const int at = directories.empty() ? rootFd : directories.back();
        const bool last = names.empty();
        const int flags = (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
        int fd = openat(at, name.c_str(), flags);
        if (fd >= 0 && last) {
            for (int directory : directories) close(directory);
            return fd;
        }
        if (fd >= 0) {
            directories.push_back(fd);
            continue;
        }
        // A link is refused as ELOOP (the last name) or ENOTDIR (a directory on the way).
        const int error = errno;
        if (error != ELOOP && error != ENOTDIR) return fail(error);
        char target[PATH_MAX];
        ssize_t length = readlinkat(at, name.c_str(), target, sizeof target);
        if (length < 0) return fail(error);
        if (static_cast<std::size_t>(length) == sizeof target || ++links > MAX_LINKS) return fail(ELOOP);
        if (length == 0 || target[0] == '/') return fail(EXDEV);
        PushNamesFront(std::string_view(target, static_cast<std::size_t>(length)), &names);
    }
    // The path ends in a directory (a link to one, or "..").
    return fail(EISDIR);
}

}  // namespace

int OpenFileBeneath(int rootFd, const char* relative, struct stat* status) {
    static std::atomic<bool> haveOpenat2 { true };
    int fd = -1;
    if (haveOpenat2.load(std::memory_order_relaxed) && !walkForTesting) {
        struct open_how how = {};
        how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative, &how, sizeof how));
        // Old kernels lack the call, and some sandboxes refuse it as not permitted; the walk here
        // keeps the same rules, so it takes over for good.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) haveOpenat2.store(false, std::memory_order_relaxed);
    }
    if (!haveOpenat2.load(std::memory_order_relaxed) || walkForTesting) fd = OpenBeneathByWalk(rootFd, relative);
    if (fd < 0) return -1;
    if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

void SetBeneathWalkForTesting(bool walk) { walkForTesting = walk; }

}  // namespace platform
