#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/LauncherPages.h"

// The launcher's login state and the page it shows, with what login, logout, Restore, the page
// buttons and the window's close command do. The launcher window owns one LauncherSession; each
// operation updates the state at once and returns the steps the window then carries out, in
// order. The session knows no window, so the rules run in tests as they run in the client.

// One thing for the launcher window to do.
enum class LauncherStep {
    // Load urls.config [URLS] gameviewurl into the hall view.
    LOAD_HALL_PAGE,
    // Show Account() on the top bar.
    SHOW_ACCOUNT,
    // Hide the login shell and its dialog.
    HIDE_LOGIN_WINDOW,
    // Select the top bar's game button and apply VisibilityForPage(PAGE_HALL, the progress
    // dialog's stage) (LauncherPages.h). The session has already recorded the page.
    SHOW_HALL_PAGE,
    // Bring the launcher to the front.
    BRING_TO_FRONT,
    // Enable, or disable, the tray menu's items that need a login (TrayItemEnabled,
    // LauncherCommands.h).
    ENABLE_TRAY_ITEMS,
    DISABLE_TRAY_ITEMS,
    // Build, or delete, the desktop's tasks for the client (BuildJumpList, DeleteJumpList).
    BUILD_JUMP_LIST,
    DELETE_JUMP_LIST,
    // Close every open pop-up window; each leaves the pop-up list.
    CLOSE_POPUPS,
    // SendClientStatReport(STAT_LOGIN, the account OnLoginSuccess was given, empty or not), then
    // WaitForReport(ProgramReportTask()): the user-interface thread waits for it at most
    // REPORT_WAIT_MS.
    SEND_LOGIN_REPORT,
    // Destroy the game window (it posts its closing to the launcher, which deletes it).
    DESTROY_GAME_WINDOW,
    // Centre the login shell on the screen, show it and its dialog.
    SHOW_LOGIN_WINDOW,
    // Show the login shell and its dialog where they are and bring the shell to the front.
    RAISE_LOGIN_WINDOW,
    // Load LogoutPageUrl() into the login dialog's browser.
    LOAD_LOGOUT_PAGE,
    // Apply VisibilityForPage(PAGE_HIDDEN): the launcher and all it shows hide.
    HIDE_PAGES,
    // Empty the platform view's page body: the signed page must not stay behind.
    EMPTY_PLATFORM_VIEW,
    // Destroy the launcher: the process ends.
    DESTROY_LAUNCHER,
};

using LauncherSteps = std::vector<LauncherStep>;

// The page the login dialog loads when the user logs out: /auth/mclient/mc_logout.php on the
// host (scheme, host and port) of urls.config [URLS] loginurl, the game web host when that
// address has none.
std::string LogoutPageUrl();

// What showing the platform page loads.
struct PlatformPageLoad {
    // Whether the platform view loads `url` now. The page is signed once per load: it is loaded
    // afresh (a new time, a new signature) only while it is stale.
    bool load { false };
    std::string url;
    // The first load ever: connect the platform view's document-complete signal to the hint
    // check (HintTimerArmed, LauncherPages.h). The view lives as long as the launcher, so one
    // connection serves every later load; connecting again at every load would run the check
    // once more for each earlier load.
    bool connectHintCheck { false };
};

// A system command (platform::SC_*) and what the launcher makes of it.
struct SystemCommandDecision {
    // Whether the command goes on to the window's default handling.
    bool defaultHandling { true };
    LauncherSteps steps;
};

class LauncherSession {
public:
    // Signed out, page PAGE_HIDDEN, the platform page stale.
    LauncherSession() = default;
    LauncherSession(const LauncherSession&) = delete;
    LauncherSession& operator=(const LauncherSession&) = delete;

    bool SignedIn() const { return m_signedIn; }
    // The account of the last login; kept after a logout until the next login.
    const std::string& Account() const { return m_account; }
    int Page() const { return m_page; }
    // True when the platform page must be loaded afresh the next time page 2 shows.
    bool PlatformPageStale() const { return m_platformPageStale; }

