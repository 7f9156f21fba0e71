// bridge_bench: how long a page's synchronous window.external call takes, against the fastest way
// a page reaches its host in this engine.
//
//   bridge_bench [--calls N]          (needs a display: xvfb-run -a build/bin/bridge_bench)
//
// A page in a real web view makes N (10000) calls of window.external.readLocalStorage(), each
// answered on the user-interface thread with a short text, and N round trips of the engine's own
// asynchronous script message: window.webkit.messageHandlers.benchReply.postMessage(...), answered
// by this program with the same text, the page awaiting each answer before it sends the next
// message. That round trip is the floor of any call from a page to its host here. The two kinds
// alternate in blocks of BLOCK_CALLS (bridge then messages, then messages then bridge, and so on),
// after a warm-up of both, so that other work on the machine falls on both alike.
//
// Both are timed here, one by one: the time between two calls reaching this program is one whole
// round trip (page, browser process, client, back, next call). Each block starts with a marker
// call of its own kind, so its first call is timed from the marker and no time between blocks
// counts. In the same page, N calls of an empty JavaScript function of the same shape (a method of
// an object returning an empty text) are timed too, for information: the page's own clock moves in
// steps of 1 ms, so they are timed in blocks of N calls repeated for at least 5 ms each, 50 blocks.
//
// The program prints medians and 99th percentiles and whether the targets hold: the bridge call's
// median within MEDIAN_RATIO_TARGET times the message round trip's median, and its 99th
// percentile within P99_RATIO_TARGET times the round trip's 99th percentile. Ratios, not times:
// a slower machine slows both.

#include <webkit2/webkit2.h>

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

constexpr double MEDIAN_RATIO_TARGET = 1.0;
constexpr double P99_RATIO_TARGET = 1.5;
constexpr int BLOCK_CALLS = 500;
constexpr const char* MESSAGE_HANDLER = "benchReply";
constexpr const char* ANSWER = "cookie value";

class HostClient : public platform::WindowClient {
public:
    void OnClose() override {}
};

std::string Page(int calls) {
    return R"(<!DOCTYPE html><html><head><title>bench</title></head><body><script>
var calls = )" +
           std::to_string(calls) + ", block = " + std::to_string(BLOCK_CALLS) + ", handler = '" + MESSAGE_HANDLER +
           R"(';
var e = window.external;
var port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[handler];
var sink = '';
// Each block starts with a marker the host sees; the block's calls are timed from it.
function bridgeBlock(count) {
    e.LogGameInfo('bridge');
    for (var i = 0; i < count; i++) sink = e.readLocalStorage();
}
async function messageBlock(count) {
    await port.postMessage('mark');
    for (var i = 0; i < count; i++) sink = await port.postMessage('readLocalStorage');
}
var floorObject = { readLocalStorage: function () { return ''; } };
function floorBlock() {
    var sum = 0, repeats = 0, begin = performance.now(), elapsed = 0;
    do {
        for (var i = 0; i < calls; i++) sum += floorObject.readLocalStorage().length;
        repeats++;
        elapsed = performance.now() - begin;
    } while (elapsed < 5);
    return elapsed / (repeats * calls) + sum;
}
async function run() {
    if (!port) { document.title = 'error:no message handler'; return; }
    for (var i = 0; i < 2; i++) {   // warm-up, untimed: no marker before it
        for (var j = 0; j < 250; j++) sink = e.readLocalStorage();
        for (var j = 0; j < 250; j++) sink = await port.postMessage('readLocalStorage');
    }
    var bridgeTime = 0, messageTime = 0, begin = 0;
    for (var done = 0, pair = 0; done < calls; done += block, pair++) {
        var count = Math.min(block, calls - done);
        for (var half = 0; half < 2; half++) {
            begin = performance.now();
            if ((pair + half) % 2 === 0) {
                bridgeBlock(count);
                bridgeTime += performance.now() - begin;
            } else {
                await messageBlock(count);
                messageTime += performance.now() - begin;
            }
        }
    }
    for (var i = 0; i < 5; i++) floorBlock();   // warm-up
    var floor = [];
    for (var i = 0; i < 50; i++) floor.push((floorBlock() * 1e6).toFixed(3));   // nanoseconds
    document.title = 'done:' + bridgeTime + ':' + messageTime + ':' + floor.join(',');
}
setTimeout(function () {
    run().catch(function (error) { document.title = 'error:' + error; });
}, 0);
</script></body></html>)";
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The arrivals of one kind of call: a marker starts a block, and each call after it in the same
// block gives the time since the arrival before it.
struct Arrivals {
    std::vector<double> intervals;
    bool inBlock { false };
    Clock::time_point last;

    void Mark() {
        inBlock = true;
        last = Clock::now();
    }
    void Call() {
        if (!inBlock) return;  // the warm-up
        const Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
};

// The engine's view behind the benchmark's web view: the one in the window's container.
WebKitWebView* EngineView(platform::Window& window) {
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window.NativeContainer()));
    for (GList* at = children; at && !found; at = at->next)
        if (WEBKIT_IS_WEB_VIEW(at->data)) found = WEBKIT_WEB_VIEW(at->data);
    g_list_free(children);
    return found;
}

