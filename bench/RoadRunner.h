#pragma once

// What the benchmarks' own programs share: the moments they print for the scripts that drive
// them, their arguments, the road's steps and the floors' one window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Application.h"
#include "platform/MainLoopTimer.h"
#include "platform/Window.h"

namespace bench {

// Prints "NAME NS" on a line of its own and flushes it at once, NS being `at` on the steady clock
// in nanoseconds: the system's monotonic clock, the one Python's time.monotonic_ns() reads.
void PrintMoment(const char* name, std::chrono::steady_clock::time_point at);
// The same for now.
void Mark(const char* step);

// A whole argument of milliseconds, at most ten minutes.
bool ParseMs(const char* text, std::uint32_t& value);

// The road's pauses and its patience, in milliseconds.
struct RoadTiming {
    std::uint32_t settleMs { 2000 };    // after the login page and after the hall: a player's time
    std::uint32_t holdMs { 4000 };      // the game held open
    std::uint32_t timeoutMs { 30000 };  // for each step
};

enum class OptionRead { NotTiming, Read, Bad };
// When argv[i] is --settle-ms, --hold-ms or --timeout-ms, reads its value into `timing` and moves
// `i` onto the value.
OptionRead ReadTimingOption(int argc, char** argv, int& i, RoadTiming& timing);

// A top-level window of `width` × `height` centred on the primary work area, where the client
// places its login window.
platform::WindowRect CentredOnScreen(int width, int height);

// Walks a road one step at a time: awaits a named step within the time-out, prints it once reached
// (Mark), and pauses between steps. One step is awaited at a time; a step that is not awaited is
// not printed, so a late or repeated event cannot add a line.
class RoadRunner {
public:
    // `program` names the failures on stderr; `onFail` runs after a failure has been printed (the
    // program sets its exit status and closes its windows).
    RoadRunner(std::string program, RoadTiming timing, std::function<void()> onFail);
    RoadRunner(const RoadRunner&) = delete;
    RoadRunner& operator=(const RoadRunner&) = delete;

    // Awaits `step` from now; fails with "no STEP" after the time-out.
    void Expect(const std::string& step);
    // The awaited step; empty when none is.
    const std::string& Awaited() const { return m_step; }
    // When `step` is the awaited one: prints it and awaits nothing more. Answers whether it was.
    bool Reach(const std::string& step);
    // Prints "PAGE-committed" while "PAGE-loaded" is awaited: the page's address is fixed. A load
    // that fails finishes without it.
    void Committed(const std::string& page);
    // Runs `next` after the settle pause.
    void Settle(std::function<void()> next);
    // Holds for the hold time, prints "done" and runs `end`.
    void HoldThenEnd(std::function<void()> end);
    // Prints "PROGRAM: WHY" on stderr, stops awaiting and pausing, and runs onFail.
    void Fail(const std::string& why);
    // Stops awaiting and pausing without a word.
    void Stop();

private:
    std::string m_program;
    RoadTiming m_timing;
    std::function<void()> m_onFail;
    std::string m_step;
    platform::MainLoopTimer m_pause;
    platform::MainLoopTimer m_watchdog;
};

// A floor's application: the toolkit and one undecorated window centred on the screen, whose end
// ends the program.
class FloorApp : public platform::Application, public platform::WindowClient {
public:
    FloorApp(const FloorApp&) = delete;
    FloorApp& operator=(const FloorApp&) = delete;

    // Overridden from platform::WindowClient:
    void OnClose() override { CloseWindow(); }
    void OnDestroy() override;

protected:
    // `program` names it in the one complaint it makes, a missing display.
    explicit FloorApp(std::string program) : m_program(std::move(program)) {}
    ~FloorApp() override = default;

    // Opens the toolkit and the window, titled `title`, not yet shown. Without a display it says so
    // and sets the exit status 2.
    bool OpenWindow(const std::string& title, int width, int height);
    platform::Window& Window() { return *m_window; }
    // Shows the window, from now on the program's main window.
    void ShowWindow();
    void CloseWindow();
    // Drops what lives in the window (its web view) as the window goes.
    virtual void OnWindowGone() {}

private:
    std::string m_program;
    std::unique_ptr<platform::Window> m_window;
};

}  // namespace bench
