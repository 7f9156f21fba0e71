// The holder of the single-instance port: the first start of the client, answering the others.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/InstancePort.h"
#include "platform/Window.h"
#include "platform/posix/InstanceSocket.h"

namespace platform {
namespace {

// A connection that sends nothing for this long is closed, and a holder whose user-interface
// thread does not answer within this time lets the asker go without an answer.
constexpr int IDLE_CONNECTION_MS = 30000;
constexpr int HOLDER_ANSWER_MS = 10000;

// Takes a port in the private runtime directory. The lock file decides who holds it: the kernel
// drops the lock with its holder, however the holder ends, and only the lock's owner replaces the
// socket file, which a holder that died leaves behind.
PortHoldResult ListenInRuntimeDirectory(const PortLocation& location, int& listenSocket, int& lockFile) {
    int lock = open(location.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return PortHoldResult::Failed;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lock);
        return error == EWOULDBLOCK ? PortHoldResult::InUse : PortHoldResult::Failed;
    }
    unlink(location.socketPath.c_str());
    listenSocket = ListenAt(location);
    if (listenSocket < 0) {
        close(lock);
        return PortHoldResult::Failed;
    }
    lockFile = lock;
    return PortHoldResult::Held;
}

// Takes an abstract port. A name in use is asked who holds it: one of this user's processes is an
// instance; any other user could have bound the name first, and that is no instance of ours.
PortHoldResult ListenAbstract(const PortLocation& location, int& listenSocket) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        listenSocket = ListenAt(location);
        if (listenSocket >= 0) return PortHoldResult::Held;
        if (errno != EADDRINUSE) return PortHoldResult::Failed;
        int probe = ConnectTo(location);
        if (probe < 0) continue;  // its holder has just gone, or it does not listen
        const bool sameUser = PeerIsSameUser(probe);
        close(probe);
        return sameUser ? PortHoldResult::InUse : PortHoldResult::InUseByOtherUser;
    }
    return PortHoldResult::Failed;
}

// The answer to one request. The user-interface thread writes it to the asker itself, right
// after posting: a close message it posts may end the process before the connection's thread
// runs again, and the asker must still learn that the message was posted.
struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    int socket { -1 };
    bool done { false };       // answered, or the answer could not be written
    bool written { false };    // the answer byte is on its way to the asker
    bool abandoned { false };  // the connection stopped waiting; its socket may be closed any time
};

struct PortRequest : MessagePayload {
    std::string title;
    std::uint32_t message { 0 };
    std::uintptr_t wParam { 0 };
    std::intptr_t lParam { 0 };
    std::shared_ptr<Answer> answer;
};

constexpr std::uint32_t MSG_PORT_REQUEST = 1;

}  // namespace

// The user-interface thread's side of the holder: looks the window up and posts to it.
class PortResponder : public MessageTarget {
public:
    explicit PortResponder(InstancePort::WindowLookup lookup) : m_lookup(std::move(lookup)) {}

protected:
    // Overridden from MessageTarget:
    void OnMessage(Message& message) override {
        if (message.id != MSG_PORT_REQUEST || !message.payload) return;
        auto* request = static_cast<PortRequest*>(message.payload.get());
        TargetId window = m_lookup(request->title);
        bool posted =
            window != 0 && MessageQueue::Instance().Post(window, request->message, request->wParam, request->lParam);
        Answer& answer = *request->answer;
        std::lock_guard lock(answer.mutex);
        if (answer.abandoned) return;
        // One byte to a local socket whose asker waits for it: it fits in the buffer at once.
        const std::uint8_t byte = posted ? ANSWER_POSTED : ANSWER_NO_WINDOW;
        ssize_t sent;
        do {
            sent = send(answer.socket, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (sent < 0 && errno == EINTR);
        answer.written = sent == 1;
        answer.done = true;
        answer.given.notify_all();
    }

private:
    InstancePort::WindowLookup m_lookup;
};

struct InstancePort::State {
    int listenSocket { -1 };
    int lockFile { -1 };     // held while the port is, when it lies in the runtime directory
    std::string socketPath;  // the socket file there, removed on release
    int wakeRead { -1 };
    int wakeWrite { -1 };
    std::atomic<bool> stopping { false };
    TargetId responder { 0 };
    std::thread acceptThread;

    struct Connection {
        int socket;
        std::thread thread;
        std::atomic<bool> finished { false };
    };
    std::mutex connectionsMutex;
    std::list<Connection> connections;

    void AcceptLoop();
    void Serve(Connection& connection);
    void ReapFinished();
};

void InstancePort::State::AcceptLoop() {
    for (;;) {
        pollfd entries[2] = { { listenSocket, POLLIN, 0 }, { wakeRead, POLLIN, 0 } };
        int ready = poll(entries, 2, -1);
        if (stopping.load()) return;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!(entries[0].revents & POLLIN)) continue;
        int socket = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        if (!PeerIsSameUser(socket)) {
            close(socket);
            continue;
        }
        ReapFinished();
        std::lock_guard lock(connectionsMutex);
        if (stopping.load()) {
            close(socket);
            return;
        }
        Connection& connection = connections.emplace_back();
        connection.socket = socket;
        try {
            connection.thread = std::thread([this, &connection] { Serve(connection); });
        } catch (const std::system_error&) {
            close(socket);
            connections.pop_back();
        }
    }
}

void InstancePort::State::ReapFinished() {
    std::lock_guard lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
        if (!it->finished.load()) {
            ++it;
            continue;
        }
        it->thread.join();
        close(it->socket);
        it = connections.erase(it);
    }
}

