// startup_floor: the least a program can do to show a web page in a window here, the floor of the
// start-up benchmark (bench/startup_bench.py starts it beside the client).
//
//   startup_floor URL [TITLE]            (needs a display)
//
// It opens the toolkit, one undecorated 371 × 520 window centred on the screen and titled TITLE
// ("startup floor"), with one web view filling it, loads URL and runs the main loop until it is
// ended by a signal. Nothing else: no skin, no settings, no other window.

#include <cstdio>
#include <memory>
#include <string>

#include "bench/RoadRunner.h"
#include "platform/WebView.h"

namespace {

constexpr int WIDTH = 371;
constexpr int HEIGHT = 520;

class StartupFloor : public bench::FloorApp {
public:
    StartupFloor(std::string url, std::string title)
        : FloorApp("startup_floor"), m_url(std::move(url)), m_title(std::move(title)) {}

protected:
    bool InitInstance() override {
        if (!OpenWindow(m_title, WIDTH, HEIGHT)) return false;
        m_view = platform::WebView::Create(Window(), { 0, 0, WIDTH, HEIGHT });
        if (!m_view) return false;
        m_view->Navigate(m_url);
        // Shown with its view in it and the page on its way, as a window that shows a page is.
        ShowWindow();
        return true;
    }
    // Overridden from bench::FloorApp:
    void OnWindowGone() override { m_view.reset(); }

private:
    std::string m_url;
    std::string m_title;
    std::unique_ptr<platform::WebView> m_view;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s URL [TITLE]\n", argv[0]);
        return 2;
    }
    StartupFloor app(argv[1], argc > 2 ? argv[2] : "startup floor");
    return app.Run(argc, argv);
}
