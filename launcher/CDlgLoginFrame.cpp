/*
 * Runs the login shell, a layered top-level window carrying a skin background, and keeps the
 * DlgLogin panel, an owned window of its own, over it. The panel is created in OnCreate, placed
 * from the shell's top-left corner by every move and size, hidden and shown again around a
 * minimise, and destroyed with the shell. Destroying the shell also posts WM_CLOSE to the
 * launcher.
 */
#include "launcher/CDlgLoginFrame.h"

#include "base/PathUtils.h"
#include "gt/GTSkinNames.h"
#include "launcher/LoginLayout.h"
#include "launcher/LoginWindowOwner.h"
#include "platform/NativePath.h"

CDlgLoginFrame::CDlgLoginFrame(LoginWindowOwner& owner) : m_owner(owner), m_panel(owner) {}

bool CDlgLoginFrame::Create() {
    // The size is fixed before centring, so CentreOnScreen centres the final rectangle.
    if (!CreateHostWindow(GTRect::FromSize(0, 0, LOGIN_SHELL_WIDTH, LOGIN_SHELL_HEIGHT), TITLE, EX_STYLE, STYLE,
                          nullptr))
        return false;
    CentreOnScreen();
    return true;
}

int CDlgLoginFrame::OnCreate() {
    if (GTWindow::OnCreate() == -1) return -1;
    SetCursor(platform::CursorKind::Arrow);
    // Without a host window, neither the icon nor the panel is created.
    if (platform::Window* host = Host()) {
        host->SetIconFromFile(platform::NativePath(AppPath(skin::APP_ICON_FILE)));
        // The picture's own alpha makes the shadow: the shell shows only what it pushes.
        if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
        const GTRect shell = GetWindowRect();
        // The panel is owned by the shell and placed from the shell's current corner.
        if (!m_panel.CreateHostWindow(LoginPanelPlace(shell.left, shell.top), "", DlgLogin::EX_STYLE, DlgLogin::STYLE,
                                      this))
            return -1;
    }
    if (!CreateWidgets()) return -1;
    return 0;
}

bool CDlgLoginFrame::CreateWidgets() {
    m_background.SetSkin(skin::LOGIN_BG_BKG, 0, 0, 0, 0);
    Root().AddChild(&m_background);
    return true;
}

void CDlgLoginFrame::OnDestroy() {
    // Clearing the flag first keeps a later size message from showing a panel that is going away.
    m_panelHiddenByMinimize = false;
    m_panel.DestroyWindow();
    // The launcher is closed by a posted message, so it acts after this destruction has finished.
    platform::MessageQueue::Instance().Post(m_owner.LauncherTarget(), WM_CLOSE);
}

void CDlgLoginFrame::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    m_background.SetGeometry(GTRect::FromSize(0, 0, width, height));
    PaintLayered();
    // The panel is an owned window of its own: it leaves the screen with a minimised shell and
    // comes back with it.
    if (type == SIZE_MINIMIZED) {
        if (m_panel.IsWindowVisible()) {
            m_panel.ShowWindow(SW_HIDE);
            m_panelHiddenByMinimize = true;
        }
    } else if (m_panelHiddenByMinimize) {
        m_panelHiddenByMinimize = false;
        // SW_SHOWNA shows the panel without taking activation from the shell; the panel stays
        // hidden while the shell itself is hidden.
        if (IsWindowVisible()) m_panel.ShowWindow(SW_SHOWNA);
    }
    PlacePanel();
}

void CDlgLoginFrame::OnMove(int x, int y) { PlacePanel(); }

void CDlgLoginFrame::PlacePanel() {
    // Moves and sizes that arrive while no panel window exists are ignored.
    if (!m_panel.IsWindow()) return;
    const GTRect shell = GetWindowRect();
    m_panel.MoveWindow(LoginPanelPlace(shell.left, shell.top));
}

void CDlgLoginFrame::CentreOnScreen() { CentreWindow(); }

void CDlgLoginFrame::ShowLogin() {
    // An explicit show or hide replaces whatever the minimise handling remembered.
    m_panelHiddenByMinimize = false;
    ShowWindow(SW_SHOW);
    m_panel.ShowWindow(SW_SHOW);
}

void CDlgLoginFrame::HideLogin() {
    m_panelHiddenByMinimize = false;
    m_panel.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CDlgLoginFrame::BringLoginToFront() {
    BringToFront();
    // The panel lies on the shell: it comes up after it, with the keyboard for the page.
    m_panel.BringToFront();
    m_panel.View().SetFocus();
}

void CDlgLoginFrame::Navigate(const std::string& url) { m_panel.Navigate(url); }
