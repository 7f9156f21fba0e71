/*
 * Tests the launcher's pure decision functions against tables of cases: which tray items wait for
 * a login, what each menu command does with and without a game window, and whether a requested new
 * window becomes a popup, goes to the browser or is cancelled. GameWindowHost applies
 * DecideOpenGameWindow's decisions to counters as a launcher would. Sequences of calls then show
 * that a second open raises the existing window and that the server starts at most once.
 * FeedbackPopup reads urls.config beside the overridden executable path and falls back to a
 * built-in address when the key is absent.
 */
#include "launcher/LauncherCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

// The launcher's menu commands, the new windows its pages ask for, and its answer to a page's
// OpenGameWindow.

namespace {

TEST(LauncherCommandsTest, SwitchingAccountAndFeedbackWaitForTheFirstLogin) {
    for (bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        for (const LauncherMenuEntry& entry : TRAY_MENU) {
            // Entries with id 0 are skipped and not checked.
            if (entry.id == 0) continue;
            SCOPED_TRACE(entry.text);
            // Only these two commands depend on the login state; every other item stays enabled
            // when signed out.
            const bool needsLogin = entry.id == CMD_SWITCH_ACCOUNT || entry.id == CMD_FEEDBACK;
            EXPECT_EQ(TrayItemEnabled(entry.id, signedIn), signedIn || !needsLogin);
            // A disabled item's command does nothing, however it arrives.
            EXPECT_EQ(DecideLauncherCommand(entry.id, signedIn, false).action == CommandAction::NONE,
                      !signedIn && needsLogin);
        }
    }
}

TEST(LauncherCommandsTest, ExitAndSwitchingAccountAskFirstWhileAGameWindowIsOpen) {
    test::TempDir program;
    // Makes the program directory the temporary one so urls.config is read from there; reset at
    // the end.
    platform::OverrideExecutablePath((program / "Tlvc").string());
    program.Write("urls.config", "[URLS]\nsuggesturl=http://www.talvane.example/fb.php\n");
    struct Case {
        std::uint32_t id;
        bool gameWindowOpen;
        CommandAction action;
        PopupRequest popup;
    };
    const PopupRequest none;
    // Account pages open at 1014x713 and resizable; feedback opens at 469x415 and fixed.
    const PopupRequest info { "http://account.talvane-id.example/index.php?r=site/MenuInfo", 1014, 713, true };
    const PopupRequest password { "http://account.talvane-id.example/index.php?r=site/MenuAcctSafe", 1014, 713, true };
    const PopupRequest feedback { "http://www.talvane.example/fb.php", 469, 415, false };
    const std::vector<Case> cases = {
        { CMD_RESTORE, false, CommandAction::RESTORE, none },
        { CMD_RESTORE, true, CommandAction::RESTORE, none },
        { CMD_EXIT, false, CommandAction::DESTROY_LAUNCHER, none },
        { CMD_EXIT, true, CommandAction::CONFIRM_EXIT, none },
        { CMD_SWITCH_ACCOUNT, false, CommandAction::LOGOUT, none },
        { CMD_SWITCH_ACCOUNT, true, CommandAction::CONFIRM_SWITCH_ACCOUNT, none },
        { CMD_ACCOUNT_INFO, true, CommandAction::OPEN_POPUP, info },
        { CMD_MODIFY_PASSWORD, false, CommandAction::OPEN_POPUP, password },
        { CMD_FEEDBACK, true, CommandAction::OPEN_POPUP, feedback },
        { 1339, false, CommandAction::NONE, none },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.gameWindowOpen ? " with a game window" : ""));
        // Signed in throughout, so only the game window flag changes the outcome.
        const CommandDecision decision = DecideLauncherCommand(c.id, true, c.gameWindowOpen);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.popup.url, c.popup.url);
        EXPECT_EQ(decision.popup.width, c.popup.width);
        EXPECT_EQ(decision.popup.height, c.popup.height);
        EXPECT_EQ(decision.popup.resizable, c.popup.resizable);
    }
    // Without the key the feedback page is the built-in one.
    program.Write("urls.config", "[URLS]\n");
    EXPECT_EQ(FeedbackPopup().url, "http://www.talvane.example/auth/mclient/mc_feedback.php");
    platform::OverrideExecutablePath("");

    EXPECT_NE(PopupStyle(true), PopupStyle(false));
    // Only the resizable style carries WS_THICKFRAME.
    EXPECT_NE(PopupStyle(true) & platform::WS_THICKFRAME, 0u);
    EXPECT_EQ(PopupStyle(false) & platform::WS_THICKFRAME, 0u);
}

