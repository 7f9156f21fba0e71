#pragma once

#include <string>

#include "platform/MessageQueue.h"

struct NewWindowTarget;
struct PopupRequest;

// What the login window (CDlgLoginFrame and its panel DlgLogin) asks of the launcher it belongs
// to. Every call comes on the user-interface thread.
class LoginWindowOwner {
public:
    // The login page reported a login: its window.external.OnUserLoginSuccess(account), which
    // only the operator's pages can make. `account` is the page's text as it came, possibly
    // empty. The call comes from the main loop after the page's own call has returned, so the
    // owner may hide, move or navigate the login window from it. The launcher hands it to
    // LauncherSession::OnLoginSuccess and carries out the steps.
    virtual void OnLoginSuccess(const std::string& account) = 0;

    // The launcher's message target. When the shell or the panel is destroyed, by any means (the
    // close button, the desktop's close, the owner's own destruction of it), the window posts it
    // WM_CLOSE (no payload): the launcher closes, and the process ends with it, since nobody
    // can log in any more. Posted, so a launcher that destroys the login window in its own
    // destruction is not entered again; the message then finds the launcher gone.
    virtual platform::TargetId LauncherTarget() const = 0;

    // The login page went for one of the login service's verification pages. The login
    // browser stopped that navigation (the login page stays); the launcher opens the page in a
    // pop-up instead: OpenPopup with `popup`, which is LoginServicePopup(the address)
    // (LauncherCommands.h).
    virtual void OpenPopup(const PopupRequest& popup) = 0;

    // The login page asks for a new window for `url`: the launcher's new-window rule
    // (OnNewWindow, DecideLauncherNewWindow in LauncherCommands.h), as for the hall page. The
    // owner sets `cancel` (the address goes to the user's browser, or nowhere) or puts the view
    // of a pop-up it opened into `target`; left alone, nothing opens.
    virtual void OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url) = 0;

protected:
    ~LoginWindowOwner() = default;
};
