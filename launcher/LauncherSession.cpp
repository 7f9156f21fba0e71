/*
 * Keeps the launcher's login state, account, current page and whether the signed platform page is
 * stale. It turns login, logout, restore, page switches and system commands into ordered
 * LauncherStep lists for the window. Each operation changes the members first and then returns its
 * steps. Logout and the close command share ForgetPlatformPage, so the platform view is emptied
 * once and not again until the page has loaded again. The logout address is derived from the
 * configured login address.
 */
#include "launcher/LauncherSession.h"

#include <optional>

#include "game/WebOrigin.h"

#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "launcher/PlatformPage.h"
#include "platform/Window.h"

std::string LogoutPageUrl() {
    // The logout page lies beside the login page, on the web host that serves it: an operator
    // whose login page is elsewhere than the built-in host has its logout page there too.
    std::string host = config::GAME_WEB_HOST;
    // If the login address does not parse, the built-in host stays. If it does parse, scheme, host
    // and port replace it; https on 443 gets no port suffix, while https on 8443 gets ":8443".
    if (const std::optional<WebOrigin> origin = ParseWebOrigin(ReadConfigString(config::LOGIN_URL))) {
        const bool defaultPort =
            (origin->scheme == "http" && origin->port == 80) || (origin->scheme == "https" && origin->port == 443);
        host = origin->scheme + "://" + origin->host + (defaultPort ? "" : ":" + std::to_string(origin->port));
    }
    return host + "/auth/mclient/mc_logout.php";
}

LauncherSteps LauncherSession::OnLoginSuccess(const std::string& account) {
    // A login report while already signed in returns no steps at all, not even the report.
    if (m_signedIn) return {};
    LauncherSteps steps;
    if (!account.empty()) {
        m_account = account;
        steps = { LauncherStep::LOAD_HALL_PAGE, LauncherStep::SHOW_ACCOUNT,   LauncherStep::HIDE_LOGIN_WINDOW,
                  LauncherStep::SHOW_HALL_PAGE, LauncherStep::BRING_TO_FRONT, LauncherStep::ENABLE_TRAY_ITEMS,
                  LauncherStep::BUILD_JUMP_LIST };
        m_page = PAGE_HALL;
        m_signedIn = true;
    }
    // These two steps follow whether or not the account was empty.
    steps.push_back(LauncherStep::CLOSE_POPUPS);
    steps.push_back(LauncherStep::SEND_LOGIN_REPORT);
    return steps;
}

LauncherSteps LauncherSession::Logout(bool gameWindowOpen) {
    LauncherSteps steps;
    // The game window is destroyed first, even when already signed out.
    if (gameWindowOpen) steps.push_back(LauncherStep::DESTROY_GAME_WINDOW);
    if (m_signedIn) {
        steps.insert(steps.end(),
                     { LauncherStep::SHOW_LOGIN_WINDOW, LauncherStep::LOAD_LOGOUT_PAGE, LauncherStep::HIDE_PAGES,
                       LauncherStep::DELETE_JUMP_LIST, LauncherStep::CLOSE_POPUPS });
        m_page = PAGE_HIDDEN;
        m_signedIn = false;
    }
    // This runs whether or not the session was signed in, so a loaded platform page is emptied on
    // every logout.
    ForgetPlatformPage(steps);
    steps.push_back(LauncherStep::DISABLE_TRAY_ITEMS);
    return steps;
}

// The address is signed only when a load is due, so it carries the time of that load.
PlatformPageLoad LauncherSession::ShowPlatformPage(const std::string& baseUrl, std::int64_t now) {
    PlatformPageLoad load = ShowPlatformPageUnsigned();
    if (load.load) load.url = SignedPlatformPageUrl(baseUrl, m_account, now);
    return load;
}

PlatformPageLoad LauncherSession::ShowPlatformPage() {
    PlatformPageLoad load = ShowPlatformPageUnsigned();
    if (load.load) load.url = SignedPlatformPageUrl(m_account);
    return load;
}

PlatformPageLoad LauncherSession::ShowPlatformPageUnsigned() {
    m_page = PAGE_PLATFORM;
    PlatformPageLoad load;
    // When the page is not stale, only the page is recorded; load stays false and url stays empty.
    if (!m_platformPageStale) return load;
    m_platformPageStale = false;
    load.load = true;
    // This is true only on the first load in the session's life, because m_hintCheckConnected is
    // never reset.
    load.connectHintCheck = !m_hintCheckConnected;
    m_hintCheckConnected = true;
    return load;
}

LauncherSteps LauncherSession::Restore() {
    // Signed out, the page member is left untouched.
    if (!m_signedIn) return { LauncherStep::RAISE_LOGIN_WINDOW };
    LauncherSteps steps;
    // Only a hidden launcher switches to the hall. A launcher on the platform page stays there and
    // just comes to the front.
    if (m_page == PAGE_HIDDEN) {
        m_page = PAGE_HALL;
        steps.push_back(LauncherStep::SHOW_HALL_PAGE);
    }
    steps.push_back(LauncherStep::BRING_TO_FRONT);
    return steps;
}

// Signed out, the close came from a logout, which already dealt with the windows.
LauncherSteps LauncherSession::OnGameWindowClosed() { return m_signedIn ? Restore() : LauncherSteps {}; }

SystemCommandDecision LauncherSession::OnSystemCommand(std::uint32_t command, bool gameWindowOpen) {
    SystemCommandDecision decision;
    // The low four bits are the desktop's own.
    command &= 0xFFF0u;
    // Close never reaches default handling: the launcher hides, and it is destroyed only when no
    // game window is open.
    if (command == platform::SC_CLOSE) {
        decision.defaultHandling = false;
        decision.steps.push_back(LauncherStep::HIDE_PAGES);
        m_page = PAGE_HIDDEN;
        ForgetPlatformPage(decision.steps);
        if (!gameWindowOpen) decision.steps.push_back(LauncherStep::DESTROY_LAUNCHER);
    } else if (command == platform::SC_RESTORE && m_page == PAGE_HIDDEN) {
        decision.defaultHandling = false;
    }
    return decision;
}

void LauncherSession::ForgetPlatformPage(LauncherSteps& steps) {
    // Already stale means nothing is loaded, so no second EMPTY_PLATFORM_VIEW is queued.
    if (m_platformPageStale) return;
    m_platformPageStale = true;
    steps.push_back(LauncherStep::EMPTY_PLATFORM_VIEW);
}
