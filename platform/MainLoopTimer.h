#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// A timer of the user-interface thread's main loop that belongs to no window: its tick runs on
// that thread while the loop runs (Application::Run, RunMainLoopUntil). Created, started, stopped
// and destroyed on that thread. A tick may stop, restart or destroy its own timer.
class MainLoopTimer {
public:
    MainLoopTimer() = default;
    ~MainLoopTimer();  // stops it
    MainLoopTimer(const MainLoopTimer&) = delete;
    MainLoopTimer& operator=(const MainLoopTimer&) = delete;

    // Runs `tick` once `milliseconds` from now, or every `milliseconds` when `repeat`, until
    // Stop. Starting again replaces what was set.
    void Start(std::uint32_t milliseconds, std::function<void()> tick, bool repeat = false);
    void Stop();
    // Started and not yet stopped (a one-shot timer stops as it ticks).
    bool Active() const { return m_source != 0; }

private:
    struct Ticket;
    static int OnTick(void* data);
    void Forget();

    unsigned m_source { 0 };
    Ticket* m_ticket { nullptr };  // owned by the main loop's source
    std::function<void()> m_tick;
};

// Runs the main loop of the calling thread (posted messages, timers, and window events once a
// display is open) until `done` answers true or `timeout` passes; answers `done`'s last answer.
// Attaches the message queue to the loop first.
bool RunMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace platform
