// startup_watch: when a window with a given title shows on the display, for the start-up
// benchmark (bench/startup_bench.py).
//
//   startup_watch TITLE [--timeout-ms N]      (needs a display)
//
// Listens to the display server first and then prints "ready": a program started after that line
// cannot show its window unheard. When the server shows a top-level window titled TITLE it prints
// "shown NS", NS being the steady clock's time in nanoseconds (the system's monotonic clock, the
// one Python's time.monotonic_ns() reads), and ends with 0; after the timeout (30000 ms) with 1.
// It sleeps on the server's notices: no polling, the time is that of the notice's arrival.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/RoadRunner.h"
#include "platform/SyntheticDesktop.h"
#include "platform/Window.h"

int main(int argc, char** argv) {
    std::uint32_t timeoutMs = 30000;
    const bool timeoutGiven = argc == 4 && std::strcmp(argv[2], "--timeout-ms") == 0;
    if (!(argc == 2 || (timeoutGiven && bench::ParseMs(argv[3], timeoutMs)))) {
        std::fprintf(stderr, "usage: %s TITLE [--timeout-ms N]\n", argv[0]);
        return 2;
    }
    if (!platform::Window::OpenDisplay()) {
        std::fprintf(stderr, "startup_watch needs a display\n");
        return 2;
    }
    platform::synthetic::DesktopWindowWatch watch(argv[1]);
    if (!watch.Listening()) {
        std::fprintf(stderr, "startup_watch cannot listen to the display\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto shown = watch.Wait(std::chrono::milliseconds(std::max<std::uint32_t>(1, timeoutMs)));
    if (!shown) return 1;
    bench::PrintMoment("shown", *shown);
    return 0;
}
