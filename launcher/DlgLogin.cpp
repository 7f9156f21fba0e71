/*
 * Builds the login panel's browser view and header buttons and ties them to the shell window and
 * the owner. CreateHostWindow records the shell and enables passing moves only once creation has
 * succeeded. OnCreate creates the view, the widgets and a bridge registration whose callback posts
 * WM_LOGIN_REPORTED with a LoginReport; OnMessage unpacks it later on the main loop and hands the
 * account to the owner. Button clicks and close requests reach the shell as posted system
 * commands, and OnDestroy unregisters the callback, destroys the view and posts WM_CLOSE to the
 * launcher target.
 */
#include "launcher/DlgLogin.h"

#include <memory>

#include "gt/GTSkinNames.h"
#include "launcher/LauncherCommands.h"
#include "launcher/LauncherMessages.h"
#include "launcher/LoginLayout.h"
#include "launcher/LoginWindowOwner.h"

namespace {

// The account a login page reported, on its way from the page's call to the owner.
struct LoginReport : platform::MessagePayload {
    explicit LoginReport(std::string text) : account(std::move(text)) {}
    std::string account;
};

// Moves only the button's top-left corner to `at`, keeping the size its skin gave it.
void Place(GTButton& button, GTPoint at) {
    button.SetGeometry(GTRect::FromSize(at.x, at.y, button.Width(), button.Height()));
}

}  // namespace

DlgLogin::DlgLogin(LoginWindowOwner& owner) : m_owner(owner) {
    m_view.LoginUrlCaught.connect(sigc::mem_fun(*this, &DlgLogin::OnLoginUrlCaught));
    m_view.NewWindowRequestedUrl.connect(sigc::mem_fun(*this, &DlgLogin::OnNewWindow));
    m_minimize.Clicked.connect(sigc::mem_fun(*this, &DlgLogin::OnMinimize));
    m_close.Clicked.connect(sigc::mem_fun(*this, &DlgLogin::OnCloseButton));
}

bool DlgLogin::CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle,
                                std::uint32_t style, GTWindow* parent) {
    m_shell = parent;
    // Moves during creation are not passed on; afterwards the flag is true only if creation
    // succeeded.
    m_passMoves = false;
    const bool created = GTWindow::CreateHostWindow(rect, title, exStyle, style, parent);
    m_passMoves = created;
    return created;
}

int DlgLogin::OnCreate() {
    if (GTWindow::OnCreate() == -1) return -1;
    SetCursor(platform::CursorKind::Arrow);
    const GTRect client = GetClientRect();
    // The view is created only when Host() gives a window; without one its creation is skipped and
    // setup goes on.
    if (Host() && !m_view.Create(*this, LayOutLoginPanel(client.Width(), client.Height()).browser)) return -1;
    m_view.SetExternal(&TheBridge());
    m_view.ShowWindow(true);
    if (!CreateWidgets()) return -1;
    // The page's call returns at once; the owner hears of the login from the main loop, where
    // it may do what it likes with this window.
    m_loginSlot = TheBridge().Register<BridgeSlot::UserLoginSuccess>(
        [this](const std::string& account) { Post(WM_LOGIN_REPORTED, 0, 0, std::make_unique<LoginReport>(account)); });
    return 0;
}

bool DlgLogin::CreateWidgets() {
    m_background.SetSkin(skin::LOGIN_BG_TOPBKG, 0, 0, 0, 0);
    Root().AddChild(&m_background);
    for (auto [button, name] :
         { std::pair { &m_minimize, skin::LOGIN_ICON_BTNMIN }, std::pair { &m_close, skin::LOGIN_ICON_BTNCLOSE } }) {
        button->SetSkinName(name);
        button->LoadSkin();
        Root().AddChild(button);
    }
    return true;
}

// Moves stop first, and the bridge callback, which captures this window, is unregistered before
// the view is destroyed.
void DlgLogin::OnDestroy() {
    m_passMoves = false;
    m_loginSlot.Reset();
    m_view.Destroy();
    platform::MessageQueue::Instance().Post(m_owner.LauncherTarget(), WM_CLOSE);
}

void DlgLogin::OnClose() {
    // With no shell, or one already gone, the panel handles the close itself.
    if (m_shell && m_shell->IsWindow()) {
        PostToShell(SC_CLOSE);
    } else {
        GTWindow::OnClose();
    }
}

void DlgLogin::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    const LoginPanelLayout layout = LayOutLoginPanel(width, height);
    const GTRect& r = layout.region;
    SetWindowRegion(platform::WindowRegion::RoundRect({ r.left, r.top, r.right, r.bottom }, LOGIN_PANEL_CORNER,
                                                      LOGIN_PANEL_CORNER));
    m_background.SetGeometry(layout.background);
    Place(m_minimize, layout.minimizeAt);
    Place(m_close, layout.closeAt);
    m_view.MoveWindow(layout.browser);
}

void DlgLogin::OnMove(int x, int y) {
    if (!m_passMoves || !m_shell || !m_shell->IsWindow()) return;
    // LoginShellOrigin turns the panel's new position into the top-left corner the shell should
    // have; the shell keeps its own size.
    const GTPoint origin = LoginShellOrigin(x, y);
    const GTRect shell = m_shell->GetWindowRect();
    // The shell is where it belongs when it moved the panel itself.
    if (shell.left == origin.x && shell.top == origin.y) return;
    m_shell->MoveWindow(GTRect::FromSize(origin.x, origin.y, shell.Width(), shell.Height()));
}

// The hit test depends on the client width, so header areas follow the panel's size.
int DlgLogin::OnHitTest(int x, int y) { return LoginPanelHitTest(x, y, GetClientRect().Width()); }

void DlgLogin::Navigate(const std::string& url) {
    if (IsWindow()) m_view.Navigate(url);
}

void DlgLogin::OnMessage(platform::Message& message) {
    if (message.id != WM_LOGIN_REPORTED) {
        GTWindow::OnMessage(message);
        return;
    }
    // A message of this id without a LoginReport payload, or one that arrives after the window has
    // gone, is dropped.
    auto* report = dynamic_cast<LoginReport*>(message.payload.get());
    if (!report || !IsWindow()) return;
    // The account is taken out of the payload before the owner runs, since the owner may do
    // anything with this window, destroying it included.
    const std::string account = std::move(report->account);
    m_owner.OnLoginSuccess(account);
}

void DlgLogin::PostToShell(std::uint32_t command) {
    // Posted: the shell's answer may destroy this panel, which must not happen inside its click.
    if (m_shell) m_shell->Post(WM_SYSCOMMAND, command);
}

void DlgLogin::OnMinimize(GTWidget*) { PostToShell(SC_MINIMIZE); }

void DlgLogin::OnCloseButton(GTWidget*) { PostToShell(SC_CLOSE); }

// Each URL the view catches is handed to the owner as a login service popup to open.
void DlgLogin::OnLoginUrlCaught(const std::string& url) { m_owner.OpenPopup(LoginServicePopup(url)); }

void DlgLogin::OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url) {
    m_owner.OnNewWindow(target, cancel, url);
}
