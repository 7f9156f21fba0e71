/*
 * Builds and runs the exit or account-switch confirmation. OnCreate calls CreateWidgets, which
 * adds the background, the message picture and three skinned buttons to the root and wires their
 * clicks. OnSize places the widgets from the window size and rounds the window's corners. SetMode
 * records which question is asked, and OnOk reads that mode to either post a close request to the
 * owner's main window or log out. Every way out hides the window rather than destroying it, so the
 * owner can show it again.
 */
#include "launcher/KXSetupDlg.h"

#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"

namespace {

// Layout.
constexpr GTRect MESSAGE_RECT { 100, 70, 290, 115 };
constexpr int CLOSE_RIGHT_MARGIN = 5;
constexpr int CLOSE_TOP = 5;
constexpr int BUTTON_SIDE_MARGIN = 30;
constexpr int BUTTON_BOTTOM_MARGIN = 12;
constexpr int CORNER_ELLIPSE = 4;

}  // namespace

KXSetupDlg::KXSetupDlg(KXSetupDlgOwner& owner) : m_owner(owner) {}

int KXSetupDlg::OnCreate() {
    // A failed base creation returns -1 here, before any widget is added.
    if (GTWindow::OnCreate() == -1) return -1;
    return CreateWidgets() ? 0 : -1;
}

bool KXSetupDlg::CreateWidgets() {
    m_background.SetPicture(skin::TIPS_BKG);
    Root().AddChild(&m_background);
    m_message.SetGeometry(MESSAGE_RECT);
    m_message.SetPicture(skin::TIPS_MSG_EXIT);
    Root().AddChild(&m_message);
    // Each button gets its skin name before LoadSkin; OnSize later places the buttons by their
    // Width and Height.
    for (auto [button, name] : { std::pair { &m_ok, skin::TIPS_BTN_OK }, std::pair { &m_cancel, skin::TIPS_BTN_CANCEL },
                                 std::pair { &m_close, skin::LOGIN_ICON_BTNCLOSE } }) {
        button->SetSkinName(name);
        button->LoadSkin();
        Root().AddChild(button);
    }
    m_ok.Clicked.connect(sigc::mem_fun(*this, &KXSetupDlg::OnOk));
    m_cancel.Clicked.connect(sigc::mem_fun(*this, &KXSetupDlg::OnHide));
    m_close.Clicked.connect(sigc::mem_fun(*this, &KXSetupDlg::OnHide));
    return true;
}

void KXSetupDlg::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    m_background.SetGeometry(GTRect::FromSize(0, 0, width, height));
    m_message.SetGeometry(MESSAGE_RECT);
    m_close.SetGeometry(
        GTRect::FromSize(width - CLOSE_RIGHT_MARGIN - m_close.Width(), CLOSE_TOP, m_close.Width(), m_close.Height()));
    m_ok.SetGeometry(GTRect::FromSize(BUTTON_SIDE_MARGIN, height - BUTTON_BOTTOM_MARGIN - m_ok.Height(), m_ok.Width(),
                                      m_ok.Height()));
    m_cancel.SetGeometry(GTRect::FromSize(width - BUTTON_SIDE_MARGIN - m_ok.Width(),
                                          height - BUTTON_BOTTOM_MARGIN - m_cancel.Height(), m_cancel.Width(),
                                          m_cancel.Height()));
    // The region is rebuilt from the new width and height on every size change, with corners
    // rounded by a 4 × 4 ellipse.
    SetWindowRegion(platform::WindowRegion::RoundRect({ 0, 0, width, height }, CORNER_ELLIPSE, CORNER_ELLIPSE));
}

void KXSetupDlg::SetMode(const std::string& text, std::int32_t mode) {
    m_mode = mode;
    if (mode == MODE_EXIT) {
        m_message.SetPicture(skin::TIPS_MSG_EXIT);
    } else if (mode == MODE_SWITCH_ACCOUNT) {
        m_message.SetPicture(skin::TIPS_MSG_SWITCH);
    }
}

void KXSetupDlg::OnOk(GTWidget*) {
    // Any mode other than MODE_EXIT takes the logout path, including values for which SetMode
    // changed no picture.
    if (m_mode != MODE_EXIT) {
        m_owner.Logout();
    } else {
        platform::MessageQueue::Instance().Post(m_owner.MainWindowTarget(), WM_CLOSE);
    }
    ShowWindow(SW_HIDE);
}

void KXSetupDlg::OnHide(GTWidget*) {
    // The window is hidden before the owner is told, so the owner's handling runs with the dialog
    // already out of view.
    ShowWindow(SW_HIDE);
    m_owner.ConfirmationDeclined();
}

// The owner shows the dialog again later: a close request hides it like its close button, since a
// destroyed dialog could never be shown again.
void KXSetupDlg::OnClose() { OnHide(nullptr); }
