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

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/RoadRunner.h"
#include "platform/WebView.h"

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
    bench::RoadTiming timing;
};

class RoadFloor : public bench::FloorApp {
public:
    explicit RoadFloor(Options options)
        : FloorApp("road_floor"), m_options(std::move(options)), m_road("road_floor", m_options.timing, [this] {
              SetExitCode(1);
              CloseWindow();
          }) {}
    ~RoadFloor() override {
        m_road.Stop();
        m_view.reset();
    }

protected:
    bool InitInstance() override {
        if (!OpenWindow(m_options.title, LOGIN_WINDOW.width, LOGIN_WINDOW.height)) return false;
        m_view =
            platform::WebView::Create(Window(), { LOGIN_VIEW_LEFT, LOGIN_VIEW_TOP, LOGIN_VIEW_LEFT + LOGIN_VIEW.width,
                                                  LOGIN_VIEW_TOP + LOGIN_VIEW.height });
        if (!m_view) return false;
        m_view->onLoadFinished = [this](const std::string&) { OnLoaded(); };
        m_view->onNavigationCommitted = [this](const std::string&) {
            for (const char* page : { "login", "hall", "game" }) m_road.Committed(page);
        };
        m_road.Expect("login-loaded");
        m_view->Navigate(m_options.loginUrl);
        ShowWindow();
        return true;
    }
    // Overridden from bench::FloorApp:
    void OnWindowGone() override { m_view.reset(); }

private:
    // Resizes window and view to `size` and loads `url` into the view, the road's next step.
    void Open(const std::string& page, Size size, const std::string& url) {
        bench::Mark((page + "-open").c_str());
        Window().SetBounds(bench::CentredOnScreen(size.width, size.height));
        m_view->SetBounds({ 0, 0, size.width, size.height });
        m_road.Expect(page + "-loaded");
        m_view->Navigate(url);
    }

    void OnLoaded() {
        const std::string step = m_road.Awaited();
        if (!m_road.Reach(step)) return;
        if (step == "login-loaded") {
            m_road.Settle([this] { Open("hall", HALL_VIEW, m_options.hallUrl); });
        } else if (step == "hall-loaded") {
            m_road.Settle([this] { Open("game", GAME_VIEW, m_options.gameUrl); });
        } else {
            m_road.HoldThenEnd([this] { CloseWindow(); });
        }
    }

    Options m_options;
    std::unique_ptr<platform::WebView> m_view;
    bench::RoadRunner m_road;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int positional = 0;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        const bench::OptionRead timing = bench::ReadTimingOption(argc, argv, i, options.timing);
        if (timing != bench::OptionRead::NotTiming) {
            ok = timing == bench::OptionRead::Read;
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
    RoadFloor app(std::move(options));
    return app.Run(argc, argv);
}
