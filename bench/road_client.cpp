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

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/CTlvcApp.h"
#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "bench/RoadRunner.h"
#include "game/GTHtmlView.h"
#include "game/KXMainFrame.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/DlgLogin.h"
#include "launcher/TLVBNFrame.h"

namespace {

// The update run's stage from which the hall lets the game start.
constexpr int LAST_UPDATE_STAGE = 3;
// What the login form gets, as a player would type it.
constexpr const char* SIGN_IN_SCRIPT =
    "(function () { document.getElementById('account').value = 'player7';"
    " document.getElementById('submit').click(); return 'ok'; })()";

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
    explicit RoadApp(bench::RoadTiming timing)
        : m_road("road_client", timing, [this] {
              SetExitCode(1);
              if (m_frame && m_frame->IsWindow()) m_frame->DestroyWindow();
          }) {}
    // The launcher's windows end before the application object's.
    ~RoadApp() override {
        m_road.Stop();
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
        if (!login) return m_road.Fail("the login window did not open");
        m_road.Expect("login-loaded");
        WatchPage(login->Panel().View(), "login", [this] { m_road.Settle([this] { SignIn(); }); });
        m_frame->onSignedIn = [this] {
            if (m_road.Reach("signed-in")) m_road.Expect("hall-loaded");
        };
        WatchPage(m_frame->HallView(), "hall", [this] {
            m_road.Expect("update-done");
            if (m_lastStage) LastStage();
        });
        m_frame->onLastStage = [this] {
            m_lastStage = true;
            LastStage();
        };
    }

    // Prints the page's commit and load in `view` while the road awaits that load, then runs
    // `loaded`.
    void WatchPage(GTHtmlView& view, const std::string& page, std::function<void()> loaded) {
        view.NavigateCompleted.connect([this, page](const std::string&) { m_road.Committed(page); });
        view.DownloadCompleted.connect([this, page, loaded = std::move(loaded)] {
            if (m_road.Reach(page + "-loaded")) loaded();
        });
    }

    void SignIn() {
        m_road.Expect("signed-in");
        CDlgLoginFrame* login = m_frame->LoginWindow();
        if (!login || !login->Panel().View().CallScript("eval", { SIGN_IN_SCRIPT })) {
            m_road.Fail("the login page cannot be scripted");
        }
    }

    // The update run may have reached its last stage before the hall page loaded: the road goes
    // on once both have happened.
    void LastStage() {
        if (m_road.Reach("update-done")) m_road.Settle([this] { OpenGame(); });
    }

    void OpenGame() {
        // The address the hall page hands OpenGameWindow: its own origin's game page.
        const std::string hall = ReadConfigString(config::GAME_VIEW_URL);
        const std::size_t path = hall.find('/', hall.find("://") + 3);
        const std::string address = hall.substr(0, path) + "/game.html?from=hall";
        m_road.Expect("game-loaded");
        bench::Mark("game-open");
        m_frame->OpenGameWindow(1, address);
        KXMainFrame* game = m_frame->GameWindow();
        if (!game) return m_road.Fail("the game window did not open");
        bench::Mark("game-made");
        WatchPage(game->GameView(), "game", [this] { m_road.HoldThenEnd([this] { m_frame->DestroyWindow(); }); });
    }

    std::unique_ptr<RoadFrame> m_frame;
    bool m_lastStage { false };
    bench::RoadRunner m_road;
};

}  // namespace

int main(int argc, char** argv) {
    bench::RoadTiming timing;
    for (int i = 1; i < argc; ++i) {
        if (bench::ReadTimingOption(argc, argv, i, timing) != bench::OptionRead::Read) {
            std::fprintf(stderr, "usage: %s [--settle-ms N] [--hold-ms N] [--timeout-ms N]\n", argv[0]);
            return 2;
        }
    }
    RoadApp app(timing);
    return app.Run(argc, argv);
}
