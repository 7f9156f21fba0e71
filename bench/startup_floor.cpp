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

#include "platform/Application.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace {

constexpr int WIDTH = 371;
constexpr int HEIGHT = 520;

class FloorWindow : public platform::WindowClient {
public:
    void OnClose() override {
        if (window) window->Destroy();
    }
    void OnDestroy() override {
        view.reset();
        if (platform::Application* app = platform::Application::Current()) app->MainWindowDestroyed();
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> view;
};

class FloorApp : public platform::Application {
public:
    FloorApp(std::string url, std::string title) : m_url(std::move(url)), m_title(std::move(title)) {}

protected:
    bool InitInstance() override {
        if (!InitToolkit()) {
            std::fprintf(stderr, "startup_floor needs a display\n");
            SetExitCode(2);
            return false;
        }
        const platform::WindowRect work = platform::Window::PrimaryWorkArea();
        platform::WindowCreateParams params;
        params.rect = platform::WindowRect { work.left + (work.Width() - WIDTH) / 2,
                                             work.top + (work.Height() - HEIGHT) / 2, 0, 0 };
        params.rect.right = params.rect.left + WIDTH;
        params.rect.bottom = params.rect.top + HEIGHT;
        params.title = m_title;
        params.style = platform::WS_POPUP;
        if (!platform::Window::Create(m_client, params, m_client.window)) return false;
        m_client.view = platform::WebView::Create(*m_client.window, { 0, 0, WIDTH, HEIGHT });
        if (!m_client.view) return false;
        m_client.view->Navigate(m_url);
        // Shown with its view in it and the page on its way, as a window that shows a page is.
        m_client.window->Show(platform::SW_SHOW);
        MainWindowCreated();
        return true;
    }

private:
    std::string m_url;
    std::string m_title;
    FloorWindow m_client;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s URL [TITLE]\n", argv[0]);
        return 2;
    }
    FloorApp app(argv[1], argc > 2 ? argv[2] : "startup floor");
    return app.Run(argc, argv);
}
