// bridge_bench: how long a page's synchronous window.external call takes.
//
//   bridge_bench [--calls N]          (needs a display: xvfb-run -a build/bin/bridge_bench)
//
// A page in a real web view makes N (10000) calls of window.external.readLocalStorage() in a row,
// each answered on the user-interface thread with a short text, and, in the same page, N calls of
// an empty JavaScript function of the same shape (a method of an object returning an empty text),
// the floor. The bridge calls are timed here, one by one: the time between two calls reaching the
// client is one whole round trip (page, browser process, client, back, next call). The page's own
// clock moves in steps of 1 ms, far coarser than one empty call, so the floor is timed in blocks
// of N calls repeated for at least 5 ms each, 50 blocks, and each block gives the time per call.
// The program prints medians and 99th percentiles and whether the target holds: a median bridge
// call under 0.5 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SyntheticInput.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TARGET_MEDIAN_MS = 0.5;

class HostClient : public platform::WindowClient {
public:
    void OnClose() override {}
};

std::string Page(int calls) {
    return R"(<!DOCTYPE html><html><head><title>bench</title></head><body><script>
var calls = )" +
           std::to_string(calls) +
           R"(;
var e = window.external;
function runBridge() {
    var sink = '';
    for (var i = 0; i < 500; i++) sink = e.readLocalStorage();   // warm-up
    e.LogGameInfo('start');
    var begin = performance.now();
    for (var i = 0; i < calls; i++) sink = e.readLocalStorage();
    var total = performance.now() - begin;
    e.LogGameInfo('end');
    return total;
}
var floorObject = { readLocalStorage: function () { return ''; } };
function floorBlock() {
    var sink = 0, repeats = 0, begin = performance.now(), elapsed = 0;
    do {
        for (var i = 0; i < calls; i++) sink += floorObject.readLocalStorage().length;
        repeats++;
        elapsed = performance.now() - begin;
    } while (elapsed < 5);
    return elapsed / (repeats * calls) + sink;
}
setTimeout(function () {
    var bridgeTotal = runBridge();
    for (var i = 0; i < 5; i++) floorBlock();   // warm-up
    var floor = [];
    for (var i = 0; i < 50; i++) floor.push((floorBlock() * 1e6).toFixed(3));   // nanoseconds
    document.title = 'done:' + bridgeTotal + ':' + floor.join(',');
}, 0);
</script></body></html>)";
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int calls = 10000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
            calls = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--calls N]\n", argv[0]);
            return 2;
        }
    }
    if (!platform::Window::OpenDisplay()) {
        std::fprintf(stderr, "bridge_bench needs a display (run it under xvfb-run -a)\n");
        return 2;
    }
    HostClient client;
    platform::WindowCreateParams params;
    params.rect = { 50, 50, 370, 290 };
    params.style = platform::WS_POPUP | platform::WS_VISIBLE;
    std::unique_ptr<platform::Window> window;
    if (!platform::Window::Create(client, params, window)) return 2;
    // The two methods the page calls, as the client's table names them.
    static constexpr platform::ExternalMethod METHODS[] = { { "readLocalStorage", 0 }, { "LogGameInfo", 1 } };
    std::unique_ptr<platform::WebView> view = platform::WebView::Create(*window, { 0, 0, 320, 240 }, METHODS);
    if (!view) return 2;

    bool timing = false;
    std::vector<Clock::time_point> arrivals;
    arrivals.reserve(static_cast<std::size_t>(calls) + 1);
    view->onExternalCall = [&](const platform::ExternalCall& call) {
        if (call.method == "readLocalStorage") {
            if (timing) arrivals.push_back(Clock::now());
            return platform::ScriptValue::Text("cookie value");
        }
        if (call.method == "LogGameInfo") {
            timing = call.arguments.at(0) == "start";
            if (timing) arrivals.push_back(Clock::now());
        }
        return platform::ScriptValue::Undefined();
    };
    view->LoadHtml(Page(calls), "http://127.0.0.1/");
    const bool done =
        platform::synthetic::PumpUntil([&] { return view->Title().rfind("done:", 0) == 0; }, std::chrono::minutes(5));
    if (!done || arrivals.size() != static_cast<std::size_t>(calls) + 1) {
        std::fprintf(stderr, "the page did not finish (%zu calls arrived)\n", arrivals.size());
        return 1;
    }

    std::vector<double> bridge;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        bridge.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    const std::string title = view->Title();
    const std::size_t colon = title.find(':', 5);
    const double pageTotal = std::atof(title.substr(5, colon - 5).c_str());
    std::vector<double> floor;
    for (std::size_t start = colon + 1; start < title.size();) {
        std::size_t comma = title.find(',', start);
        if (comma == std::string::npos) comma = title.size();
        floor.push_back(std::atof(title.substr(start, comma - start).c_str()) / 1e6);
        start = comma + 1;
    }

    const double median = Percentile(bridge, 0.5);
    std::printf("window.external.readLocalStorage(), %d calls:\n", calls);
    std::printf("  median %.4f ms, 99th percentile %.4f ms, mean by the page's clock %.4f ms\n", median,
                Percentile(bridge, 0.99), pageTotal / calls);
    std::printf("empty JavaScript function, %zu blocks of %d calls:\n", floor.size(), calls);
    std::printf("  median %.2f ns, 99th percentile %.2f ns per call\n", Percentile(floor, 0.5) * 1e6,
                Percentile(floor, 0.99) * 1e6);
    std::printf("bridge call / empty call (medians): %.0f\n", median / std::max(Percentile(floor, 0.5), 1e-9));
    std::printf("target: median bridge call under %.1f ms: %s\n", TARGET_MEDIAN_MS,
                median < TARGET_MEDIAN_MS ? "met" : "NOT met");
    return median < TARGET_MEDIAN_MS ? 0 : 1;
}
