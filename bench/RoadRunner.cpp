/*
 * Implements the shared bench helpers: moments printed to stdout, millisecond options, a window
 * centred on the work area, RoadRunner's steps and FloorApp's window. RoadRunner awaits one step
 * at a time through m_step. Expect sets it and starts the watchdog, and Reach or Stop clears it
 * and stops the watchdog. Fail prints, calls Stop, then runs onFail. Settle and HoldThenEnd share
 * the m_pause timer, which Stop also stops.
 */
#include "bench/RoadRunner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace bench {

void PrintMoment(const char* name, std::chrono::steady_clock::time_point at) {
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    std::printf("%s %lld\n", name, ns);
    std::fflush(stdout);
}

void Mark(const char* step) { PrintMoment(step, std::chrono::steady_clock::now()); }

bool ParseMs(const char* text, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // An empty argument and trailing characters such as "12ms" are refused; the limit of 600000 ms
    // is ten minutes.
    if (!*text || *end || parsed > 600000) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

OptionRead ReadTimingOption(int argc, char** argv, int& i, RoadTiming& timing) {
    std::uint32_t* target = nullptr;
    if (std::strcmp(argv[i], "--settle-ms") == 0) target = &timing.settleMs;
    if (std::strcmp(argv[i], "--hold-ms") == 0) target = &timing.holdMs;
    if (std::strcmp(argv[i], "--timeout-ms") == 0) target = &timing.timeoutMs;
    if (!target) return OptionRead::NotTiming;
    // When the value is missing, `i` stays put; when it fails to parse, `i` has already moved onto
    // it and `timing` is left unchanged.
    return i + 1 < argc && ParseMs(argv[++i], *target) ? OptionRead::Read : OptionRead::Bad;
}

platform::WindowRect CentredOnScreen(int width, int height) {
    const platform::WindowRect work = platform::Window::PrimaryWorkArea();
    // For a work area 1920 wide at left 0 and a width of 800, left is (1920 - 800) / 2 = 560; a
    // window wider than the area gets a left edge before the area's.
    const int left = work.left + (work.Width() - width) / 2;
    const int top = work.top + (work.Height() - height) / 2;
    return platform::WindowRect { left, top, left + width, top + height };
}

RoadRunner::RoadRunner(std::string program, RoadTiming timing, std::function<void()> onFail)
    : m_program(std::move(program)), m_timing(timing), m_onFail(std::move(onFail)) {}

void RoadRunner::Expect(const std::string& step) {
    m_step = step;
    m_watchdog.Start(m_timing.timeoutMs, [this] { Fail("no " + m_step); });
}

bool RoadRunner::Reach(const std::string& step) {
    // An empty m_step means nothing is awaited, so no name is printed then, not even an empty one.
    if (m_step.empty() || step != m_step) return false;
    m_watchdog.Stop();
    m_step.clear();
    Mark(step.c_str());
    return true;
}

void RoadRunner::Committed(const std::string& page) {
    // The awaited step is kept, so "PAGE-loaded" can still be reached after this line is printed.
    if (!m_step.empty() && m_step == page + "-loaded") Mark((page + "-committed").c_str());
}

void RoadRunner::Settle(std::function<void()> next) { m_pause.Start(m_timing.settleMs, std::move(next)); }

void RoadRunner::HoldThenEnd(std::function<void()> end) {
    m_pause.Start(m_timing.holdMs, [end = std::move(end)] {
        Mark("done");
        end();
    });
}

void RoadRunner::Fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", m_program.c_str(), why.c_str());
    // The step is cleared before onFail runs, so any Reach during or after it returns false.
    Stop();
    if (m_onFail) m_onFail();
}

void RoadRunner::Stop() {
    m_step.clear();
    m_pause.Stop();
    m_watchdog.Stop();
}

bool FloorApp::OpenWindow(const std::string& title, int width, int height) {
    if (!InitToolkit()) {
        std::fprintf(stderr, "%s needs a display\n", m_program.c_str());
        SetExitCode(2);
        return false;
    }
    platform::WindowCreateParams params;
    params.rect = CentredOnScreen(width, height);
    params.title = title;
    params.style = platform::WS_POPUP;
    return platform::Window::Create(*this, params, m_window);
}

void FloorApp::ShowWindow() {
    m_window->Show(platform::SW_SHOW);
    MainWindowCreated();
}

void FloorApp::CloseWindow() {
    // m_window is null when OpenWindow failed or was never called.
    if (m_window) m_window->Destroy();
}

void FloorApp::OnDestroy() {
    // The subclass drops what lives in the window before the toolkit learns the main window is
    // gone.
    OnWindowGone();
    MainWindowDestroyed();
}

}  // namespace bench