    // Records the page SetPage switched to (the window applies VisibilityForPage).
    void SetPage(int page) { m_page = page; }

    // The login page reported a login (the bridge's "OnUserLoginSuccess"):
    // - while signed in already: nothing at all (no steps);
    // - with an account: LOAD_HALL_PAGE, SHOW_ACCOUNT, HIDE_LOGIN_WINDOW, SHOW_HALL_PAGE,
    //   BRING_TO_FRONT, ENABLE_TRAY_ITEMS, BUILD_JUMP_LIST, then CLOSE_POPUPS,
    //   SEND_LOGIN_REPORT; the session is signed in with the account, on PAGE_HALL;
    // - with an empty account: the session stays signed out, but CLOSE_POPUPS and
    //   SEND_LOGIN_REPORT (with an empty user) still follow.
    // Every login sends its report, also one after a logout.
    LauncherSteps OnLoginSuccess(const std::string& account);

    // Switching the account (tray or account menu, the confirmation, a relay):
    // DESTROY_GAME_WINDOW while one is open; while signed in SHOW_LOGIN_WINDOW,
    // LOAD_LOGOUT_PAGE, HIDE_PAGES, DELETE_JUMP_LIST, CLOSE_POPUPS (signed out, PAGE_HIDDEN); then
    // EMPTY_PLATFORM_VIEW if the platform page was loaded (it becomes stale, so the next login's
    // account signs a new one); DISABLE_TRAY_ITEMS in every case.
    LauncherSteps Logout(bool gameWindowOpen);

    // PAGE_HALL (the top bar's game button, a relay): the window applies VisibilityForPage.
    void ShowHallPage() { m_page = PAGE_HALL; }

    // PAGE_PLATFORM (the top bar's platform button, OpenGameWindow mode 0, a relay): records the page,
    // then, when the platform page is stale, clears that and loads the signed address of
    // `baseUrl` for Account() at `now` (seconds since 1970-01-01 UTC; SignedPlatformPageUrl,
    // PlatformPage.h). Showing page 2, page 1 and page 2 again loads it once.
    PlatformPageLoad ShowPlatformPage(const std::string& baseUrl, std::int64_t now);
    // The same for the configured page (urls.config [URLS] kxmainurl) at the current time.
    PlatformPageLoad ShowPlatformPage();

    // Restore (tray "显示主界面", a double click on the tray icon, a relay): signed in, the hall
    // page shows if the launcher was hidden (SHOW_HALL_PAGE), then BRING_TO_FRONT; signed out,
    // RAISE_LOGIN_WINDOW.
    LauncherSteps Restore();

    // The game window closed (WM_GAMEWND_CLOSED): after the window deleted it, Restore while
    // signed in; nothing otherwise (a logout closed it).
    LauncherSteps OnGameWindowClosed();

    // A system command:
    // - SC_CLOSE: HIDE_PAGES (PAGE_HIDDEN); EMPTY_PLATFORM_VIEW if the platform page was loaded (it
    //   becomes stale); DESTROY_LAUNCHER unless a game window is open, in which case the
    //   launcher only hides (the tray brings it back). Not passed on.
    // - SC_RESTORE while on PAGE_HIDDEN: ignored; a hidden launcher comes back only through Restore.
    // - everything else: default handling, no steps.
    SystemCommandDecision OnSystemCommand(std::uint32_t command, bool gameWindowOpen);

private:
    // Records page 2; clears the staleness and says to load (without the address) when stale.
    PlatformPageLoad ShowPlatformPageUnsigned();
    // Marks the platform page stale; EMPTY_PLATFORM_VIEW when it was loaded.
    void ForgetPlatformPage(LauncherSteps& steps);

    bool m_signedIn { false };
    std::string m_account;
    int m_page { PAGE_HIDDEN };
    bool m_platformPageStale { true };
    bool m_hintCheckConnected { false };
};
