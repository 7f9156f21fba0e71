#pragma once

// The local socket of the single-instance port, shared by its holder (InstanceHolder.cpp) and its
// client (InstanceClient.cpp): where a port lies, how its ends connect, and the frames they
// exchange. Platform code only.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One request: this header, then `titleLength` bytes of title. The answer is one byte.
struct RequestHeader {
    std::uint32_t magic;
    std::uint32_t titleLength;
    std::uint32_t message;
    std::uint32_t reserved;
    std::uint64_t wParam;
    std::int64_t lParam;
};
constexpr std::uint32_t REQUEST_MAGIC = 0x504C5654;  // "TVLP"
constexpr std::uint32_t MAX_TITLE_LENGTH = 4096;
constexpr std::uint8_t ANSWER_NO_WINDOW = 0;
constexpr std::uint8_t ANSWER_POSTED = 1;

// Where a port lives: a socket in the user's private runtime directory, guarded by a lock file
// beside it, or else an abstract socket name.
struct PortLocation {
    sockaddr_un address {};
    socklen_t length { 0 };
    std::string socketPath;  // empty for an abstract name
    std::string lockPath;
};

// The port of a name: in the private runtime directory when there is one and the path fits a
// socket address; otherwise an abstract name made of the user, the session (runtime directory)
// and the name. Abstract names vanish with the last socket bound to them, so a dead holder leaves
// nothing; a socket file left by a dead holder is replaced by the next one.
bool LocatePort(const std::string& name, PortLocation& location);

// Anyone on the machine may bind or reach an abstract name; only the user's own processes count.
bool PeerIsSameUser(int socket);

// A blocking connection to the port's listener; -1 when nobody listens or it does not accept soon.
int ConnectTo(const PortLocation& location);
// A socket bound to the port and listening; -1 with errno set when the address cannot be bound.
int ListenAt(const PortLocation& location);

// Reads exactly `size` bytes, each part within `timeoutMs` (-1: no limit). False on time-out, or
// when the other end closed or failed first.
bool ReadExactly(int socket, void* data, std::size_t size, int timeoutMs);
// Writes all `size` bytes; a peer that has gone makes it false, never a signal.
bool WriteAll(int socket, const void* data, std::size_t size);

}  // namespace platform
