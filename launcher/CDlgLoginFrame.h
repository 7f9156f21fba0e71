#pragma once

#include <cstdint>
#include <string>

#include "gt/GTBorder.h"
#include "gt/GTMessages.h"
#include "gt/GTWindow.h"
#include "launcher/DlgLogin.h"

class LoginWindowOwner;

// The login window: a layered shell, 371 × 520, whose picture carries the header and a soft
// shadow, with the login panel (DlgLogin) laid on it. It is the only window on the screen while
// nobody is logged in. The whole shell is caption: it can be dragged by any point the panel
// leaves free, and the panel follows; the panel's header drags both the same way.
//
// What the launcher calls:
// - Create once, then Navigate with urls.config [URLS] loginurl, ShowLogin and
//   BringLoginToFront (the login page then has the keyboard);
// - for the login session's steps (LauncherSession.h): HIDE_LOGIN_WINDOW is HideLogin;
//   SHOW_LOGIN_WINDOW is CentreOnScreen, ShowLogin and BringLoginToFront; RAISE_LOGIN_WINDOW is
//   ShowLogin and BringLoginToFront; LOAD_LOGOUT_PAGE is Navigate(LogoutPageUrl());
// - DestroyWindow in its own destruction.
// Destroying the shell or the panel by any other means closes the launcher
// (LoginWindowOwner::LauncherTarget).
class CDlgLoginFrame : public GTWindow {
public:
    // How the launcher creates the shell: an unowned pop-up that clips siblings and children,
    // with a taskbar entry; the shell adds the layered style itself.
    static constexpr const char* TITLE = "Talvane微端登录";
    static constexpr std::uint32_t STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr std::uint32_t EX_STYLE = WS_EX_APPWINDOW;

    explicit CDlgLoginFrame(LoginWindowOwner& owner);

    // Creates the shell as the launcher does (TITLE, EX_STYLE, STYLE, no owner), 371 × 520 and
    // centred on the screen, with its panel; neither is shown. False when there is no display.
    bool Create();
    // Centres the shell on the primary monitor's work area; the panel follows.
    void CentreOnScreen();
    // Shows, or hides, the shell and its panel where they are.
    void ShowLogin();
    void HideLogin();
    // Brings the shell and its panel to the front and gives the login page the keyboard.
    void BringLoginToFront();
    // Loads `url` into the panel's browser; nothing while the panel does not exist.
    void Navigate(const std::string& url);

    DlgLogin& Panel() { return m_panel; }
    const DlgLogin& Panel() const { return m_panel; }
    GTBorder& Background() { return m_background; }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnDestroy() override;
    void OnSize(int type, int width, int height) override;
    void OnMove(int x, int y) override;
    int OnHitTest(int x, int y) override { return HTCAPTION; }

private:
    void PlacePanel();

    LoginWindowOwner& m_owner;
    GTBorder m_background;
    DlgLogin m_panel;
    // The panel was hidden because the shell was minimised; it shows again when the shell does.
    bool m_panelHiddenByMinimize { false };
};
