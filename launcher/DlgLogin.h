#pragma once

#include <cstdint>
#include <string>

#include "game/ExternalAPIDispatch.h"
#include "game/GTHtmlView.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTMessages.h"
#include "gt/GTWindow.h"

class LoginWindowOwner;

// The login panel: the visible part of the login window, laid on its shell (CDlgLoginFrame). A
// header band with the minimise and close buttons, then the operator's login page in a browser
// view. The page signs the user in through window.external.OnUserLoginSuccess, which reaches
// the owner while the panel exists; its verification pages and new windows go to the owner too.
//
// The shell creates the panel, owned by it, and keeps it in place. Dragging the panel's header
// drags the shell, and the buttons act on the shell: minimise minimises it, close closes it
// (which ends the process, LoginWindowOwner::LauncherTarget).
class DlgLogin : public GTWindow {
public:
    // How the shell creates the panel: an owned pop-up that clips siblings and children, a tool
    // window (the shell has the taskbar entry), no title.
    static constexpr std::uint32_t STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr std::uint32_t EX_STYLE = WS_EX_TOOLWINDOW;

    explicit DlgLogin(LoginWindowOwner& owner);

    // Loads `url` into the login browser; nothing before the panel exists.
    void Navigate(const std::string& url);

    GTHtmlView& View() { return m_view; }
    GTBorder& Background() { return m_background; }
    GTButton& MinimizeButton() { return m_minimize; }
    GTButton& CloseButton() { return m_close; }

    // Overridden from GTWindow:
    // Remembers `parent` as the shell the buttons and drags act on.
    bool CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle, std::uint32_t style,
                          GTWindow* parent) override;
    using GTWindow::CreateHostWindow;
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnDestroy() override;
    // A close request to the panel closes the whole login window.
    void OnClose() override;
    void OnSize(int type, int width, int height) override;
    void OnMove(int x, int y) override;
    int OnHitTest(int x, int y) override;

protected:
    // The panel is drawn inside its shell's window, so the frame is one window on the desktop.
    void OnCreateParams(platform::WindowCreateParams& params) override { params.partOfOwner = true; }
    // Overridden from platform::MessageTarget:
    void OnMessage(platform::Message& message) override;

private:
    void PostToShell(std::uint32_t command);
    void OnMinimize(GTWidget*);
    void OnCloseButton(GTWidget*);
    void OnLoginUrlCaught(const std::string& url);
    void OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url);

    LoginWindowOwner& m_owner;
    GTWindow* m_shell { nullptr };
    // Moves are passed on to the shell once the panel exists: the place it is created at is the
    // shell's choice, not a drag.
    bool m_passMoves { false };
    GTHtmlView m_view;
    GTBorder m_background;
    GTButton m_minimize;
    GTButton m_close;
    BridgeRegistration m_loginSlot;
};
