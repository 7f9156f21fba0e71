// The client of the single-instance port: a second start of the client reaching the first.
#include <unistd.h>

#include <string>

#include "platform/InstancePort.h"
#include "platform/posix/InstanceSocket.h"

namespace platform {

InstancePortClient::~InstancePortClient() { Disconnect(); }

// Any earlier connection is dropped first; the new one is kept only when the peer runs as the same
// user, otherwise its socket is closed and false returned.
bool InstancePortClient::Connect(const std::string& name) {
    Disconnect();
    PortLocation location;
    if (!LocatePort(name, location)) return false;
    int fd = ConnectTo(location);
    if (fd < 0) return false;
    if (!PeerIsSameUser(fd)) {
        close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void InstancePortClient::Disconnect() {
    if (m_socket < 0) return;
    close(m_socket);
    m_socket = -1;
}

PortPostResult InstancePortClient::PostToWindow(const std::string& title, std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam, std::uint32_t timeoutMs) {
    if (m_socket < 0) return PortPostResult::NoAnswer;
    // A title longer than MAX_TITLE_LENGTH is refused without sending anything and is reported
    // like a missing window.
    if (title.size() > MAX_TITLE_LENGTH) return PortPostResult::NoWindow;
    RequestHeader header {};
    header.magic = REQUEST_MAGIC;
    header.titleLength = static_cast<std::uint32_t>(title.size());
    header.message = message;
    header.wParam = static_cast<std::uint64_t>(wParam);
    header.lParam = static_cast<std::int64_t>(lParam);
    // The frame is the header's raw bytes followed by the title with no terminator; titleLength
    // tells the reader where the title ends.
    std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
    frame += title;
    std::uint8_t answer = 0;
    // Timeouts that do not fit an int become -1; for example 0xFFFFFFFF gives -1, while 5000 stays
    // 5000.
    const int timeout = timeoutMs > 0x7FFFFFFFu ? -1 : static_cast<int>(timeoutMs);
    if (!WriteAll(m_socket, frame.data(), frame.size()) || !ReadExactly(m_socket, &answer, 1, timeout)) {
        // A late answer must not be taken for the next request's.
        Disconnect();
        return PortPostResult::NoAnswer;
    }
    // Any answer byte other than ANSWER_POSTED counts as no window.
    return answer == ANSWER_POSTED ? PortPostResult::Posted : PortPostResult::NoWindow;
}

}  // namespace platform
