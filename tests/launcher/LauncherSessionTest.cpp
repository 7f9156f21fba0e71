/*
 * Tests LauncherSession, which keeps the account, whether it is signed in, the current page and
 * whether the platform page is stale. Each event returns the steps the launcher window must carry
 * out, in order. The tests print those steps as space-joined names so that both order and content
 * are checked. The session's state carries from one call to the next: login, page loads, system
 * commands, Restore, game-window closing and logout. LogoutPageUrl is also checked against a
 * urls.config written beside an overridden executable path.
 */
#include "launcher/LauncherSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/PlatformPage.h"
#include "platform/ExecutablePath.h"
#include "platform/Window.h"
#include "tests/support/TempDir.h"

// Login, logout, the page buttons, Restore and the close command: the state they leave and the
// steps the launcher window carries out.

namespace {

using Step = LauncherStep;

// Maps each step to its enumerator name for readable expectations. Any value the switch does not
// list gives "?".
const char* Name(Step step) {
    switch (step) {
        case Step::LOAD_HALL_PAGE: return "LOAD_HALL_PAGE";
        case Step::SHOW_ACCOUNT: return "SHOW_ACCOUNT";
        case Step::HIDE_LOGIN_WINDOW: return "HIDE_LOGIN_WINDOW";
        case Step::SHOW_HALL_PAGE: return "SHOW_HALL_PAGE";
        case Step::BRING_TO_FRONT: return "BRING_TO_FRONT";
        case Step::ENABLE_TRAY_ITEMS: return "ENABLE_TRAY_ITEMS";
        case Step::DISABLE_TRAY_ITEMS: return "DISABLE_TRAY_ITEMS";
        case Step::BUILD_JUMP_LIST: return "BUILD_JUMP_LIST";
        case Step::DELETE_JUMP_LIST: return "DELETE_JUMP_LIST";
        case Step::CLOSE_POPUPS: return "CLOSE_POPUPS";
        case Step::SEND_LOGIN_REPORT: return "SEND_LOGIN_REPORT";
        case Step::DESTROY_GAME_WINDOW: return "DESTROY_GAME_WINDOW";
        case Step::SHOW_LOGIN_WINDOW: return "SHOW_LOGIN_WINDOW";
        case Step::RAISE_LOGIN_WINDOW: return "RAISE_LOGIN_WINDOW";
        case Step::LOAD_LOGOUT_PAGE: return "LOAD_LOGOUT_PAGE";
        case Step::HIDE_PAGES: return "HIDE_PAGES";
        case Step::EMPTY_PLATFORM_VIEW: return "EMPTY_PLATFORM_VIEW";
        case Step::DESTROY_LAUNCHER: return "DESTROY_LAUNCHER";
    }
    return "?";
}

// Names are joined by single spaces with none leading or trailing, so an empty step list prints as
// "".
std::string Show(const LauncherSteps& steps) {
    std::string text;
    for (Step step : steps) text += std::string(text.empty() ? "" : " ") + Name(step);
    return text;
}

// The steps of a first login in the order the window must carry them out.
const std::string LOGIN_STEPS =
    "LOAD_HALL_PAGE SHOW_ACCOUNT HIDE_LOGIN_WINDOW SHOW_HALL_PAGE BRING_TO_FRONT ENABLE_TRAY_ITEMS "
    "BUILD_JUMP_LIST CLOSE_POPUPS SEND_LOGIN_REPORT";
// Passed to the two-argument ShowPlatformPage so that the signed address does not depend on
// urls.config.
const std::string BASE = "http://kx.example/main.php";

void ExpectState(const LauncherSession& session, bool signedIn, int page, bool stale) {
    EXPECT_EQ(session.SignedIn(), signedIn);
    EXPECT_EQ(session.Page(), page);
    EXPECT_EQ(session.PlatformPageStale(), stale);
}

// A fresh session is signed out, on the hidden page, with a stale platform page.
TEST(LauncherSessionTest, EveryLoginIsReportedAndASecondOneWhileSignedInIsIgnored) {
    LauncherSession session;
    ExpectState(session, false, PAGE_HIDDEN, true);

    // An empty account leaves the launcher signed out, yet closes the pop-ups and reports.
    EXPECT_EQ(Show(session.OnLoginSuccess("")), "CLOSE_POPUPS SEND_LOGIN_REPORT");
    ExpectState(session, false, PAGE_HIDDEN, true);
    EXPECT_EQ(session.Account(), "");

    EXPECT_EQ(Show(session.OnLoginSuccess("abc")), LOGIN_STEPS);
    ExpectState(session, true, PAGE_HALL, true);
    EXPECT_EQ(session.Account(), "abc");

    // While signed in, any further login returns no steps and keeps the first account, whether it
    // names the same account or another.
    EXPECT_EQ(Show(session.OnLoginSuccess("abc")), "");
    EXPECT_EQ(Show(session.OnLoginSuccess("other")), "");
    EXPECT_EQ(session.Account(), "abc");

    // After a logout the next login runs the full sequence with the new account.
    session.Logout(false);
    EXPECT_EQ(Show(session.OnLoginSuccess("other")), LOGIN_STEPS);
    ExpectState(session, true, PAGE_HALL, true);
    EXPECT_EQ(session.Account(), "other");
}

TEST(LauncherSessionTest, LogoutReturnsToTheLoginWindowAndForgetsTheSignedPage) {
    struct Case {
        const char* name;
        bool signedIn;
        bool platformPageLoaded;
        bool gameWindowOpen;
        std::string steps;
    };
    // A signed-in logout shows the login window, loads the logout page, hides the pages, deletes
    // the jump list and closes the pop-ups. An open game window is destroyed first, and a loaded
    // platform page is emptied just before DISABLE_TRAY_ITEMS, which always comes last. When
    // already signed out, only the game window and the tray items are dealt with.
    const std::vector<Case> cases = {
        { "signed in, hall page only", true, false, false,
          "SHOW_LOGIN_WINDOW LOAD_LOGOUT_PAGE HIDE_PAGES DELETE_JUMP_LIST CLOSE_POPUPS DISABLE_TRAY_ITEMS" },
        { "signed in, platform page loaded, game open", true, true, true,
          "DESTROY_GAME_WINDOW SHOW_LOGIN_WINDOW LOAD_LOGOUT_PAGE HIDE_PAGES DELETE_JUMP_LIST CLOSE_POPUPS "
          "EMPTY_PLATFORM_VIEW DISABLE_TRAY_ITEMS" },
        { "signed out already", false, false, false, "DISABLE_TRAY_ITEMS" },
        { "signed out, game still open", false, false, true, "DESTROY_GAME_WINDOW DISABLE_TRAY_ITEMS" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSession session;
        if (c.signedIn) session.OnLoginSuccess("abc");
        // Loading marks the platform page fresh, and that is what adds EMPTY_PLATFORM_VIEW to the
        // logout steps.
        if (c.platformPageLoaded) session.ShowPlatformPage(BASE, 1400000000);
        EXPECT_EQ(Show(session.Logout(c.gameWindowOpen)), c.steps);
        ExpectState(session, false, PAGE_HIDDEN, true);
        // A logout twice in a row (the confirmation and a relay) only disables the items again.
        EXPECT_EQ(Show(session.Logout(false)), "DISABLE_TRAY_ITEMS");
    }
}

TEST(LauncherSessionTest, ThePlatformPageIsSignedOncePerLoadAndAfreshAfterTheLauncherWasClosed) {
    LauncherSession session;
    session.OnLoginSuccess("abc");

    // Page 2 loads the page signed at this time, and connects the hint check.
    PlatformPageLoad load = session.ShowPlatformPage(BASE, 1400000000);
    EXPECT_TRUE(load.load);
    EXPECT_EQ(load.url, SignedPlatformPageUrl(BASE, "abc", 1400000000));
    EXPECT_TRUE(load.connectHintCheck);
    ExpectState(session, true, PAGE_PLATFORM, false);

    // 2 -> 1 -> 2 keeps the page.
    session.ShowHallPage();
    EXPECT_EQ(session.Page(), PAGE_HALL);
    // Sixty seconds later the page is still fresh, so nothing reloads and the address is empty.
    load = session.ShowPlatformPage(BASE, 1400000060);
    EXPECT_FALSE(load.load);
    EXPECT_EQ(load.url, "");
    ExpectState(session, true, PAGE_PLATFORM, false);

    // Closed to the tray while the game runs: hidden, the page emptied, nothing destroyed.
    SystemCommandDecision close = session.OnSystemCommand(platform::SC_CLOSE, true);
    EXPECT_FALSE(close.defaultHandling);
    EXPECT_EQ(Show(close.steps), "HIDE_PAGES EMPTY_PLATFORM_VIEW");
    ExpectState(session, true, PAGE_HIDDEN, true);

    // The tray brings back the hall page; page 2 then signs the page at the new time. The view
    // keeps its one connection to the hint check.
    EXPECT_EQ(Show(session.Restore()), "SHOW_HALL_PAGE BRING_TO_FRONT");
    EXPECT_EQ(session.Page(), PAGE_HALL);
    // The close left the page stale, so this load signs again at 1400000300 without connecting the
    // hint check a second time.
    load = session.ShowPlatformPage(BASE, 1400000300);
    EXPECT_TRUE(load.load);
    EXPECT_EQ(load.url, SignedPlatformPageUrl(BASE, "abc", 1400000300));
    EXPECT_FALSE(load.connectHintCheck);

    // A close while the page is stale has nothing to empty.
    session.OnSystemCommand(platform::SC_CLOSE, true);
    EXPECT_EQ(Show(session.OnSystemCommand(platform::SC_CLOSE, true).steps), "HIDE_PAGES");

    // After a logout the next account signs its own page.
    session.Logout(false);
    session.OnLoginSuccess("xyz");
    load = session.ShowPlatformPage(BASE, 1400000900);
    EXPECT_TRUE(load.load);
    EXPECT_EQ(load.url, SignedPlatformPageUrl(BASE, "xyz", 1400000900));
}

TEST(LauncherSessionTest, TheConfiguredPlatformPageIsSignedAtTheCurrentTime) {
    test::TempDir program;
    platform::OverrideExecutablePath((program / "Tlvc").string());
    // The parameterless ShowPlatformPage takes its base from kxmainurl in this file.
    program.Write("urls.config", "[URLS]\nkxmainurl=" + BASE + "\n");
    // Seconds since the epoch, the same unit as the explicit timestamps above.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    LauncherSession session;
    session.OnLoginSuccess("abc");
    // The clock may tick during the call, so any second from before to after, inclusive, is
    // accepted as the signing time.
    const std::int64_t before = now();
    const PlatformPageLoad load = session.ShowPlatformPage();
    const std::int64_t after = now();
    // Reset before the assertions, so a failing ASSERT does not leave the override in place for
    // later tests.
    platform::OverrideExecutablePath("");

    ASSERT_TRUE(load.load);
    bool signedInBetween = false;
    for (std::int64_t t = before; t <= after; ++t) signedInBetween |= load.url == SignedPlatformPageUrl(BASE, "abc", t);
    EXPECT_TRUE(signedInBetween) << load.url;
}

TEST(LauncherSessionTest, CloseHidesWhileAGameWindowIsOpenAndRestoreWaitsForTheTray) {
    struct Case {
        const char* name;
        std::uint32_t command;
        int page;
        bool gameWindowOpen;
        bool defaultHandling;
        std::string steps;
        int pageAfter;
    };
    // Close destroys the launcher only when no game window is open, and SC_CLOSE | 0x2 acts as
    // SC_CLOSE. Restore on a hidden launcher is swallowed with no steps. Restore on a shown page,
    // minimise and maximise get default handling and leave the page as it was.
    const std::vector<Case> cases = {
        { "close, no game", platform::SC_CLOSE, PAGE_HALL, false, false, "HIDE_PAGES DESTROY_LAUNCHER", PAGE_HIDDEN },
        { "close, game open", platform::SC_CLOSE, PAGE_HALL, true, false, "HIDE_PAGES", PAGE_HIDDEN },
        // The desktop's own low bits do not hide the command.
        { "close with low bits", platform::SC_CLOSE | 0x2, PAGE_HALL, true, false, "HIDE_PAGES", PAGE_HIDDEN },
        { "restore while hidden", platform::SC_RESTORE, PAGE_HIDDEN, true, false, "", PAGE_HIDDEN },
        { "restore, minimised on page 1", platform::SC_RESTORE, PAGE_HALL, true, true, "", PAGE_HALL },
        { "minimise", platform::SC_MINIMIZE, PAGE_PLATFORM, false, true, "", PAGE_PLATFORM },
        { "maximise while hidden", platform::SC_MAXIMIZE, PAGE_HIDDEN, false, true, "", PAGE_HIDDEN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSession session;
        session.OnLoginSuccess("abc");
        // Each case starts on its own page after the same login.
        session.SetPage(c.page);
        const SystemCommandDecision decision = session.OnSystemCommand(c.command, c.gameWindowOpen);
        EXPECT_EQ(decision.defaultHandling, c.defaultHandling);
        EXPECT_EQ(Show(decision.steps), c.steps);
        EXPECT_EQ(session.Page(), c.pageAfter);
    }
}

TEST(LauncherSessionTest, RestoreBringsBackTheLauncherOrTheLoginWindow) {
    LauncherSession session;
    // When signed out, Restore raises the login window, and a closing game window brings nothing
    // back.
    EXPECT_EQ(Show(session.Restore()), "RAISE_LOGIN_WINDOW");
    EXPECT_EQ(Show(session.OnGameWindowClosed()), "");

    session.OnLoginSuccess("abc");
    session.ShowPlatformPage(BASE, 1400000000);
    // When shown on the platform page, Restore only brings the window forward and keeps the page.
    EXPECT_EQ(Show(session.Restore()), "BRING_TO_FRONT");
    EXPECT_EQ(session.Page(), PAGE_PLATFORM);
    // The game window closed while the launcher was hidden: it comes back on the hall page.
    session.OnSystemCommand(platform::SC_CLOSE, true);
    EXPECT_EQ(Show(session.OnGameWindowClosed()), "SHOW_HALL_PAGE BRING_TO_FRONT");
    EXPECT_EQ(session.Page(), PAGE_HALL);

    // Closed by a logout: the login window is up already.
    session.Logout(true);
    EXPECT_EQ(Show(session.OnGameWindowClosed()), "");
}

// The logout page keeps the scheme, host and port of loginurl in lower case, with the path
// replaced by the fixed logout path; in the https case port 443 is left out. With no urls.config,
// or an unreadable loginurl, the default host is used.
TEST(LauncherSessionLogoutPage, LiesOnTheLoginPagesHost) {
    test::TempDir program;
    platform::OverrideExecutablePath((program / "Tlvc").string());
    struct Case {
        const char* loginUrl;  // nullptr: no urls.config
        const char* logout;
    } cases[] = {
        { nullptr, "http://www.talvane.example/auth/mclient/mc_logout.php" },
        { "http://127.0.0.1:8123/mclient.html", "http://127.0.0.1:8123/auth/mclient/mc_logout.php" },
        { "HTTPS://Login.Operator.example:443/x/y", "https://login.operator.example/auth/mclient/mc_logout.php" },
        { "not an address", "http://www.talvane.example/auth/mclient/mc_logout.php" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loginUrl ? c.loginUrl : "none");
        // Removed each time so that a case without a file does not read the previous case's file.
        std::filesystem::remove(program / "urls.config");
        if (c.loginUrl) program.Write("urls.config", std::string("[URLS]\r\nloginurl=") + c.loginUrl + "\r\n");
        EXPECT_EQ(LogoutPageUrl(), c.logout);
    }
    platform::OverrideExecutablePath("");
}

}  // namespace
