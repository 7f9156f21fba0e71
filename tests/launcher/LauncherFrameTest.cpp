// The launcher as the player meets it: a real window with its login window, pages, update run,
// game window and tray, against the operator simulator on 127.0.0.1.
#include "launcher/TLVBNFrame.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "cache/UpdateTask.h"
#include "game/KXMainFrame.h"
#include "gt/GTResourceManager.h"
#include "launcher/CDlgFrameTop.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/JumpList.h"
#include "launcher/LauncherCommands.h"
#include "launcher/LauncherMessages.h"
#include "launcher/RelayRequest.h"
#include "platform/ExecutablePath.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/TextEncoding.h"
#include "platform/TrayIcon.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// How long a step of the launcher may take (the update run, the game window, the server).
constexpr std::chrono::milliseconds WAIT = 20s;

// A program directory of its own (skin, urls.config naming the simulator for every operator
// address), the user's folders inside it, and a resource tree of two files on the simulator.
class LauncherFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        m_dataHome = std::make_unique<test::ScopedVariable>("XDG_DATA_HOME", (m_dir / "data").string());
        platform::OverrideExecutablePath((m_dir / "Tlvc").string());
        for (const char* file : { "loading.gif", "app_icon.png" }) {
            m_dir.Write(std::string("skin/default/") + file,
                        test::ReadFile(std::string(TLV_DEFAULT_SKIN_DIR "/") + file));
        }
        ASSERT_TRUE(GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema"));

        UpdateTask movie = MakeUpdateTask("game.swf", "ab", "1");
        m_dir.Write("www/220_9/" + movie.dir + movie.storedName, "the game");
        m_dir.Write("www/220_9/data/cards.json", "{\"cards\":52}");
        m_dir.Write("www/220_9/config/FileVersion.xml",
                    "<?xml version=\"1.0\"?><root><file name=\"game.swf\" md5=\"ab\" version=\"1\"/></root>");
        m_dir.Write("www/220_9/config/simplified/Res.xml",
                    "<?xml version=\"1.0\"?><root><file name=\"data/cards.json\" version=\"1\"/></root>");
        m_server = std::make_unique<test::OperatorSimulator>(m_dir / "www");
        const std::string base = m_server->BaseUrl();
        m_gamePage = base + "pages/blank.html?title=game";
        m_dir.Write("urls.config",
                    "[URLS]\r\n"
                    "loginurl=" +
                        base +
                        "pages/blank.html?title=login\r\n"
                        "gameviewurl=" +
                        base + "pages/hall.html?game=" + m_gamePage +
                        "\r\n"
                        "kxmainurl=" +
                        base +
                        "kxmain\r\n"
                        "mainpage=" +
                        base +
                        "pages/blank.html?title=main\r\n"
                        "resourceurl=" +
                        base +
                        "220_9/\r\n"
                        "logstat=" +
                        base +
                        "mc_log\r\n"
                        "version=" +
                        base +
                        "mc_version\r\n"
                        "flashtip=" +
                        base +
                        "mc_msg\r\n"
                        "[WINDOW]\r\nshadowwnd=0\r\n");
    }
    void TearDown() override {
        m_frame.reset();
        GTResourceManager::Instance().Clear();
        platform::OverrideExecutablePath("");
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
    std::unique_ptr<test::ScopedVariable> m_dataHome;
    std::unique_ptr<test::OperatorSimulator> m_server;
    std::string m_gamePage;
    std::unique_ptr<TLVBNFrame> m_frame;
};

