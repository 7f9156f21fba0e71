#pragma once

#include <chrono>
#include <thread>

namespace test {

// Polls `done` until it holds or `timeout` passes; true when it held. For state that other threads
// or processes change; a test that needs the user-interface thread's messages delivered while it
// waits pumps them instead (platform::MessageQueue::PumpUntil).
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace test
