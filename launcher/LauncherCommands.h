#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/GamePageUrl.h"
#include "game/NewWindowRules.h"
#include "platform/Window.h"

// What the launcher does for its menu commands, for a page's request for a new window and for the
// page's OpenGameWindow call, and the pop-ups it opens. Decisions only; the launcher window
// carries them out.

// ---- Menus ----------------------------------------------------------------------------------

// Command ids of the tray menu and the account menu.
enum LauncherCommand : std::uint32_t {
    CMD_RESTORE = 1333,          // tray: "显示主界面"
    CMD_SWITCH_ACCOUNT = 1334,   // tray and account: "切换账号"
    CMD_ACCOUNT_INFO = 1335,     // account: "账号详情"
    CMD_EXIT = 1336,             // tray: "退出"
    CMD_MODIFY_PASSWORD = 1337,  // account: "修改密码"
    CMD_FEEDBACK = 1338,         // tray: "反馈"
};

// One menu line in the order it is added: a command with its text and optional icon (skin name),
// or a separator (id 0).
struct LauncherMenuEntry {
    std::uint32_t id;
    const char* text;
    const char* icon;
};

inline constexpr const char* LAUNCHER_MENU_SKIN = "menu.bkg";
inline constexpr const char* LAUNCHER_MENU_ICON = "menu.icon";

inline constexpr LauncherMenuEntry TRAY_MENU[] = {
    { CMD_RESTORE, "显示主界面", nullptr },
    { 0, nullptr, nullptr },
    { CMD_SWITCH_ACCOUNT, "切换账号", LAUNCHER_MENU_ICON },
    { CMD_FEEDBACK, "反馈", nullptr },
    { 0, nullptr, nullptr },
    { CMD_EXIT, "退出", nullptr },
};

// Opens below the top bar's name button.
inline constexpr LauncherMenuEntry ACCOUNT_MENU[] = {
    { CMD_ACCOUNT_INFO, "账号详情", nullptr },
    { CMD_MODIFY_PASSWORD, "修改密码", nullptr },
    { CMD_SWITCH_ACCOUNT, "切换账号", LAUNCHER_MENU_ICON },
};

// Whether a tray menu item is enabled: switching the account and the feedback page need a
// signed-in user; the tray menu is built with them disabled, login completion enables them and
// logout disables them again. The other items are always enabled.
bool TrayItemEnabled(std::uint32_t id, bool signedIn);

// ---- Pop-ups --------------------------------------------------------------------------------

// A pop-up window (KXPopupFrame) the launcher opens with OpenPopup: owned by nobody, titled
// LAUNCHER_POPUP_TITLE, extended style LAUNCHER_POPUP_EX_STYLE, style PopupStyle(resizable); its
// width is CapPopupWidth(width, the work-area width of the launcher's monitor) (LauncherLayout.h).
// It is centred on the launcher, focused, kept in the pop-up list, loads `url` and comes to the
// front.
struct PopupRequest {
    std::string url;
    int width { 0 };
    int height { 0 };
    bool resizable { false };
};

inline constexpr const char* LAUNCHER_POPUP_TITLE = "Talvane欢迎您";
inline constexpr std::uint32_t LAUNCHER_POPUP_EX_STYLE = 0x80;  // tool window
std::uint32_t PopupStyle(bool resizable);

// The account-information and password pages (urls.config [URLS] accountinfourl and modifypwdurl,
// read at each use): 1014 × 713, resizable.
PopupRequest AccountInfoPopup();
PopupRequest ModifyPasswordPopup();
// The feedback page, urls.config [URLS] suggesturl: 469 × 415, fixed size.
PopupRequest FeedbackPopup();
// A login-service verification page the login dialog's browser caught (LoginUrlCaught):
// 700 × 535, resizable.
PopupRequest LoginServicePopup(const std::string& url);

// ---- Commands -------------------------------------------------------------------------------

enum class CommandAction {
    NONE,                    // a disabled item, or an id the launcher does not know
    RESTORE,                 // Restore
    LOGOUT,                  // Logout (LauncherSession)
    DESTROY_LAUNCHER,        // destroy the launcher: the process ends
    CONFIRM_EXIT,            // Restore, then KXSetupDlg in MODE_EXIT, centred on the launcher;
                             // its OK closes the launcher
    CONFIRM_SWITCH_ACCOUNT,  // Restore, then KXSetupDlg in MODE_SWITCH_ACCOUNT; its OK logs out
    OPEN_POPUP,              // OpenPopup(popup)
};

