// road_floor: the least a program can do to show the pages of a player's road here, the floor of
// the road benchmark (bench/road_bench.py runs it beside the client).
//
//   road_floor LOGIN_URL HALL_URL GAME_URL [--title T] [--settle-ms N] [--hold-ms N] [--timeout-ms N]
//                                                                           (needs a display)
//
// The toolkit, one window titled T ("road floor") with one web view, and the three pages loaded
// into that view in turn: the login page (the window and the view of the size and place of the
// client's login window and its browser, 371 × 520 and 364 × 300, centred), N ms (2000) after it
// has loaded the hall page, N ms after that the game page; then it holds the game for N ms (4000)
// and ends. Before the hall and the game the window and the view take the size of the client's
// view for that page (the hall view 1022 × 671, the game view 1010 × 609), inside the step's time.
// Each step prints "NAME NS", NS being the steady clock's time in nanoseconds (the system's
// monotonic clock, Python's time.monotonic_ns()), from the view's own events:
//   login-committed, login-loaded, hall-open (just before the window is resized for the hall and
//   the page asked for), hall-committed, hall-loaded, game-open, game-committed, game-loaded,
//   done; "committed" when the page's address is fixed (a load that fails has none), "loaded"
//   when it has finished loading.
// Nothing else: no skin, no settings, no page calls answered, no other window. Exits 0 after the
// road, 1 when a page did not load within the timeout (30000 ms each), 2 on wrong arguments.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/MainLoopTimer.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace {

struct Size {
    int width;
    int height;
};
// The client's login window and its browser, its hall view and its game view.
constexpr Size LOGIN_WINDOW { 371, 520 };
constexpr Size LOGIN_VIEW { 364, 300 };
constexpr int LOGIN_VIEW_LEFT = 3;
constexpr int LOGIN_VIEW_TOP = 194;
constexpr Size HALL_VIEW { 1022, 671 };
constexpr Size GAME_VIEW { 1010, 609 };

struct Options {
    std::string loginUrl;
    std::string hallUrl;
    std::string gameUrl;
    std::string title { "road floor" };
    std::uint32_t settleMs { 2000 };
    std::uint32_t holdMs { 4000 };
    std::uint32_t timeoutMs { 30000 };
};

void Mark(const char* step) {
    const long long ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::printf("%s %lld\n", step, ns);
    std::fflush(stdout);
}

platform::WindowRect Centred(Size size) {
    const platform::WindowRect work = platform::Window::PrimaryWorkArea();
    const int left = work.left + (work.Width() - size.width) / 2;
    const int top = work.top + (work.Height() - size.height) / 2;
    return platform::WindowRect { left, top, left + size.width, top + size.height };
}

class FloorApp : public platform::Application, public platform::WindowClient {
public:
    explicit FloorApp(Options options) : m_options(std::move(options)) {}
    ~FloorApp() override {
        m_timer.Stop();
        m_watchdog.Stop();
        m_view.reset();
        m_window.reset();
    }

    void OnClose() override {
        if (m_window) m_window->Destroy();
    }
    void OnDestroy() override {
        m_view.reset();
        MainWindowDestroyed();
    }

protected:
    bool InitInstance() override {
        if (!InitToolkit()) {
            std::fprintf(stderr, "road_floor needs a display\n");
            SetExitCode(2);
            return false;
        }
        platform::WindowCreateParams params;
        params.rect = Centred(LOGIN_WINDOW);
        params.title = m_options.title;
        params.style = platform::WS_POPUP;
        if (!platform::Window::Create(*this, params, m_window)) return false;
        m_view =
            platform::WebView::Create(*m_window, { LOGIN_VIEW_LEFT, LOGIN_VIEW_TOP, LOGIN_VIEW_LEFT + LOGIN_VIEW.width,
                                                   LOGIN_VIEW_TOP + LOGIN_VIEW.height });
        if (!m_view) return false;
        m_view->onLoadFinished = [this](const std::string&) { OnLoaded(); };
        m_view->onNavigationCommitted = [this](const std::string&) {
            if (m_step == "login-loaded") Mark("login-committed");
            if (m_step == "hall-loaded") Mark("hall-committed");
            if (m_step == "game-loaded") Mark("game-committed");
        };
        Load(m_options.loginUrl, "login-loaded");
        m_window->Show(platform::SW_SHOW);
        MainWindowCreated();
        return true;
    }

private:
    void Load(const std::string& url, const char* step) {
        m_step = step;
        m_watchdog.Start(m_options.timeoutMs, [this] {
            std::fprintf(stderr, "road_floor: no %s\n", m_step.c_str());
            SetExitCode(1);
            m_step.clear();
            m_timer.Stop();
            if (m_window) m_window->Destroy();
        });
        m_view->Navigate(url);
    }

    // Resizes window and view to `size` and loads `url` into the view.
    void Open(Size size, const std::string& url, const char* step) {
        m_window->SetBounds(Centred(size));
        m_view->SetBounds({ 0, 0, size.width, size.height });
        Load(url, step);
    }

    void OnLoaded() {
        if (m_step.empty()) return;
        m_watchdog.Stop();
        const std::string step = m_step;
        m_step.clear();
        Mark(step.c_str());
        if (step == "login-loaded") {
            m_timer.Start(m_options.settleMs, [this] {
                Mark("hall-open");
                Open(HALL_VIEW, m_options.hallUrl, "hall-loaded");
            });
        } else if (step == "hall-loaded") {
            m_timer.Start(m_options.settleMs, [this] {
                Mark("game-open");
                Open(GAME_VIEW, m_options.gameUrl, "game-loaded");
            });
        } else {
            m_timer.Start(m_options.holdMs, [this] {
                Mark("done");
                m_window->Destroy();
            });
        }
    }

    Options m_options;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::WebView> m_view;
    std::string m_step;
    platform::MainLoopTimer m_timer;
    platform::MainLoopTimer m_watchdog;
};

bool ParseMs(const char* text, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (!*text || *end || parsed > 600000) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int positional = 0;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        std::uint32_t* ms = nullptr;
        if (std::strcmp(argv[i], "--settle-ms") == 0) ms = &options.settleMs;
        if (std::strcmp(argv[i], "--hold-ms") == 0) ms = &options.holdMs;
        if (std::strcmp(argv[i], "--timeout-ms") == 0) ms = &options.timeoutMs;
        if (ms) {
            ok = i + 1 < argc && ParseMs(argv[++i], *ms);
        } else if (std::strcmp(argv[i], "--title") == 0) {
            ok = i + 1 < argc;
            if (ok) options.title = argv[++i];
        } else if (positional < 3) {
            std::string* urls[] = { &options.loginUrl, &options.hallUrl, &options.gameUrl };
            *urls[positional++] = argv[i];
        } else {
            ok = false;
        }
    }
    if (!ok || positional != 3) {
        std::fprintf(stderr,
                     "usage: %s LOGIN_URL HALL_URL GAME_URL [--title T] [--settle-ms N] [--hold-ms N] "
                     "[--timeout-ms N]\n",
                     argv[0]);
        return 2;
    }
    FloorApp app(std::move(options));
    return app.Run(argc, argv);
}