TEST_F(LauncherFrameTest, FromLoginThroughTheUpdateRunAndTheGameWindowToExit) {
    m_frame = std::make_unique<TLVBNFrame>();
    ASSERT_TRUE(m_frame->Create());
    TLVBNFrame& frame = *m_frame;

    // Before login: only the login window shows, on the login page; the tray's items that need a
    // login are off.
    ASSERT_NE(frame.LoginWindow(), nullptr);
    ASSERT_TRUE(Pump([&] { return frame.LoginWindow()->Panel().View().GetDocumentTitle() == "login"; }, WAIT));
    EXPECT_TRUE(frame.LoginWindow()->IsWindowVisible());
    EXPECT_FALSE(frame.IsWindowVisible());
    ASSERT_NE(frame.Tray(), nullptr);
    EXPECT_FALSE(frame.Tray()->IsItemEnabled(CMD_SWITCH_ACCOUNT));
    EXPECT_FALSE(frame.Tray()->IsItemEnabled(CMD_FEEDBACK));
    EXPECT_TRUE(frame.Tray()->IsItemEnabled(CMD_EXIT));

    // Sign-in: the hall page loads, the update run starts and the progress dialog follows it to
    // the end, when the page hears that the game may start.
    frame.OnLoginSuccess("abc");
    EXPECT_FALSE(frame.LoginWindow()->IsWindowVisible());
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_TRUE(frame.Tray()->IsItemEnabled(CMD_SWITCH_ACCOUNT));
    EXPECT_TRUE(frame.TopBar()->IsWindowVisible());
    EXPECT_EQ(frame.TopBar()->GetWindowRect(), CDlgFrameTop::PlaceFor(frame.GetWindowRect()));
    std::vector<int> stages;
    ASSERT_TRUE(Pump(
        [&] {
            const int stage = frame.ProgressDialog()->Stage();
            if (stages.empty() || stages.back() != stage) stages.push_back(stage);
            return frame.HallView().GetDocumentTitle() == "hall:on";
        },
        WAIT));
    EXPECT_EQ(frame.ProgressDialog()->Stage(), 3);
    EXPECT_FALSE(frame.ProgressDialog()->IsWindowVisible());
    EXPECT_EQ(stages.back(), 3);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "update/data/1_cards.json"));
    EXPECT_TRUE(std::filesystem::exists(JumpListPath())) << "the desktop lists the client's tasks after login";

    // The page's OpenGameWindow opens the game window on the local server's port, and only once.
    ASSERT_TRUE(frame.HallView().CallScript("eval", { "document.getElementById('enter').click()" }));
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() != nullptr; }, WAIT));
    KXMainFrame* game = frame.GameWindow();
    ASSERT_TRUE(frame.ServerStarted());
    const int port = frame.Server().port;
    ASSERT_TRUE(Pump(
        [&] { return game->GameView().GetUrl().find("rpid=" + std::to_string(port)) != std::string::npos; }, WAIT));
    EXPECT_EQ(frame.OpenGameWindow(1, m_gamePage), 1);
    EXPECT_EQ(frame.GameWindow(), game);

    // Closing the game window brings the launcher back; a second game window reuses the server.
    platform::MessageQueue::Instance().Post(game->Id(), platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() == nullptr; }, WAIT));
    ASSERT_TRUE(Pump([&] { return frame.IsWindowVisible() && !frame.IsMinimized(); }, WAIT));
    // A game window the desktop refuses leaves the launcher where the player sees it.
    platform::Window::FailCreationsForTesting(GAME_WINDOW_TITLE);
    EXPECT_EQ(frame.OpenGameWindow(1, m_gamePage), 0);
    platform::Window::FailCreationsForTesting("");
    EXPECT_EQ(frame.GameWindow(), nullptr);
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_FALSE(frame.IsMinimized());
    EXPECT_EQ(frame.OpenGameWindow(1, m_gamePage), 0);
    ASSERT_NE(frame.GameWindow(), nullptr);
    EXPECT_EQ(frame.Server().port, port);

    // Exit from the tray while a game runs asks first; without a game window it ends at once.
    frame.GameWindow()->DestroyWindow();
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() == nullptr; }, WAIT));
    ASSERT_TRUE(frame.Tray()->ActivateItemForTesting(CMD_EXIT));
    ASSERT_TRUE(Pump([&] { return !frame.IsWindow(); }, WAIT));
    EXPECT_FALSE(std::filesystem::exists(JumpListPath()));
}