TEST(LauncherCommandsTest, OnlyAuthorisationPagesOpenInTheClientAndOnlyWebAddressesLeaveIt) {
    struct Case {
        const char* url;
        int workAreaWidth;
        NewWindowAction action;
        int width;
    };
    // Only the account host with "open_auth" in its path opens a popup; the marker in another
    // host's query goes to the browser. Width is 700, cut to the work area when that is narrower
    // (640 gives 640). A work area of 0 leaves 700.
    const std::vector<Case> cases = {
        { "http://www.talvane.example/news.html", 1920, NewWindowAction::OPEN_IN_BROWSER, 0 },
        { "https://elsewhere.example/?next=open_auth", 1920, NewWindowAction::OPEN_IN_BROWSER, 0 },
        { "http://account.talvane-id.example/open_auth/qq?id=1", 1920, NewWindowAction::OPEN_POPUP, 700 },
        { "https://account.talvane-id.example/open_auth/", 640, NewWindowAction::OPEN_POPUP, 640 },
        { "http://account.talvane-id.example/open_auth/wx", 0, NewWindowAction::OPEN_POPUP, 700 },
        // Nothing that is no web address opens anywhere, marker or not.
        { "", 1920, NewWindowAction::CANCEL, 0 },
        { "about:blank", 1920, NewWindowAction::CANCEL, 0 },
        { "javascript:open('open_auth/')", 1920, NewWindowAction::CANCEL, 0 },
        { "file:///tmp/open_auth/x.html", 1920, NewWindowAction::CANCEL, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " on " + std::to_string(c.workAreaWidth));
        const LauncherNewWindowDecision decision = DecideLauncherNewWindow(c.url, c.workAreaWidth);
        EXPECT_EQ(decision.action, c.action);
        // Size fields are only checked for popups.
        if (c.action != NewWindowAction::OPEN_POPUP) continue;
        EXPECT_EQ(decision.width, c.width);
        EXPECT_EQ(decision.height, 535);
        EXPECT_TRUE(decision.resizable);
    }
    // A login-service page keeps its address unchanged and gets the same 700x535 resizable popup.
    const PopupRequest login = LoginServicePopup("https://login.example/verify");
    EXPECT_EQ(login.url, "https://login.example/verify");
    EXPECT_EQ(login.width, 700);
    EXPECT_EQ(login.height, 535);
    EXPECT_TRUE(login.resizable);
}

// The launcher as OpenGameWindow sees it: whether a game window is open and how often the
// resource server was started.
struct GameWindowHost {
    bool signedIn { true };
    bool gameWindowOpen { false };
    int serverStarts { 0 };
    int created { 0 };
    int raised { 0 };
    int platformShown { 0 };

    // The server counts as running once serverStarts is above zero. Only OPEN_GAME_WINDOW sets
    // gameWindowOpen; nothing here clears it, so tests reset the flag to simulate a close.
    int OpenGameWindow(int mode) {
        const OpenGameWindowDecision decision = DecideOpenGameWindow(mode, signedIn, gameWindowOpen, serverStarts > 0);
        switch (decision.action) {
            case GameWindowAction::NONE: break;
            case GameWindowAction::SHOW_PLATFORM_PAGE: ++platformShown; break;
            case GameWindowAction::RAISE_GAME_WINDOW: ++raised; break;
            case GameWindowAction::OPEN_GAME_WINDOW:
                if (decision.startServer) ++serverStarts;
                ++created;
                gameWindowOpen = true;
                break;
        }
        return decision.result;
    }
};

TEST(LauncherCommandsTest, TheGameWindowOpensOnceAtATimeAndTheServerStartsOnce) {
    GameWindowHost host;
    struct Step {
        const char* what;
        int mode;
        bool closeGameWindowFirst;
        int result, created, raised, serverStarts, platformShown;
    };
    // Mode 1 first opens the window and starts the server (result 0), then raises it twice (result
    // 1). After a close it reopens without a second server start. Mode 0 shows the platform page
    // (result 0); modes 2 and -1 do nothing and return 1.
    const std::vector<Step> steps = {
        { "first game start", 1, false, 0, 1, 0, 1, 0 },  { "second call raises", 1, false, 1, 1, 1, 1, 0 },
        { "third call raises", 1, false, 1, 1, 2, 1, 0 }, { "reopened after closing", 1, true, 0, 2, 2, 1, 0 },
        { "platform page", 0, false, 0, 2, 2, 1, 1 },     { "unknown mode", 2, false, 1, 2, 2, 1, 1 },
        { "negative mode", -1, false, 1, 2, 2, 1, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.closeGameWindowFirst) host.gameWindowOpen = false;
        EXPECT_EQ(host.OpenGameWindow(s.mode), s.result);
        EXPECT_EQ(host.created, s.created);
        EXPECT_EQ(host.raised, s.raised);
        EXPECT_EQ(host.serverStarts, s.serverStarts);
        EXPECT_EQ(host.platformShown, s.platformShown);
    }
}

TEST(LauncherCommandsTest, APageLeftLoadedAfterLogoutOpensNeitherTheGameNorThePlatformPage) {
    GameWindowHost host;
    host.signedIn = false;
    // Signed out, modes 1 and 0 still return 0 but do nothing, and mode 5 returns 1 as for any
    // unknown mode.
    EXPECT_EQ(host.OpenGameWindow(1), 0);
    EXPECT_EQ(host.OpenGameWindow(0), 0);
    EXPECT_EQ(host.OpenGameWindow(5), 1);
    EXPECT_EQ(host.created + host.raised + host.platformShown + host.serverStarts, 0);
}

TEST(LauncherCommandsTest, TheGameWindowLoadsThePagesAddressOrWithoutOneItsConfiguredPage) {
    // The client, port, loopback address and version are appended with '&' after the page's own
    // query. An empty address falls back to the second argument, here also holding a query.
    const GameLaunch given = GameLaunchFor("http://game.example/play.php?room=3", 40123);
    EXPECT_EQ(GamePageUrl(given, "http://main.example/?a=1", 7),
              "http://game.example/play.php?room=3&client=1051&rpid=40123&ipid=127.0.0.1&v=7");
    const GameLaunch empty = GameLaunchFor("", 40123);
    EXPECT_EQ(GamePageUrl(empty, "http://main.example/?a=1", 7),
              "http://main.example/?a=1&client=1051&rpid=40123&ipid=127.0.0.1&v=7");
}

}  // namespace
