#pragma once

#include <cstdint>
#include <string>

#include "gt/GTButton.h"
#include "gt/GTMessages.h"
#include "gt/GTPicture.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"

// What the confirmation needs of the window that keeps it (the launcher).
class KXSetupDlgOwner {
public:
    // The application's main window: OK in exit mode posts it the close request.
    virtual platform::TargetId MainWindowTarget() const = 0;
    // Signs the user out: OK in any other mode.
    virtual void Logout() = 0;
    // Cancel, the close button or a close request declined the question: the player goes back
    // to the window they were using.
    virtual void ConfirmationDeclined() = 0;

protected:
    ~KXSetupDlgOwner() = default;
};

// The confirmation shown while a game window is open: "exit the client?" (mode 0) or "switch the
// account?" (mode 1). The question is part of the message picture. Its owner creates it once and
// shows it again with a new mode; every button, and a close request, only hides it.
class KXSetupDlg : public GTWindow {
public:
    enum Mode : std::int32_t { MODE_EXIT = 0, MODE_SWITCH_ACCOUNT = 1 };

    // Its size, as its background picture is drawn.
    static constexpr int WIDTH = 322;
    static constexpr int HEIGHT = 209;

    explicit KXSetupDlg(KXSetupDlgOwner& owner);

    // Stores the mode. Mode 0 shows the exit question, mode 1 the account question; any other
    // mode keeps the picture on show. The text is not shown.
    void SetMode(const std::string& text, std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }

    GTPicture& MessagePicture() { return m_message; }
    GTButton& OkButton() { return m_ok; }
    GTButton& CancelButton() { return m_cancel; }
    GTButton& CloseButton() { return m_close; }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnSize(int type, int width, int height) override;
    void OnClose() override;
    // The whole window is client area: the dialog cannot be dragged.
    int OnHitTest(int x, int y) override { return HTCLIENT; }

private:
    void OnOk(GTWidget*);
    void OnHide(GTWidget*);

    KXSetupDlgOwner& m_owner;
    std::int32_t m_mode { MODE_EXIT };
    GTPicture m_background;
    GTPicture m_message;
    GTButton m_ok;
    GTButton m_cancel;
    GTButton m_close;
};