TEST_F(LauncherFrameTest, CloseHidesWhileAGameRunsAndLogoutReturnsToTheLoginWindow) {
    m_frame = std::make_unique<TLVBNFrame>();
    ASSERT_TRUE(m_frame->Create());
    TLVBNFrame& frame = *m_frame;
    frame.OnLoginSuccess("abc");
    ASSERT_EQ(frame.OpenGameWindow(1, m_gamePage), 0);
    ASSERT_NE(frame.GameWindow(), nullptr);

    // A second start while the game runs goes back to the game, not to the launcher.
    platform::MessageQueue::Instance().Post(frame.Id(), WM_RELAY_REQUEST, RelayCodeFor("Tlvc"));
    ASSERT_TRUE(Pump([&] { return frame.GameWindow()->Host()->IsActive(); }, WAIT));
    EXPECT_FALSE(frame.Host()->IsActive());
    // So does an exit the player declines.
    ASSERT_TRUE(frame.Tray()->ActivateItemForTesting(CMD_EXIT));
    ASSERT_TRUE(
        Pump([&] { return frame.Confirmation().IsWindowVisible() && frame.Confirmation().Host()->IsActive(); }, WAIT));
    frame.Confirmation().OnClose();
    ASSERT_TRUE(Pump([&] { return frame.GameWindow()->Host()->IsActive(); }, WAIT));

    // The launcher's close only hides it while the game runs; the tray brings it back.
    frame.OnSysCommand(platform::SC_CLOSE);
    EXPECT_TRUE(frame.IsWindow());
    EXPECT_FALSE(frame.IsWindowVisible());
    EXPECT_EQ(frame.Session().Page(), 0);
    ASSERT_TRUE(frame.Tray()->ActivateItemForTesting(CMD_RESTORE));
    ASSERT_TRUE(Pump([&] { return frame.IsWindowVisible(); }, WAIT));
    EXPECT_EQ(frame.Session().Page(), 1);
    // The desktop's close (a window manager's close button) is the same close: the game stays.
    gtk_window_close(GTK_WINDOW(frame.Host()->NativeWindow()));
    ASSERT_TRUE(Pump([&] { return !frame.IsWindowVisible(); }, WAIT));
    EXPECT_TRUE(frame.IsWindow());
    ASSERT_NE(frame.GameWindow(), nullptr);
    EXPECT_TRUE(frame.GameWindow()->IsWindowVisible());
    ASSERT_TRUE(frame.Tray()->ActivateItemForTesting(CMD_RESTORE));
    ASSERT_TRUE(Pump([&] { return frame.IsWindowVisible(); }, WAIT));

    // Switching the account while the game runs: the confirmation first, then the logout closes
    // the game and shows the login window again.
    frame.Logout();
    ASSERT_TRUE(Pump([&] { return frame.GameWindow() == nullptr; }, WAIT));
    EXPECT_FALSE(frame.Session().SignedIn());
    EXPECT_TRUE(frame.LoginWindow()->IsWindowVisible());
    EXPECT_FALSE(frame.IsWindowVisible());
    EXPECT_FALSE(frame.Tray()->IsItemEnabled(CMD_FEEDBACK));
}

TEST_F(LauncherFrameTest, SignInReportsTheAccountListsTheTasksAndTakesRelays) {
    m_frame = std::make_unique<TLVBNFrame>();
    ASSERT_TRUE(m_frame->Create());
    TLVBNFrame& frame = *m_frame;
    const std::string account = "牌友";
    frame.OnLoginSuccess(account);

    // The login report "3" carries the account as GBK bytes.
    const std::string gbkUser = "&user=" + platform::Utf8ToGbk(account) + "&";
    ASSERT_TRUE(Pump(
        [&] {
            for (const auto& request : m_server->Requests()) {
                if (request.path == "/mc_log" && request.query.find("statcode=3&") != std::string::npos &&
                    request.query.find(gbkUser) != std::string::npos)
                    return true;
            }
            return false;
        },
        WAIT));

    // The desktop entry offers the client's four tasks while someone is signed in.
    const std::string entry = test::ReadFile(JumpListPath());
    std::size_t actions = 0;
    for (std::size_t at = entry.find("[Desktop Action "); at != std::string::npos;
         at = entry.find("[Desktop Action ", at + 1))
        ++actions;
    EXPECT_EQ(actions, 4u);

    // A second start's "#kx#" shows the platform page, signed for the account.
    platform::MessageQueue::Instance().Post(frame.Id(), WM_RELAY_REQUEST, RelayCodeFor("Tlvc #kx#"));
    ASSERT_TRUE(Pump([&] { return frame.PlatformView().GetDocumentTitle() == "verified"; }, WAIT))
        << frame.PlatformView().GetUrl() << " " << frame.PlatformView().GetDocumentTitle() << " page "
        << frame.Session().Page();
    EXPECT_EQ(frame.Session().Page(), 2);
    EXPECT_TRUE(frame.PlatformView().IsWindowVisible());
    EXPECT_FALSE(frame.HallView().IsWindowVisible());

    frame.Logout();
    EXPECT_FALSE(std::filesystem::exists(JumpListPath()));
    EXPECT_TRUE(frame.LoginWindow()->IsWindowVisible());
}

}  // namespace
