// road_client: the client along a player's road, for the road benchmark (bench/road_bench.py).
//
//   road_client [--settle-ms N] [--hold-ms N] [--timeout-ms N]     (needs a display)
//
// Run from a program directory (a copy or second name of this executable beside urls.config and
// skin/, as the client is run): it starts as the client starts, through the client's own
// application object and launcher, and then walks the road itself:
//   login page loaded, N ms (2000) as a player takes to sign in, sign-in through the page's own
//   form, hall page loaded, the update run at its last stage, N ms more, OpenGameWindow as the
//   hall page calls it, game page loaded, then N ms (4000) holding the game open before it closes
//   the launcher and ends.
// Each step prints "NAME NS" on its own line, NS being the steady clock's time in nanoseconds (the
// system's monotonic clock, Python's time.monotonic_ns()):
//   login-committed, login-loaded   the login window's view has the login page's address fixed,
//                 and has finished loading it
//   signed-in     the login page's OnUserLoginSuccess call reaches the launcher
//   hall-committed, hall-loaded     the same for the hall view and the hall page
//   update-done   the update run has reached its last stage (the game may be entered)
//   game-open     just before the launcher's OpenGameWindow
//   game-made     OpenGameWindow has returned, the game window made and shown
//   game-committed, game-loaded     the same for the game window's view and the game page
//   done          the hold is over; the launcher closes
// A load that fails finishes without its "committed" line.
// Views' "finished loading" is the browser's load-finished event, the moment the view raises
// DownloadCompleted, before any handler of the launcher's runs. Exits 0 after the road, 1 when a
// step did not come within the timeout (30000 ms each), 2 on wrong arguments.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/CTlvcApp.h"
#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "game/KXMainFrame.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/DlgLogin.h"
#include "launcher/TLVBNFrame.h"
#include "platform/MainLoopTimer.h"

namespace {

// The update run's stage from which the hall lets the game start.
constexpr int LAST_UPDATE_STAGE = 3;
// What the login form gets, as a player would type it.
constexpr const char* SIGN_IN_SCRIPT =
    "(function () { document.getElementById('account').value = 'player7';"
    " document.getElementById('submit').click(); return 'ok'; })()";

struct Options {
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

// The launcher, with a look at the two moments its own parts raise no signal for.
class RoadFrame : public TLVBNFrame {
public:
    std::function<void()> onSignedIn;
    std::function<void()> onLastStage;

    void OnLoginSuccess(const std::string& account) override {
        if (onSignedIn) onSignedIn();
        TLVBNFrame::OnLoginSuccess(account);
    }
    void OnUpdateProgress(int phase, int doneCount) override {
        TLVBNFrame::OnUpdateProgress(phase, doneCount);
        if (onLastStage && ProgressDialog() && ProgressDialog()->Stage() >= LAST_UPDATE_STAGE) onLastStage();
    }
};

class RoadApp : public CTlvcApp {
public:
    explicit RoadApp(Options options) : m_options(options) {}
    // The launcher's windows end before the application object's.
    ~RoadApp() override {
        m_watchdog.Stop();
        m_pause.Stop();
        m_frame.reset();
    }

protected:
    // The client's own creation of its launcher, with the road's launcher in its place.
    void CreateLauncherFrame() override {
        m_frame = std::make_unique<RoadFrame>();
        if (!m_frame->Create()) {
            m_frame.reset();
            return;
        }
        Begin();
    }

private:
    void Begin() {
        CDlgLoginFrame* login = m_frame->LoginWindow();
        if (!login) return Fail("the login window did not open");
        Expect("login-loaded");
        login->Panel().View().NavigateCompleted.connect([this](const std::string&) {
            if (m_step == "login-loaded") Mark("login-committed");
        });
        login->Panel().View().DownloadCompleted.connect([this] {
            if (m_step != "login-loaded") return;
            Reached();
            Pause([this] { SignIn(); });
        });
        m_frame->onSignedIn = [this] {
            if (m_step != "signed-in") return;
            Reached();
            Expect("hall-loaded");
        };
        m_frame->HallView().NavigateCompleted.connect([this](const std::string&) {
            if (m_step == "hall-loaded") Mark("hall-committed");
        });
        m_frame->HallView().DownloadCompleted.connect([this] {
            if (m_step != "hall-loaded") return;
            Reached();
            m_hallLoaded = true;
            Expect("update-done");
            if (m_lastStage) LastStage();
        });
        m_frame->onLastStage = [this] {
            m_lastStage = true;
            if (m_step == "update-done" && m_hallLoaded) LastStage();
        };
    }

    void SignIn() {
        Expect("signed-in");
        CDlgLoginFrame* login = m_frame->LoginWindow();
        if (!login || !login->Panel().View().CallScript("eval", { SIGN_IN_SCRIPT })) {
            Fail("the login page cannot be scripted");
        }
    }

    void LastStage() {
        Reached();
        m_step.clear();
        Pause([this] { OpenGame(); });
    }

    void OpenGame() {
        // The address the hall page hands OpenGameWindow: its own origin's game page.
        const std::string hall = ReadConfigString(config::GAME_VIEW_URL);
        const std::size_t path = hall.find('/', hall.find("://") + 3);
        const std::string address = hall.substr(0, path) + "/game.html?from=hall";
        Expect("game-loaded");
        Mark("game-open");
        m_frame->OpenGameWindow(1, address);
        KXMainFrame* game = m_frame->GameWindow();
        if (!game) return Fail("the game window did not open");
        Mark("game-made");
        game->GameView().NavigateCompleted.connect([this](const std::string&) {
            if (m_step == "game-loaded") Mark("game-committed");
        });
        game->GameView().DownloadCompleted.connect([this] {
            if (m_step != "game-loaded") return;
            Reached();
            m_step.clear();
            m_watchdog.Stop();
            m_pause.Start(m_options.holdMs, [this] {
                Mark("done");
                m_frame->DestroyWindow();
            });
        });
    }

    void Expect(const char* step) {
        m_step = step;
        m_watchdog.Start(m_options.timeoutMs, [this] { Fail(("no " + m_step).c_str()); });
    }
    void Reached() {
        m_watchdog.Stop();
        Mark(m_step.c_str());
    }
    void Pause(std::function<void()> next) { m_pause.Start(m_options.settleMs, std::move(next)); }

    void Fail(const char* why) {
        std::fprintf(stderr, "road_client: %s\n", why);
        SetExitCode(1);
        m_step.clear();
        m_pause.Stop();
        m_watchdog.Stop();
        if (m_frame && m_frame->IsWindow()) m_frame->DestroyWindow();
    }

    Options m_options;
    std::unique_ptr<RoadFrame> m_frame;
    std::string m_step;
    bool m_hallLoaded { false };
    bool m_lastStage { false };
    platform::MainLoopTimer m_pause;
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
    for (int i = 1; i < argc; ++i) {
        std::uint32_t* target = nullptr;
        if (std::strcmp(argv[i], "--settle-ms") == 0) target = &options.settleMs;
        if (std::strcmp(argv[i], "--hold-ms") == 0) target = &options.holdMs;
        if (std::strcmp(argv[i], "--timeout-ms") == 0) target = &options.timeoutMs;
        if (!target || i + 1 >= argc || !ParseMs(argv[++i], *target)) {
            std::fprintf(stderr, "usage: %s [--settle-ms N] [--hold-ms N] [--timeout-ms N]\n", argv[0]);
            return 2;
        }
    }
    RoadApp app(options);
    return app.Run(argc, argv);
}
