#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ManualResetEvent.h"

namespace platform {
class HttpFileServer;
}

// The local HTTP server from which the game page loads every movie and picture: it serves the
// resource cache (update/ below the program directory) at "/" + each file's path there. The
// launcher owns one and starts it once; it runs until StopResourceServer or the owner's end.
class ResourceServer {
public:
    // Asks the owner to close; called when the server cannot start.
    using CloseRequest = std::function<void()>;

    // Told, on the server's thread, that a file the game page asked for is not in the cache; the
    // names wait in TakeMisses.
    using MissNotice = std::function<void()>;

    explicit ResourceServer(CloseRequest requestClose = {}, MissNotice missNotice = {});
    ~ResourceServer();
    ResourceServer(const ResourceServer&) = delete;
    ResourceServer& operator=(const ResourceServer&) = delete;

    // Binds a port that the system chooses on 127.0.0.1 alone (the address the game page is given;
    // no other machine may read the cache) and starts serving; true when the server runs. Once
    // started, a further call changes nothing and answers true. When the port cannot be bound,
    // appends "mg bind error" to log.txt, asks the owner to close and answers false.
    bool StartResourceServer();
    // Ends the poll thread (within about a second) and frees the server, aborting downloads in
    // progress. Does nothing when the server is not running.
    void StopResourceServer();

    // The paths below the cache that requests did not find since the last call, oldest first, each
    // once. At most MAX_MISSES wait; later ones are dropped until the owner has taken them.
    std::deque<std::string> TakeMisses();
    static constexpr std::size_t MAX_MISSES = 256;

    // The bound port (host order); 0 while the server does not run.
    std::uint16_t port { 0 };
    // Host path of the cache directory being served (UTF-8, ends with "/").
    std::string documentRoot;

private:
    void PollUntilStopped();

    void OnMiss(const std::string& relative);

    CloseRequest m_requestClose;
    MissNotice m_missNotice;
    std::mutex m_missMutex;
    std::deque<std::string> m_misses;
    std::unique_ptr<platform::HttpFileServer> m_manager;
    std::thread m_pollThread;
    platform::ManualResetEvent m_stopEvent { false };
};
