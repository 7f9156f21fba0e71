// The whole road of a player, against the demo operator on 127.0.0.1, with real X input where a
// player would use the mouse and keyboard: sign in on the login page, the hall page and its
// update run, the game from the local server with a notice and a screenshot, back to the
// launcher, a second start that opens the platform page, and exit from the tray menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/InstanceRelay.h"
#include "game/GameMessages.h"
#include "game/KXMainFrame.h"
#include "gt/GTResourceManager.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/DlgLogin.h"
#include "launcher/LauncherCommands.h"
#include "launcher/TLVBNFrame.h"
#include "platform/ExecutablePath.h"
#include "platform/InstancePort.h"
#include "platform/Process.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/TrayIcon.h"
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/RoadPictures.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// How long a step of the road may take.
constexpr std::chrono::milliseconds WAIT = 30s;

std::size_t CountRequests(const test::OperatorSimulator& op, const std::string& path, const std::string& part = "") {
    std::size_t count = 0;
    for (const auto& request : op.Requests()) {
        if (request.path.rfind(path, 0) == 0 && request.query.find(part) != std::string::npos) ++count;
    }
    return count;
}

TEST(Road, APlayerSignsInPlaysTakesAScreenshotComesBackAndExits) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    test::TempDir dir;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    test::ScopedVariable session("XDG_RUNTIME_DIR", (dir / "run").string());
    test::ScopedVariable dataHome("XDG_DATA_HOME", (dir / "data").string());
    platform::OverrideExecutablePath((dir / "Tlvc").string());
    for (const char* file : { "loading.gif", "app_icon.png" }) {
        dir.Write(std::string("skin/default/") + file, test::ReadFile(fs::path(TLV_DEFAULT_SKIN_DIR) / file));
    }
    ASSERT_TRUE(GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema"));
    test::OperatorSimulator op(
        {}, { "--demo", TLV_DEMO_DIR, "--demo-edition", "1", "--urls-config", (dir / "urls.config").string() });

    // Start: the client holds the single-instance port and opens its login window.
    platform::InstancePort port;
    ASSERT_TRUE(port.Hold(INSTANCE_PORT_NAME));
    TLVBNFrame frame;
    ASSERT_TRUE(frame.Create());
    CDlgLoginFrame* login = frame.LoginWindow();
    ASSERT_NE(login, nullptr);
    GTHtmlView& loginView = login->Panel().View();
    ASSERT_TRUE(Pump([&] { return test::ElementOnScreen(login->Panel(), loginView, "#submit").has_value(); }, WAIT));

    // The start report goes out a second after the start, and the version check after it.
    ASSERT_TRUE(Pump([&] { return CountRequests(op, "/mc_version") >= 1; }, 20s));

    test::RoadPicture("login", login->GetWindowRect());

    // Sign in as a player would: click the account field, type, click the button.
    const auto field = test::ElementOnScreen(login->Panel(), loginView, "#account");
    ASSERT_TRUE(field);
    test::ClickAt(field->first, field->second);
    ASSERT_TRUE(Pump([&] { return test::EvaluateAndWait(loginView, "document.activeElement.id") == "account"; }, 10s));
    for (const char* key : { "p", "l", "a", "y", "e", "r", "7" }) ASSERT_TRUE(synthetic::TypeKey(key));
    ASSERT_TRUE(
        Pump([&] { return test::EvaluateAndWait(loginView, "document.getElementById('account').value") == "player7"; },
             10s));
    const auto submit = test::ElementOnScreen(login->Panel(), loginView, "#submit");
    ASSERT_TRUE(submit);
    test::ClickAt(submit->first, submit->second);
    ASSERT_TRUE(Pump([&] { return frame.Session().SignedIn(); }, WAIT));
    EXPECT_EQ(frame.Session().Account(), "player7");

    // The hall page loads and the update run fills the cache; its last stage lets the game start.
    ASSERT_TRUE(Pump([&] { return frame.ProgressDialog()->Stage() >= 3; }, 60s));
    ASSERT_TRUE(Pump(
        [&] { return test::EvaluateAndWait(frame.HallView(), "document.getElementById('enter').disabled") == "false"; },
        WAIT));
    EXPECT_TRUE(fs::exists(dir / "update/FileVersion.xml"));
    EXPECT_TRUE(fs::exists(dir / "update/config/simplified/Res.xml"));
    const std::size_t resourceRequests = CountRequests(op, "/220_9/");
    test::RoadPicture("launcher", frame.GetWindowRect());

    // Enter the game: the game page comes from the local server, not from the operator.
    const auto enter = test::ElementOnScreen(frame, frame.HallView(), "#enter");
    ASSERT_TRUE(enter);
    test::ClickAt(enter->first, enter->second);
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() != nullptr; }, WAIT));
    KXMainFrame* game = frame.GameWindow();
    bool gameLoaded = false;
    game->GameView().DocumentCompleted.connect([&](const std::string&) { gameLoaded = true; });
    ASSERT_TRUE(Pump([&] { return gameLoaded; }, WAIT));
    const std::string local = "http://127.0.0.1:" + std::to_string(frame.Server().port) + "/";
    EXPECT_EQ(test::EvaluateAndWait(game->GameView(), "document.querySelector('iframe').src.indexOf('" + local + "')"),
              "0");
    EXPECT_EQ(CountRequests(op, "/220_9/"), resourceRequests) << "the game's files came from the local server";

    // A notice from the operator shows in the ticker.
    ASSERT_TRUE(Pump([&] { return !game->Notices().Notices().empty(); }, WAIT));
    game->OnTimer(TIMER_NOTICE_ROTATE);
    ASSERT_FALSE(game->NoticeLink().Links().empty());
    EXPECT_FALSE(game->NoticeLink().Links().front().text.empty());

    test::RoadPicture("game", game->GetWindowRect(), 5s);

    // A hand by the table's keys: a click on the felt gives the game the keyboard, "1" bets the
    // first chip and Enter deals. The game tells the page that frames it its purse after every
    // action, which that page keeps in its storage.
    const std::string purse = "localStorage.getItem('tlv.demo.blackjack')";
    std::string before;
    ASSERT_TRUE(Pump(
        [&] {
            before = test::EvaluateAndWait(game->GameView(), purse).value_or("");
            return before.find("\"balance\"") != std::string::npos;
        },
        WAIT))
        << "the table never opened: " << before;
    const GTRect felt = game->GameView().GetRect();
    int feltX = felt.left + felt.Width() / 2, feltY = felt.top + felt.Height() / 2;
    game->ClientToScreen(feltX, feltY);
    test::ClickAt(feltX, feltY);
    test::TurnLoop(300ms);
    ASSERT_TRUE(synthetic::TypeKey("1"));
    ASSERT_TRUE(synthetic::TypeKey("Return"));
    EXPECT_TRUE(Pump([&] { return test::EvaluateAndWait(game->GameView(), purse) != before; }, WAIT))
        << "the keys dealt no hand: " << before;
    test::RoadPicture("table", game->GetWindowRect(), 3s);

    // A screenshot: the capture button writes a JPEG beside the program.
    test::ClickWidget(*game, game->CaptureButton());
    ASSERT_TRUE(Pump(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(dir / "CaptureScreen", error)) {
                if (entry.path().extension() == ".jpg" && entry.file_size() > 0) return true;
            }
            return false;
        },
        WAIT));

    // The game window closes and the launcher comes back.
    test::ClickWidget(*game, game->CloseButton());
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() == nullptr; }, WAIT));
    ASSERT_TRUE(Pump([&] { return frame.IsWindowVisible() && !frame.IsMinimized(); }, WAIT));

    // A second start with "#kx#" hands its request over and ends; the platform page opens,
    // signed for the player.
    const int second = platform::StartProcess(TLVC_PATH, { "#kx#" }, { { "XDG_RUNTIME_DIR", (dir / "run").string() } });
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_TRUE(Pump([&] { return platform::TryWaitForProcess(second, &status); }, 20s));
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(
        Pump([&] { return test::EvaluateAndWait(frame.PlatformView(), "document.body.className") == "state-verified"; },
             WAIT));
    EXPECT_EQ(frame.Session().Page(), 2);

    // Exit from the tray menu ends the launcher and stops the local server.
    ASSERT_NE(frame.Tray(), nullptr);
    ASSERT_TRUE(frame.Tray()->ActivateItemForTesting(CMD_EXIT));
    ASSERT_TRUE(Pump([&] { return !frame.IsWindow(); }, WAIT));
    EXPECT_EQ(frame.Server().port, 0);

    // The operator heard the start report, the login report and the version check (sent by
    // workers of their own, so they may arrive after the launcher has gone).
    EXPECT_TRUE(Pump(
        [&] {
            return CountRequests(op, "/mc_log", "statcode=4&") >= 1 &&
                   CountRequests(op, "/mc_log", "statcode=3&") >= 1 && CountRequests(op, "/mc_version") >= 1;
        },
        20s))
        << "start reports " << CountRequests(op, "/mc_log", "statcode=4&") << ", login reports "
        << CountRequests(op, "/mc_log", "statcode=3&") << ", version checks " << CountRequests(op, "/mc_version");

    GTResourceManager::Instance().Clear();
    platform::OverrideExecutablePath("");
}

}  // namespace
