/*
 * Works out where a named single-instance port lies and moves the bytes between its holder and its
 * client. LocatePort turns a name into a PortLocation: a socket file in a private runtime
 * directory with a lock path beside it, or else an abstract name scoped by user and session.
 * ListenAt and ConnectTo take that location to open either end, PeerIsSameUser checks who is on
 * the other side, and ReadExactly and WriteAll move whole frames. InstancePortLocation renders the
 * same location as text, with "@" marking an abstract name.
 */
#include "platform/posix/InstanceSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/InstancePort.h"

namespace platform {
namespace {

// A listener whose queue is full, one that never accepts, is given this long; a holder of ours
// accepts at once.
constexpr int CONNECT_MS = 500;

std::uint64_t Fnv1a(const std::string& text) {
    // Each byte is XORed in and the product wraps modulo 2^64, so equal text always yields equal
    // hashes; a name that is too long or unfit for a path is replaced by this value.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char text[17];
    // Sixteen zero-padded lowercase digits plus the terminator fill the 17 bytes, so 255 becomes
    // "00000000000000ff".
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// $XDG_RUNTIME_DIR when it is a directory of this user that nobody else may enter: nothing in it
// can belong to another user, so no one else can take a port there first.
std::optional<std::string> PrivateRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return std::nullopt;
    struct stat info {};
    // Any group or other permission bit (mode & 077) rules the directory out, as do another owner
    // and anything that is not a directory.
    if (stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        return std::nullopt;
    }
    std::string directory = runtime;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // Trailing slashes are dropped so the path joins cleanly; a value that reduces to the root is
    // refused.
    if (directory == "/") return std::nullopt;
    return directory;
}

// Waits until `socket` can be read; false on time-out or when `socket` hung up with nothing left.
bool WaitReadable(int socket, int timeoutMs) {
    pollfd entry { socket, POLLIN, 0 };
    for (;;) {
        int ready = poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // POLLHUP and POLLERR count as ready so the following recv reports the hang-up instead of
        // waiting out the time-out; an interrupted poll starts again with the full time-out.
        return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR));
    }
}

}  // namespace

bool LocatePort(const std::string& name, PortLocation& location) {
    location = PortLocation {};
    location.address.sun_family = AF_UNIX;
    // A name holding "/" or a NUL byte could leave the directory or cut the path short, so such a
    // name is used only in hashed form; the two-character string lets find_first_of see the NUL.
    const bool plainName = name.find_first_of(std::string("/\0", 2)) == std::string::npos;
    if (auto runtime = PrivateRuntimeDirectory()) {
        // For example, runtime "/run/user/1000" and name "main" give
        // "/run/user/1000/tlv-port.main" with the lock "/run/user/1000/tlv-port.main.lock".
        std::string path = *runtime + "/tlv-port." + (plainName ? name : "#" + Hex(Fnv1a(name)));
        // A path that does not fit with its terminator is retried with the fixed-length hash; if
        // even that is too long, the abstract name below is used.
        if (path.size() + 1 > sizeof location.address.sun_path) path = *runtime + "/tlv-port.#" + Hex(Fnv1a(name));
        if (path.size() + 1 <= sizeof location.address.sun_path) {
            std::memcpy(location.address.sun_path, path.c_str(), path.size() + 1);
            location.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
            location.socketPath = path;
            location.lockPath = path + ".lock";
            return true;
        }
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The prefix carries the user id and a hash of XDG_RUNTIME_DIR (of the empty string when
    // unset), so different users and sessions get different names.
    std::string text = "tlv-port." + std::to_string(getuid()) + "." + Hex(Fnv1a(runtime ? runtime : "")) + ".";
    // A name too long for the address is replaced by its hash.
    if (text.size() + name.size() + 1 > sizeof location.address.sun_path) {
        // The extra byte counted in the test is the leading zero of the abstract address.
        text += "#" + Hex(Fnv1a(name));
    } else {
        text += name;
    }
    // sun_path[0] stays zero from the reset above, which makes the name abstract; the text follows
    // from byte 1 with no terminator, and length counts exactly those bytes.
    std::memcpy(location.address.sun_path + 1, text.data(), text.size());
    location.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    return true;
}

bool PeerIsSameUser(int socket) {
    ucred credentials {};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED reports the credentials the peer had when the connection was made; a failed
    // query counts as another user.
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

int ConnectTo(const PortLocation& location) {
    // Non-blocking so that a full listen queue fails at once with EAGAIN instead of hanging; the
    // loop retries every 10 ms until CONNECT_MS has passed.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CONNECT_MS);
    while (connect(fd, reinterpret_cast<const sockaddr*>(&location.address), location.length) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            poll(nullptr, 0, 10);
            continue;
        }
        close(fd);
        return -1;
    }
    // The returned socket is switched back to blocking, so WriteAll's send waits instead of
    // failing with EAGAIN.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ListenAt(const PortLocation& location) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&location.address), location.length) != 0 || listen(fd, 16) != 0) {
        // errno is saved around close so the caller sees why bind or listen failed, for instance
        // EADDRINUSE when the address is already taken.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool ReadExactly(int socket, void* data, std::size_t size, int timeoutMs) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        if (!WaitReadable(socket, timeoutMs)) return false;
        // The time-out applies to each wait, so a peer sending bytes slowly can take longer in
        // total; recv returning 0 means the other end closed.
        ssize_t got = recv(socket, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int socket, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of SIGPIPE; a return of 0 also
        // counts as failure so the loop cannot spin.
        ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::string InstancePortLocation(const std::string& name) {
    PortLocation location;
    if (!LocatePort(name, location)) return {};
    if (!location.socketPath.empty()) return location.socketPath;
    // The length minus the address header and the leading zero byte is the abstract name's own
    // size, shown after "@".
    const std::size_t length = location.length - offsetof(sockaddr_un, sun_path) - 1;
    return "@" + std::string(location.address.sun_path + 1, length);
}

}  // namespace platform