struct CommandDecision {
    CommandAction action { CommandAction::NONE };
    PopupRequest popup;  // OPEN_POPUP
};

// A menu command. While a game window is open, exit and switching the account are asked first,
// since either ends the game.
CommandDecision DecideLauncherCommand(std::uint32_t id, bool signedIn, bool gameWindowOpen);

// ---- New windows ----------------------------------------------------------------------------

// Pages that open the account service's authorisation ("open_auth/" in the address) stay in the
// client, in a pop-up of this size; everything else goes to the user's browser.
inline constexpr const char* OPEN_AUTH_MARKER = "open_auth/";
inline constexpr int AUTH_POPUP_WIDTH = 700;
inline constexpr int AUTH_POPUP_HEIGHT = 535;

struct LauncherNewWindowDecision {
    // OPEN_IN_BROWSER: cancel the view's request and open the address in the user's browser.
    // OPEN_POPUP: open a pop-up (as OpenPopup, without loading anything) and hand its browser
    // to the view's request, so that the new page opens inside it.
    // CANCEL: cancel the request; nothing opens.
    NewWindowAction action { NewWindowAction::CANCEL };
    int width { 0 };   // OPEN_POPUP: already capped to the work area
    int height { 0 };  // OPEN_POPUP
    bool resizable { true };
};

// A new window asked for by the hall page, the login page or one of the launcher's pop-ups
// (OnNewWindow). Only web addresses leave the view: a script, file or empty address opens
// nothing, neither in the client nor in the user's browser. `workAreaWidth` is that of the
// launcher's monitor; 0 or less when unknown.
LauncherNewWindowDecision DecideLauncherNewWindow(std::string_view url, int workAreaWidth);

// ---- The game window ------------------------------------------------------------------------

enum class GameWindowAction {
    NONE,                // nothing happens
    SHOW_PLATFORM_PAGE,  // select the top bar's platform button, then ShowPlatformPage
    RAISE_GAME_WINDOW,   // bring the open game window to the front
    // Start the resource server if `startServer` (when it fails it has logged the failure and
    // asked the launcher to close: answer 0 and do nothing more); minimise the launcher; create
    // the game window (GAME_WINDOW_TITLE, 0, 0, GAME_FRAME_WIDTH × GAME_FRAME_HEIGHT,
    // GAME_WINDOW_EX_STYLE, GAME_WINDOW_STYLE), hand it GameLaunchFor(address, port), centre it
    // on the screen and show it.
    OPEN_GAME_WINDOW,
};

struct OpenGameWindowDecision {
    GameWindowAction action { GameWindowAction::NONE };
    bool startServer { false };
    // What OpenGameWindow answers the page.
    int result { 0 };
};

inline constexpr const char* GAME_WINDOW_TITLE = "Talvane游戏";
inline constexpr std::uint32_t GAME_WINDOW_EX_STYLE = platform::WS_EX_APPWINDOW | platform::WS_EX_CLIENTEDGE;
inline constexpr std::uint32_t GAME_WINDOW_STYLE =
    platform::WS_CLIPCHILDREN | platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX | platform::WS_MAXIMIZEBOX;

// The hall page's OpenGameWindow(mode, address):
// - mode 0: the platform page; answers 0.
// - mode 1 with a game window open: raises it, creates nothing; answers 1.
// - mode 1 without one: opens it; answers 0. The resource server is started only when it does
//   not run yet (`serverRunning`), so it starts once per launcher life and every later game
//   window reuses its listener, port and thread.
// - any other mode: nothing; answers 1.
// A page still loaded while nobody is signed in (the hall page stays loaded after a logout) gets
// nothing for modes 0 and 1 and the answer 0: neither the platform page nor the game opens
// without a login.
OpenGameWindowDecision DecideOpenGameWindow(int mode, bool signedIn, bool gameWindowOpen, bool serverRunning);

// What the new game window is given: the page's address as its game page, the server's port and
// 127.0.0.1. An empty address names no page, so the game window then loads its configured
// mainpage instead of an address made of the query alone.
GameLaunch GameLaunchFor(const std::string& address, std::int32_t serverPort);