void InstancePort::State::Serve(Connection& connection) {
    const int socket = connection.socket;
    while (!stopping.load()) {
        RequestHeader header {};
        if (!ReadExactly(socket, &header, sizeof header, IDLE_CONNECTION_MS)) break;
        if (header.magic != REQUEST_MAGIC || header.titleLength > MAX_TITLE_LENGTH) break;
        auto request = std::make_unique<PortRequest>();
        request->title.resize(header.titleLength);
        if (header.titleLength > 0 &&
            !ReadExactly(socket, request->title.data(), header.titleLength, IDLE_CONNECTION_MS))
            break;
        request->message = header.message;
        request->wParam = static_cast<std::uintptr_t>(header.wParam);
        request->lParam = static_cast<std::intptr_t>(header.lParam);
        auto answer = std::make_shared<Answer>();
        answer->socket = socket;
        request->answer = answer;

        // The queue owns the request until the responder has answered it.
        if (!MessageQueue::Instance().Post(responder, MSG_PORT_REQUEST, 0, 0, std::move(request))) break;
        bool written = false;
        {
            std::unique_lock lock(answer->mutex);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HOLDER_ANSWER_MS);
            // Released ports stop waiting within a slice.
            while (!answer->done && !stopping.load() && std::chrono::steady_clock::now() < deadline)
                answer->given.wait_for(lock, std::chrono::milliseconds(50));
            written = answer->written;
            // From here the socket may be closed, and its number reused: a late answer is dropped.
            if (!answer->done) answer->abandoned = true;
        }
        if (!written) break;
    }
    shutdown(socket, SHUT_RDWR);
    connection.finished.store(true);
}

InstancePort::InstancePort() = default;

InstancePort::~InstancePort() { Release(); }

bool InstancePort::Hold(const std::string& name, WindowLookup lookup) {
    return TryHold(name, std::move(lookup)) == PortHoldResult::Held;
}

PortHoldResult InstancePort::TryHold(const std::string& name, WindowLookup lookup) {
    if (IsHeld()) return PortHoldResult::Failed;
    PortLocation location;
    if (!LocatePort(name, location)) return PortHoldResult::Failed;

    int listenSocket = -1;
    int lockFile = -1;
    const PortHoldResult taken = location.socketPath.empty()
                                     ? ListenAbstract(location, listenSocket)
                                     : ListenInRuntimeDirectory(location, listenSocket, lockFile);
    if (taken != PortHoldResult::Held) return taken;
    auto giveUp = [&] {
        close(listenSocket);
        if (lockFile >= 0) {
            unlink(location.socketPath.c_str());
            close(lockFile);
        }
        return PortHoldResult::Failed;
    };
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) return giveUp();

    auto state = std::make_shared<State>();
    state->listenSocket = listenSocket;
    state->lockFile = lockFile;
    state->socketPath = location.socketPath;
    state->wakeRead = wake[0];
    state->wakeWrite = wake[1];
    m_responder = std::make_unique<PortResponder>(lookup ? std::move(lookup) : WindowLookup(&Window::FindTopLevel));
    state->responder = m_responder->Id();
    try {
        state->acceptThread = std::thread([raw = state.get()] { raw->AcceptLoop(); });
    } catch (const std::system_error&) {
        close(wake[0]);
        close(wake[1]);
        m_responder.reset();
        return giveUp();
    }
    m_state = std::move(state);
    return PortHoldResult::Held;
}

bool InstancePort::IsHeld() const { return m_state != nullptr; }

void InstancePort::Release() {
    if (!m_state) return;
    State& state = *m_state;
    state.stopping.store(true);
    char byte = 0;
    while (write(state.wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    state.acceptThread.join();
    // The port is free from here on: a new holder may bind the name at once. The socket file goes
    // before the lock, so no new holder's socket is ever removed.
    close(state.listenSocket);
    if (state.lockFile >= 0) {
        unlink(state.socketPath.c_str());
        close(state.lockFile);
    }
    {
        std::lock_guard lock(state.connectionsMutex);
        for (auto& connection : state.connections) shutdown(connection.socket, SHUT_RDWR);
    }
    for (auto& connection : state.connections) {
        connection.thread.join();
        close(connection.socket);
    }
    close(state.wakeRead);
    close(state.wakeWrite);
    m_state.reset();
    // Requests still queued for the responder are dropped with it.
    m_responder.reset();
}

}  // namespace platform