struct Figures {
    double median { 0 };
    double p99 { 0 };
};

Figures Summary(const std::vector<double>& values) { return { Percentile(values, 0.5), Percentile(values, 0.99) }; }

// The numbers of a comma-separated list.
std::vector<double> Numbers(const std::string& list) {
    std::vector<double> numbers;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        numbers.push_back(std::atof(list.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return numbers;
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

    Arrivals bridge;
    Arrivals messages;
    bridge.intervals.reserve(static_cast<std::size_t>(calls));
    messages.intervals.reserve(static_cast<std::size_t>(calls));
    view->onExternalCall = [&](const platform::ExternalCall& call) {
        if (call.method == "readLocalStorage") {
            bridge.Call();
            return platform::ScriptValue::Text(ANSWER);
        }
        if (call.method == "LogGameInfo") bridge.Mark();
        return platform::ScriptValue::Undefined();
    };

    // The message handler is the benchmark's own, on the view's content manager (the client has
    // none): it answers every message at once, as the bridge's handler does.
    WebKitWebView* engineView = EngineView(*window);
    WebKitUserContentManager* content = engineView ? webkit_web_view_get_user_content_manager(engineView) : nullptr;
    if (!content ||
        !webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_HANDLER, nullptr)) {
        std::fprintf(stderr, "cannot register the script message handler\n");
        return 2;
    }
    const std::string signal = std::string("script-message-with-reply-received::") + MESSAGE_HANDLER;
    g_signal_connect(content, signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                         auto* arrivals = static_cast<Arrivals*>(data);
                         char* text = jsc_value_to_string(value);
                         if (std::strcmp(text, "mark") == 0)
                             arrivals->Mark();
                         else
                             arrivals->Call();
                         g_free(text);
                         JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), ANSWER);
                         webkit_script_message_reply_return_value(reply, answer);
                         g_object_unref(answer);
                         return TRUE;
                     }),
                     &messages);

    view->LoadHtml(Page(calls), "http://127.0.0.1/");
    const bool finished = platform::synthetic::PumpUntil(
        [&] {
            const std::string title = view->Title();
            return title.rfind("done:", 0) == 0 || title.rfind("error:", 0) == 0;
        },
        std::chrono::minutes(10));
    const std::string title = view->Title();
    const std::size_t expected = static_cast<std::size_t>(calls);
    if (!finished || title.rfind("done:", 0) != 0 || bridge.intervals.size() != expected ||
        messages.intervals.size() != expected) {
        std::fprintf(stderr, "the page did not finish (%s; %zu bridge calls, %zu messages timed)\n", title.c_str(),
                     bridge.intervals.size(), messages.intervals.size());
        return 1;
    }

    // "done:<bridge ms>:<message ms>:<floor ns>,<floor ns>,..."
    const std::size_t first = title.find(':', 5);
    const std::size_t second = title.find(':', first + 1);
    const double bridgePageTotal = std::atof(title.substr(5, first - 5).c_str());
    const double messagePageTotal = std::atof(title.substr(first + 1, second - first - 1).c_str());
    const Figures floor = Summary(Numbers(title.substr(second + 1)));

    const Figures call = Summary(bridge.intervals);
    const Figures trip = Summary(messages.intervals);
    const double medianRatio = call.median / std::max(trip.median, 1e-9);
    const double p99Ratio = call.p99 / std::max(trip.p99, 1e-9);
    const bool medianMet = medianRatio <= MEDIAN_RATIO_TARGET;
    const bool p99Met = p99Ratio <= P99_RATIO_TARGET;

    std::printf("%d calls of each kind, alternating in blocks of %d:\n", calls, BLOCK_CALLS);
    std::printf("window.external.readLocalStorage() (synchronous):\n");
    std::printf("  median %.4f ms, 99th percentile %.4f ms, mean by the page's clock %.4f ms\n", call.median, call.p99,
                bridgePageTotal / calls);
    std::printf("script message round trip (postMessage, awaited reply):\n");
    std::printf("  median %.4f ms, 99th percentile %.4f ms, mean by the page's clock %.4f ms\n", trip.median, trip.p99,
                messagePageTotal / calls);
    std::printf("empty JavaScript function, 50 blocks of %d calls:\n", calls);
    std::printf("  median %.2f ns, 99th percentile %.2f ns per call\n", floor.median, floor.p99);
    std::printf("target: bridge median within %.1f x the round trip's median: %.2f x, %s\n", MEDIAN_RATIO_TARGET,
                medianRatio, medianMet ? "met" : "NOT met");
    std::printf("target: bridge 99th percentile within %.1f x the round trip's 99th percentile: %.2f x, %s\n",
                P99_RATIO_TARGET, p99Ratio, p99Met ? "met" : "NOT met");
    return medianMet && p99Met ? 0 : 1;
}
