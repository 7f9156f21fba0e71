/*
 * Turns launcher inputs into decisions without acting on them. TrayItemEnabled gates menu ids, and
 * DecideLauncherCommand maps an id to an action, adding a PopupRequest from the popup helpers
 * where a page opens. DecideLauncherNewWindow sorts a page's requests for new windows,
 * DecideOpenGameWindow answers the hall page's game call, and GameLaunchFor packs what a new game
 * window receives. The popup helpers read their addresses from the configuration on every call.
 */
#include "launcher/LauncherCommands.h"

#include "base/Config.h"
#include "game/AddressText.h"
#include "game/KXPopupFrame.h"
#include "launcher/LauncherLayout.h"

namespace {

constexpr int ACCOUNT_POPUP_WIDTH = 1014;
constexpr int ACCOUNT_POPUP_HEIGHT = 713;
constexpr int FEEDBACK_POPUP_WIDTH = 469;
constexpr int FEEDBACK_POPUP_HEIGHT = 415;

// These are the only two modes OpenGameWindow accepts; any other value is refused with the answer
// 1.
constexpr int MODE_PLATFORM_PAGE = 0;
constexpr int MODE_GAME = 1;

}  // namespace

bool TrayItemEnabled(std::uint32_t id, bool signedIn) {
    if (id == CMD_SWITCH_ACCOUNT || id == CMD_FEEDBACK) return signedIn;
    return true;
}

std::uint32_t PopupStyle(bool resizable) {
    return resizable ? KXPopupFrame::STYLE_RESIZABLE : KXPopupFrame::STYLE_FIXED;
}

PopupRequest AccountInfoPopup() {
    return PopupRequest { ReadConfigUrl(config::ACCOUNT_INFO_LINK), ACCOUNT_POPUP_WIDTH, ACCOUNT_POPUP_HEIGHT, true };
}

PopupRequest ModifyPasswordPopup() {
    return PopupRequest { ReadConfigUrl(config::MODIFY_PASSWORD_LINK), ACCOUNT_POPUP_WIDTH, ACCOUNT_POPUP_HEIGHT,
                          true };
}

PopupRequest FeedbackPopup() {
    return PopupRequest { ReadConfigString(config::SUGGEST_URL), FEEDBACK_POPUP_WIDTH, FEEDBACK_POPUP_HEIGHT, false };
}

PopupRequest LoginServicePopup(const std::string& url) {
    return PopupRequest { url, AUTH_POPUP_WIDTH, AUTH_POPUP_HEIGHT, true };
}

CommandDecision DecideLauncherCommand(std::uint32_t id, bool signedIn, bool gameWindowOpen) {
    CommandDecision decision;
    // The enabled check comes before the switch, so a disabled item yields NONE and builds no
    // popup request; for example, CMD_FEEDBACK while signed out.
    if (!TrayItemEnabled(id, signedIn)) return decision;
    switch (id) {
        case CMD_RESTORE: decision.action = CommandAction::RESTORE; break;
        case CMD_SWITCH_ACCOUNT:
            decision.action = gameWindowOpen ? CommandAction::CONFIRM_SWITCH_ACCOUNT : CommandAction::LOGOUT;
            break;
        case CMD_EXIT:
            decision.action = gameWindowOpen ? CommandAction::CONFIRM_EXIT : CommandAction::DESTROY_LAUNCHER;
            break;
        case CMD_ACCOUNT_INFO:
            decision.action = CommandAction::OPEN_POPUP;
            decision.popup = AccountInfoPopup();
            break;
        case CMD_MODIFY_PASSWORD:
            decision.action = CommandAction::OPEN_POPUP;
            decision.popup = ModifyPasswordPopup();
            break;
        case CMD_FEEDBACK:
            decision.action = CommandAction::OPEN_POPUP;
            decision.popup = FeedbackPopup();
            break;
        default: break;
    }
    return decision;
}

LauncherNewWindowDecision DecideLauncherNewWindow(std::string_view url, int workAreaWidth) {
    LauncherNewWindowDecision decision;
    // A non-web address keeps the default CANCEL, so it opens neither a popup nor the browser.
    if (!IsWebAddress(url)) return decision;
    if (url.find(OPEN_AUTH_MARKER) == std::string_view::npos) {
        decision.action = NewWindowAction::OPEN_IN_BROWSER;
        return decision;
    }
    decision.action = NewWindowAction::OPEN_POPUP;
    // Only the width is capped. On a 640-wide work area the popup is 640 × 535; with an unknown
    // width (0) it stays 700 × 535.
    decision.width = CapPopupWidth(AUTH_POPUP_WIDTH, workAreaWidth);
    decision.height = AUTH_POPUP_HEIGHT;
    decision.resizable = true;
    return decision;
}

OpenGameWindowDecision DecideOpenGameWindow(int mode, bool signedIn, bool gameWindowOpen, bool serverRunning) {
    OpenGameWindowDecision decision;
    // The mode is checked before the login, so an unknown mode answers 1 even when nobody is
    // signed in.
    if (mode != MODE_PLATFORM_PAGE && mode != MODE_GAME) {
        decision.result = 1;
        return decision;
    }
    if (!signedIn) return decision;
    if (mode == MODE_PLATFORM_PAGE) {
        decision.action = GameWindowAction::SHOW_PLATFORM_PAGE;
    } else if (gameWindowOpen) {
        decision.action = GameWindowAction::RAISE_GAME_WINDOW;
        decision.result = 1;
    } else {
        decision.action = GameWindowAction::OPEN_GAME_WINDOW;
        // This stays false when the server already runs, so the caller reuses the running server.
        decision.startServer = !serverRunning;
    }
    return decision;
}

GameLaunch GameLaunchFor(const std::string& address, std::int32_t serverPort) {
    GameLaunch launch;
    // The flag records whether a page was named: an empty address gives false, and gameUrl stays
    // empty.
    launch.gameUrlGiven = !address.empty();
    launch.gameUrl = address;
    launch.serverPort = serverPort;
    return launch;
}
