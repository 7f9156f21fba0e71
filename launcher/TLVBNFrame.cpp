/*
 * Runs the launcher's main window. OnCreate builds the login window, top bar, progress dialog,
 * tray and account menus, both browser views with their bridge slots, the status label and the
 * start-up sequence, then hides every page. Decisions come from LauncherSession, HallPageProgress
 * and the Decide helpers as step lists or decision records, which CarryOut, ApplyVisibility and
 * the switches here turn into window calls. The update engine reports through OnUpdateProgress,
 * and the scheduler is pumped whenever a run starts or a missed file is queued. OnDestroy sets
 * m_closing first, so progress and cache misses that arrive during teardown are ignored.
 */
#include "launcher/TLVBNFrame.h"

#include "base/ClientLog.h"
#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "base/GameLog.h"
#include "base/Identity.h"
#include "base/PathUtils.h"
#include "game/GameFrameLayout.h"
#include "game/GameMessages.h"
#include "game/KXMainFrame.h"
#include "game/KXPopupFrame.h"
#include "gt/GTSkinNames.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/CDlgShadowWnd.h"
#include "launcher/JumpList.h"
#include "launcher/LauncherCommands.h"
#include "launcher/LauncherLayout.h"
#include "launcher/LauncherMessages.h"
#include "launcher/RelayRequest.h"
#include "launcher/StartSequence.h"
#include "platform/Application.h"
#include "platform/NativePath.h"
#include "platform/ShellOpen.h"
#include "platform/TrayIcon.h"
#include "telemetry/StatReports.h"

namespace {

// The launcher's own window styles: no caption or frame of the desktop's, but resizable, with
// minimise and maximise, clipping its child windows (the browser views).
constexpr std::uint32_t LAUNCHER_STYLE = platform::WS_POPUP | platform::WS_CLIPCHILDREN | platform::WS_SYSMENU |
                                         platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX | platform::WS_MAXIMIZEBOX;
constexpr std::uint32_t LAUNCHER_EX_STYLE = platform::WS_EX_APPWINDOW | platform::WS_EX_WINDOWEDGE;
constexpr const char* STATUS_FACE = "微软雅黑";
constexpr GTColor STATUS_COLOR = GTRgb(0x6E, 0x6E, 0x6E);
constexpr unsigned STATUS_FORMAT = 0x8820;
// The confirmation's place and size.
constexpr std::uint32_t OWNED_POPUP_STYLE = platform::WS_POPUP | platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN;
// Extended style of the confirmation and hint overlay windows, both owned by the launcher.
constexpr std::uint32_t TOOL_WINDOW = platform::WS_EX_TOOLWINDOW;
constexpr const char* APP_ICON = skin::APP_ICON_FILE;

// Does nothing for a null or destroyed window or for KEEP; SHOW uses `command`, which defaults to
// SW_SHOWNA, and HIDE always uses SW_HIDE.
void Show(GTWindow* window, Visibility visibility, int command = platform::SW_SHOWNA) {
    if (!window || !window->IsWindow() || visibility == Visibility::KEEP) return;
    window->ShowWindow(visibility == Visibility::SHOW ? command : platform::SW_HIDE);
}

// Overload for the browser views, which take a bool rather than a show command; KEEP leaves them
// as they are.
void Show(GTHtmlView& view, Visibility visibility) {
    if (visibility != Visibility::KEEP) view.ShowWindow(visibility == Visibility::SHOW);
}

}  // namespace

// The server's two callbacks do not act directly: they post WM_CLOSE or WM_CACHE_MISS to this
// window, so the work runs on its own message loop. m_scheduler is built over m_updater, which is
// declared before it and so already exists.
TLVBNFrame::TLVBNFrame()
    : m_confirm(*this),
      m_scheduler(UpdateScheduler::OverServerComms(m_updater)),
      m_server([this] { platform::MessageQueue::Instance().Post(Id(), platform::WM_CLOSE); },
               [this] { platform::MessageQueue::Instance().Post(Id(), WM_CACHE_MISS); }) {
    // Progress from the updater arrives in OnUpdateProgress; the destructor clears this listener
    // again.
    m_updater.SetListener(this);
}

TLVBNFrame::~TLVBNFrame() {
    // The window's teardown comes first, while the updater still has this object as its listener.
    DestroyWindow();
    m_updater.SetListener(nullptr);
}

bool TLVBNFrame::Create() {
    // The host window has no owner and starts at LAUNCHER_WIDTH by LAUNCHER_HEIGHT; a failed
    // create returns false before centring.
    if (!CreateHostWindow(GTRect::FromSize(0, 0, LAUNCHER_WIDTH, LAUNCHER_HEIGHT), TITLE, LAUNCHER_EX_STYLE,
                          LAUNCHER_STYLE, nullptr))
        return false;
    CentreWindow();
    return true;
}

// ---- creation and destruction ----

int TLVBNFrame::OnCreate() {
    // The base creation must succeed first; -1 stops creation before any child part is made.
    if (GTWindow::OnCreate() == -1) return -1;
    if (platform::Window* host = Host()) host->SetIconFromFile(platform::NativePath(AppPath(APP_ICON)));
    if (platform::Application* app = platform::Application::Current()) app->MainWindowCreated();

    // The login window is made and navigated before the launcher's own parts, while the launcher
    // itself stays hidden.
    CreateLoginWindow();

    m_topBar = std::make_unique<CDlgFrameTop>(*this);
    m_topBar->CreateOver(*this);
    m_progress = std::make_unique<CDlgProgress>();
    m_progress->Create(this);
    // The dialog's choices come back through OnProgressChoice, which either goes on or starts a
    // new run.
    m_progress->Chosen.connect(sigc::mem_fun(*this, &TLVBNFrame::OnProgressChoice));

    BuildMenus();

    // Both views are placed from the same layout that OnSize computes again at every resize.
    const LauncherLayout layout = LayOutLauncher(LAUNCHER_WIDTH, LAUNCHER_HEIGHT);
    m_hallView.Create(*this, layout.hallView);
    m_hallView.SetExternal(&TheBridge());
    m_hallView.DocumentCompleted.connect(sigc::mem_fun(*this, &TLVBNFrame::OnHallDocumentCompleted));
    m_hallView.LoadFailed.connect(sigc::mem_fun(*this, &TLVBNFrame::OnHallLoadFailed));
    // Requests for new windows from the hall page follow the launcher's rules in OnNewWindow.
    m_hallView.NewWindowRequestedUrl.connect(sigc::mem_fun(*this, &TLVBNFrame::OnNewWindow));

    // Registrations are kept in m_bridgeSlots; OnDestroy clears them before the views are
    // destroyed.
    m_bridgeSlots.push_back(TheBridge().Register<BridgeSlot::OpenGameWindow>(
        [this](int mode, const std::string& address) { return OpenGameWindow(mode, address); }));
    m_bridgeSlots.push_back(
        TheBridge().Register<BridgeSlot::LogGameInfo>([](const std::string& text) { AppendGameLog(text); }));
    // ShowType answers whether the platform page is the current page.
    m_bridgeSlots.push_back(
        TheBridge().Register<BridgeSlot::ShowType>([this] { return m_session.Page() == PAGE_PLATFORM; }));

    m_platformView.Create(*this, layout.platformView);
    m_platformView.SetExternal(&TheBridge());
    m_platformView.NewWindowRequestedUrl.connect(sigc::mem_fun(*this, &TLVBNFrame::OnNewWindow));
    m_platformView.DocumentCompleted.connect(sigc::mem_fun(*this, &TLVBNFrame::OnPlatformDocumentCompleted));

    m_background.SetSkin(skin::BNFRAME_BG);
    Root().AddChild(&m_background);
    m_status.SetFont(20, 400, STATUS_FACE);
    m_status.SetTextColor(STATUS_COLOR);
    m_status.SetTextFormat(STATUS_FORMAT);
    Root().AddChild(&m_status);

    // The sequence holds references to the updater, the scheduler and the program's report task;
    // OnDestroy resets it before any of those goes.
    m_start = std::make_unique<StartSequence>(m_updater, *m_scheduler, ProgramReportTask());
    // Each status change goes straight to the label, which is repainted.
    m_start->SetStatusHandler([this](const std::string& text) {
        m_status.SetText(text);
        m_status.Invalidate();
    });
    // The start sequence runs on this timer's first tick, START_UP_DELAY_MS after creation;
    // OnTimer kills the timer so it fires once.
    SetTimer(TIMER_START_UP, START_UP_DELAY_MS);

    // The launcher starts with no jump list; one is built only by the BUILD_JUMP_LIST step.
    DeleteJumpList();
    // Page 0 applies the hidden visibility to the launcher and its owned windows until a login
    // shows a page.
    SetPage(PAGE_HIDDEN);
    return 0;
}

void TLVBNFrame::CreateLoginWindow() {
    m_login = std::make_unique<CDlgLoginFrame>(*this);
    // A failed create returns before centring or navigating; m_login still holds the object.
    if (!m_login->Create()) return;
    m_login->CentreOnScreen();
    m_login->ShowLogin();
    // The login page has the keyboard from the start: typing and Enter sign in at once.
    m_login->BringLoginToFront();
    // The login page comes from the LOGIN_URL config entry, the same address the hall's failure
    // page retries.
    m_login->Navigate(ReadConfigString(config::LOGIN_URL));
}

void TLVBNFrame::BuildMenus() {
    std::vector<platform::TrayIcon::Item> trayItems;
    for (const LauncherMenuEntry& entry : TRAY_MENU) {
        // Every tray item starts in its signed-out state, which SetTrayItemsEnabled changes at
        // login and logout; a null text becomes an empty string.
        trayItems.push_back({ entry.id, entry.text ? entry.text : "", TrayItemEnabled(entry.id, false) });
    }
    // Create may return null; this setup and every later use check m_tray first.
    m_tray = platform::TrayIcon::Create(identity::PROGRAM_CLASS, platform::NativePath(AppPath(APP_ICON)),
                                        identity::PRODUCT_TITLE, trayItems);
    if (m_tray) {
        // Activating the icon itself issues CMD_RESTORE.
        m_tray->SetActivateItem(CMD_RESTORE);
        // Menu choices arrive as the launcher's own commands, after the desktop's menu is done.
        m_tray->onCommand = [this](std::uint32_t id) {
            platform::MessageQueue::Instance().Post(Id(), platform::WM_COMMAND, id);
        };
    }
    m_accountMenu.Create(this);
    m_accountMenu.SetBackgroundSkin(LAUNCHER_MENU_SKIN);
    for (const LauncherMenuEntry& entry : ACCOUNT_MENU) {
        // A null icon becomes an empty string.
        m_accountMenu.AddItem(entry.id, entry.text, entry.icon ? entry.icon : "");
    }
}

void TLVBNFrame::OnDestroy() {
    // Set first: OnUpdateProgress, StartNewRun and OnCacheMiss return early once it is set, so
    // nothing below is reached through them while it is torn down.
    m_closing = true;
    m_scheduler->SetClosing();
    // Timers are killed before m_start is reset, so no start tick reaches a freed sequence.
    KillTimer(TIMER_START_UP);
    KillTimer(TIMER_HINT_OVERLAY);
    m_start.reset();
    // A login report still waiting is dropped with the frame.
    m_loginReport.Cancel();
    m_accountMenu.Hide();
    m_popups.CloseAll();
    // The game window is destroyed and released here, since it has no owner window that would take
    // it along.
    if (m_game) {
        m_game->DestroyWindow();
        m_game.reset();
    }
    // Each owned window is destroyed in turn; null pointers are skipped.
    for (GTWindow* window : std::initializer_list<GTWindow*> { m_login.get(), m_topBar.get(), m_hint.get(),
                                                               m_progress.get(), &m_confirm }) {
        if (window) window->DestroyWindow();
    }
    m_tray.reset();
    m_bridgeSlots.clear();
    m_hallView.Destroy();
    m_platformView.Destroy();
    DeleteJumpList();
    // The server is stopped only if StartResourceServer ran, and the bridge's port is set back to
    // 0.
    if (m_serverStarted) {
        m_server.StopResourceServer();
        TheBridge().SetLocalServerPort(0);
    }
    // The application is told last, after every part has gone.
    if (platform::Application* app = platform::Application::Current()) app->MainWindowDestroyed();
}

// ---- layout and frame ----

void TLVBNFrame::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    // A minimised window keeps its last layout; the next non-minimised size lays everything out
    // again.
    if (type == platform::SIZE_MINIMIZED) return;
    const LauncherLayout layout = LayOutLauncher(width, height);
    m_background.SetGeometry(layout.background);
    // The window's shape is a rounded rectangle with LAUNCHER_REGION_CORNER corners, recomputed
    // from the layout at each resize.
    SetWindowRegion(platform::WindowRegion::RoundRect(
        { layout.region.left, layout.region.top, layout.region.right, layout.region.bottom }, LAUNCHER_REGION_CORNER,
        LAUNCHER_REGION_CORNER));
    m_hallView.MoveWindow(layout.hallView);
    m_platformView.MoveWindow(layout.platformView);
    m_status.SetGeometry(layout.statusLabel);
    // The owned windows follow the new frame size.
    PlaceOwnedWindows();
}

// A move only places the owned windows again; the child views move with the frame.
void TLVBNFrame::OnMove(int x, int y) { PlaceOwnedWindows(); }

void TLVBNFrame::PlaceOwnedWindows() {
    // Skipped before creation and while minimised.
    if (!IsWindow() || IsMinimized()) return;
    const GTRect window = GetWindowRect();
    const LauncherOwnedWindows places = PlaceLauncherOwnedWindows(window);
    // The top bar follows the whole window rect; the hint and the progress dialog take the places
    // that PlaceLauncherOwnedWindows gives.
    if (m_topBar && m_topBar->IsWindow()) m_topBar->FollowFrame(window);
    if (m_hint && m_hint->IsWindow()) m_hint->MoveWindow(places.hintOverlay);
    if (m_progress && m_progress->IsWindow()) m_progress->MoveWindow(places.progressDialog);
}

int TLVBNFrame::OnHitTest(int x, int y) {
    const GTRect client = GetClientRect();
    // LauncherHitTest maps the point against the client size alone to a zone.
    return LauncherHitTest(x, y, client.Width(), client.Height());
}

bool TLVBNFrame::OnNcMouseDown(int zone, const platform::MouseInput& input) {
    // True swallows the press; the decision uses the maximised state, the zone and whether it is a
    // double click.
    return LauncherSwallowsNcPress(IsMaximized(), zone, input.doubleClick);
}

void TLVBNFrame::MoveFrameTo(int x, int y) {
    const GTRect window = GetWindowRect();
    // Moves the frame and keeps its present size.
    MoveWindow(x, y, window.Width(), window.Height());
}

void TLVBNFrame::ShowAccountMenu(const GTRect& button) {
    // A drop-down that the desktop keeps beside its button: above it where the screen ends.
    m_accountMenu.ShowBeside(this, button, platform::PopupSide::Below, GTPoint { 0, 1 });
}

int TLVBNFrame::WorkAreaWidth() const {
    const GTRect window = GetWindowRect();
    // The work area of the display under the window's centre: a window at 100,100 sized 800x600
    // uses the display that holds 500,400.
    return platform::Window::WorkAreaAt(window.left + window.Width() / 2, window.top + window.Height() / 2).Width();
}

// ---- pages ----

void TLVBNFrame::SetPage(int page) {
    // Visibility depends on the page, the dialog's stage (0 when there is none) and whether the
    // hall run is held; it is applied before the session records the page.
    ApplyVisibility(VisibilityForPage(page, m_progress ? m_progress->Stage() : 0, m_hallProgress.RunHeld()));
    m_session.SetPage(page);
}

void TLVBNFrame::ApplyVisibility(const PageVisibility& visibility) {
    // The launcher itself is shown with SW_SHOW, its owned windows with the helper's default
    // SW_SHOWNA.
    Show(this, visibility.launcher, platform::SW_SHOW);
    Show(m_topBar.get(), visibility.topBar);
    Show(m_hint.get(), visibility.hintOverlay);
    Show(m_hallView, visibility.hallView);
    Show(m_platformView, visibility.platformView);
    // The confirmation is only ever hidden here; a SHOW leaves it as it is, because OnCommand
    // alone opens it.
    Show(&m_confirm, visibility.confirmation == Visibility::HIDE ? Visibility::HIDE : Visibility::KEEP);
    Show(m_progress.get(), visibility.progressDialog);
    // Each time the launcher is shown its owned windows are placed against it again.
    if (visibility.launcher == Visibility::SHOW) PlaceOwnedWindows();
}

void TLVBNFrame::ShowHallPage() {
    m_session.ShowHallPage();
    SetPage(PAGE_HALL);
}

void TLVBNFrame::ShowPlatformPage() {
    // The session decides whether the platform view must navigate; the page is shown first and the
    // load follows.
    const PlatformPageLoad load = m_session.ShowPlatformPage();
    SetPage(PAGE_PLATFORM);
    LoadPlatformPage(load);
}

void TLVBNFrame::LoadPlatformPage(const PlatformPageLoad& load) {
    // Navigates only when the session asks and the address is not empty; otherwise the view keeps
    // its current page.
    if (load.load && !load.url.empty()) m_platformView.Navigate(load.url);
}

void TLVBNFrame::Restore() { CarryOut(m_session.Restore()); }

void TLVBNFrame::OnLoginSuccess(const std::string& account) {
    const bool wasSignedIn = m_session.SignedIn();
    LauncherSteps steps = m_session.OnLoginSuccess(account);
    // Scheduler and hall flag change only on a move from signed out to signed in, so a repeated
    // success while signed in does not arm them again.
    if (!wasSignedIn && m_session.SignedIn()) {
        m_scheduler->SetSignedIn(true);
        m_hallAfterLogin = true;
    }
    // The steps run after the flag is set, so a failed hall load that they start is seen by
    // OnHallLoadFailed as the first after a login.
    CarryOut(steps);
}

// Signing in needs the operator: when the hall that a login opens cannot be reached at all, the
// player goes back to the login window, which says so and offers to try again. A hall that fails
// later shows its failure page in its place.
void TLVBNFrame::OnHallLoadFailed(const platform::LoadFailure& failure, bool& handled) {
    // std::exchange clears the flag on any failure, so only the first failed load after a login
    // counts, and only when it is a network failure.
    if (!std::exchange(m_hallAfterLogin, false) || failure.kind != platform::LoadFailure::Kind::Network) return;
    LogClientEvent("login: the hall " + failure.url + " cannot be reached; back to the login window");
    handled = true;
    // The session goes back to the login window before that window shows the failure page.
    Logout();
    if (!m_login) return;
    FailurePage page;
    page.kind = failure.kind;
    page.address = failure.url;
    // Trying again loads the login page.
    page.retryUrl = ReadConfigString(config::LOGIN_URL);
    m_login->Panel().View().ShowFailurePage(page);
}

void TLVBNFrame::Logout() {
    // The session's logout steps depend on whether a game window is open; the scheduler then
    // learns that nobody is signed in.
    CarryOut(m_session.Logout(m_game != nullptr));
    m_scheduler->SetSignedIn(false);
}

void TLVBNFrame::CarryOut(const LauncherSteps& steps) {
    // Steps run in order; a missing login window or top bar skips only its own step and the rest
    // go on.
    for (LauncherStep step : steps) {
        switch (step) {
            case LauncherStep::LOAD_HALL_PAGE: m_hallView.Navigate(ReadConfigString(config::GAME_VIEW_URL)); break;
            case LauncherStep::SHOW_ACCOUNT:
                if (m_topBar) m_topBar->SetAccount(m_session.Account());
                break;
            case LauncherStep::HIDE_LOGIN_WINDOW:
                if (m_login) m_login->HideLogin();
                break;
            case LauncherStep::SHOW_HALL_PAGE:
                // The top bar's game tab is selected before the page shows.
                if (m_topBar) m_topBar->SelectGamePage();
                SetPage(PAGE_HALL);
                break;
            case LauncherStep::BRING_TO_FRONT: BringToFront(); break;
            case LauncherStep::ENABLE_TRAY_ITEMS: SetTrayItemsEnabled(true); break;
            case LauncherStep::DISABLE_TRAY_ITEMS: SetTrayItemsEnabled(false); break;
            case LauncherStep::BUILD_JUMP_LIST: BuildJumpList(); break;
            case LauncherStep::DELETE_JUMP_LIST: DeleteJumpList(); break;
            case LauncherStep::CLOSE_POPUPS: m_popups.CloseAll(); break;
            case LauncherStep::SEND_LOGIN_REPORT:
                // The report goes out without holding up the windows; nothing waits for it.
                m_loginReport.SendClientReportThen(ProgramReportTask(), STAT_LOGIN, m_session.Account(), [] {});
                break;
            case LauncherStep::DESTROY_GAME_WINDOW:
                // Only the window is destroyed here; m_game itself is released in
                // OnGameWindowClosed or OnDestroy.
                if (m_game) m_game->DestroyWindow();
                break;
            case LauncherStep::SHOW_LOGIN_WINDOW:
                if (m_login) {
                    // Unlike RAISE_LOGIN_WINDOW, this centres the login window again before
                    // showing it.
                    m_login->CentreOnScreen();
                    m_login->ShowLogin();
                    m_login->BringLoginToFront();
                }
                break;
            case LauncherStep::RAISE_LOGIN_WINDOW:
                if (m_login) {
                    m_login->ShowLogin();
                    m_login->BringLoginToFront();
                }
                break;
            case LauncherStep::LOAD_LOGOUT_PAGE:
                if (m_login) m_login->Navigate(LogoutPageUrl());
                break;
            case LauncherStep::HIDE_PAGES: SetPage(PAGE_HIDDEN); break;
            case LauncherStep::EMPTY_PLATFORM_VIEW: m_platformView.ClearBody(); break;
            case LauncherStep::DESTROY_LAUNCHER:
                // Posted: the step may come from inside a handler of this window's own parts.
                platform::MessageQueue::Instance().Post(Id(), platform::WM_CLOSE);
                // Return rather than break: any steps after this one are dropped, as the window is
                // about to close.
                return;
        }
    }
}

void TLVBNFrame::SetTrayItemsEnabled(bool signedIn) {
    if (!m_tray) return;
    for (const LauncherMenuEntry& entry : TRAY_MENU) {
        // Entries with id 0 are left as they are; each other item takes the state TrayItemEnabled
        // gives for `signedIn`.
        if (entry.id != 0) m_tray->SetItemEnabled(entry.id, TrayItemEnabled(entry.id, signedIn));
    }
}

// ---- commands and messages ----

void TLVBNFrame::OnSysCommand(std::uint32_t command) {
    // The session decides from the command and whether a game window is open which steps run and
    // whether the base class still handles the command.
    const SystemCommandDecision decision = m_session.OnSystemCommand(command, m_game != nullptr);
    CarryOut(decision.steps);
    if (decision.defaultHandling) GTWindow::OnSysCommand(command);
}

void TLVBNFrame::OnCommand(std::uint16_t id) {
    // DecideLauncherCommand maps the id, the sign-in state and the game window's presence to one
    // action.
    const CommandDecision decision = DecideLauncherCommand(id, m_session.SignedIn(), m_game != nullptr);
    switch (decision.action) {
        case CommandAction::NONE: break;
        case CommandAction::RESTORE: Restore(); break;
        case CommandAction::LOGOUT: Logout(); break;
        case CommandAction::DESTROY_LAUNCHER: DestroyWindow(); break;
        case CommandAction::CONFIRM_EXIT:
        case CommandAction::CONFIRM_SWITCH_ACCOUNT: {
            // The launcher is restored first because the dialog is centred on it.
            Restore();
            // The confirmation is created once, owned by the launcher, and reused afterwards; only
            // its mode changes.
            if (!m_confirm.IsWindow()) {
                m_confirm.CreateHostWindow(GTRect::FromSize(0, 0, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT), "",
                                           TOOL_WINDOW, OWNED_POPUP_STYLE, this);
            }
            m_confirm.SetMode("", decision.action == CommandAction::CONFIRM_EXIT ? KXSetupDlg::MODE_EXIT
                                                                                 : KXSetupDlg::MODE_SWITCH_ACCOUNT);
            m_confirm.CentreWindow(this);
            m_confirm.ShowWindow(platform::SW_SHOW);
            m_confirm.BringToFront();
            break;
        }
        case CommandAction::OPEN_POPUP:
            OpenPopup(decision.popup.url, decision.popup.width, decision.popup.height, decision.popup.resizable);
            break;
    }
}

void TLVBNFrame::ConfirmationDeclined() {
    // The question came over the game: the player goes back to it.
    if (m_game) m_game->BringToFront();
}

void TLVBNFrame::OnTimer(std::uint32_t id) {
    if (id == TIMER_START_UP) {
        // Killed at once so the start sequence runs only on the first tick.
        KillTimer(TIMER_START_UP);
        if (m_start) m_start->OnStartTimer();
        // The player is at the login page: the launcher's windows, which the sign-in shows
        // while the hall page loads, are painted once now, so that showing them then keeps the
        // user-interface thread busy for less.
        if (!m_session.SignedIn()) {
            // Only existing windows that are still hidden are prepared.
            for (GTWindow* window : { static_cast<GTWindow*>(this), static_cast<GTWindow*>(m_topBar.get()),
                                      static_cast<GTWindow*>(m_progress.get()) })
                if (window && window->IsWindow() && !window->IsWindowVisible()) window->PreparePaint();
        }
    } else if (id == TIMER_HINT_OVERLAY) {
        OnHintTimer();
    }
}

void TLVBNFrame::OnMessage(platform::Message& message) {
    switch (message.id) {
        case WM_RELAY_REQUEST: {
            // The request's wParam is decoded against the sign-in state; Ignore leaves everything
            // as it is.
            const RelayAction action = DecodeRelayRequest(m_session.SignedIn(), message.wParam);
            if (action == RelayAction::Ignore) return;
            // A second start with nothing to do brings back the window the player was using:
            // the game window while it is open.
            if (action == RelayAction::BringToFront && m_game) {
                m_game->BringToFront();
                return;
            }
            // Every other action restores the launcher first.
            Restore();
            switch (action) {
                case RelayAction::ShowHallPage:
                    if (m_topBar) m_topBar->SelectGamePage();
                    ShowHallPage();
                    break;
                case RelayAction::ShowPlatformPage:
                    if (m_topBar) m_topBar->SelectPlatformPage();
                    ShowPlatformPage();
                    break;
                // Account actions go through OnCommand, so they pass the same
                // DecideLauncherCommand checks as the menus.
                case RelayAction::AccountInfo: OnCommand(CMD_ACCOUNT_INFO); break;
                case RelayAction::ModifyPassword: OnCommand(CMD_MODIFY_PASSWORD); break;
                case RelayAction::SwitchAccount: OnCommand(CMD_SWITCH_ACCOUNT); break;
                default: break;
            }
            return;
        }
        case WM_HINT_DISMISSED:
            // Dismissing the hint destroys it and writes 0 to SHADOW_WND, the value that
            // HintTimerArmed and DecideHintTimer read.
            if (m_hint) {
                m_hint->DestroyWindow();
                m_hint.reset();
            }
            WriteConfigInt(config::SHADOW_WND, 0);
            return;
        // The closed pop-up is named by its pointer in wParam.
        case WM_POPUP_CLOSED: m_popups.Release(reinterpret_cast<KXPopupFrame*>(message.wParam)); return;
        case WM_GAMEWND_CLOSED: OnGameWindowClosed(); return;
        case WM_REPAIR_CACHE: RepairCache(); return;
        case WM_CACHE_MISS:
            // Each path that TakeMisses returns is queued for fetching again.
            for (const std::string& relative : m_server.TakeMisses()) OnCacheMiss(relative);
            return;
        default: GTWindow::OnMessage(message); return;
    }
}

// ---- the hall page and the update run ----

void TLVBNFrame::OnHallDocumentCompleted(const std::string& url) {
    // Any completed load ends the span in which a hall failure sends the player back to login.
    m_hallAfterLogin = false;
    const HallPageLoadedDecision decision =
        m_hallProgress.OnHallPageLoaded(m_progress ? m_progress->Stage() : 0, m_scheduler->InFlight());
    m_hallView.CallScript(decision.script);
    // A run starts only while signed in; its callback pumps the scheduler.
    if (decision.startRun && m_session.SignedIn()) {
        m_updater.StartRun([this] { m_scheduler->Pump(); });
    }
}

void TLVBNFrame::OnUpdateProgress(int phase, int doneCount) {
    // Ignored while closing or without a dialog.
    if (m_closing || !m_progress) return;
    const ResourceUpdater::RunFailures failures =
        phase >= PHASE_FINISHED ? m_updater.Failures() : ResourceUpdater::RunFailures {};
    const UpdateProgressDecision decision =
        m_hallProgress.OnUpdateProgress(phase, m_session.Page(), m_progress->Stage(), failures.files);
    // The dialog counts the present run: the engine's counters run on across runs.
    if (decision.setCounts)
        m_progress->SetCounts(m_updater.TotalCount() - m_runBase.total,
                              m_updater.FileVersionCount() - m_runBase.fileVersions);
    if (decision.script) m_hallView.CallScript(decision.script);
    // Done counts are taken from the same base, so the dialog starts at zero for each run.
    m_progress->Update(phase, doneCount - m_runBase.done);
    if (decision.showFailure) {
        // The log line names the number of missing files and the dialog's text for the reason.
        LogClientEvent("update: the run ended with " + std::to_string(failures.files) + " files missing (" +
                       CDlgProgress::ReasonText(failures.reason) + ")");
        m_progress->ShowFailure(failures.files, failures.reason);
    }
    Show(m_progress.get(), decision.progressDialog);
}

void TLVBNFrame::OnProgressChoice(CDlgProgress::Choice choice) {
    if (choice == CDlgProgress::Choice::SKIP) {
        // Going on without the missing files takes the dialog's visibility and the page script
        // from HallPageProgress.
        const UpdateProgressDecision decision = m_hallProgress.GoOn();
        LogClientEvent("update: the player went on without the missing files");
        Show(m_progress.get(), decision.progressDialog);
        if (decision.script) m_hallView.CallScript(decision.script);
        return;
    }
    // Any other choice starts a new run, with a repair pass only for REPAIR.
    StartNewRun(choice == CDlgProgress::Choice::REPAIR);
}

void TLVBNFrame::StartNewRun(bool repair) {
    // Refused while closing or signed out.
    if (m_closing || !m_session.SignedIn()) return;
    if (repair) {
        const ResourceUpdater::RepairResult result = m_updater.Repair();
        LogClientEvent("cache: repair checked " + std::to_string(result.checked) + " files and removed " +
                       std::to_string(result.removed));
    }
    m_hallProgress.Restart();
    m_progress->Restart();
    // The base is taken before the tasks are reset and the run starts, so the dialog counts only
    // this run.
    m_runBase = RunBase { m_updater.TotalCount(), m_updater.FileVersionCount(), m_updater.DoneCount() };
    m_updater.ResetTasks();
    m_updater.StartRun([this] { m_scheduler->Pump(); });
}

void TLVBNFrame::RepairCache() { StartNewRun(true); }

void TLVBNFrame::OnCacheMiss(const std::string& relative) {
    if (m_closing || !m_session.SignedIn()) return;
    // The scheduler is pumped only when QueueRefetch returns true.
    if (m_updater.QueueRefetch(relative)) m_scheduler->Pump();
}

// ---- the platform page and its hint ----

void TLVBNFrame::OnPlatformDocumentCompleted(const std::string& url) {
    // Each completed platform load arms the hint timer again if the SHADOW_WND value allows it.
    if (HintTimerArmed(ReadConfigInt(config::SHADOW_WND))) SetTimer(TIMER_HINT_OVERLAY, HINT_OVERLAY_DELAY_MS);
}

void TLVBNFrame::OnHintTimer() {
    // One-shot: the timer is killed before the decision.
    KillTimer(TIMER_HINT_OVERLAY);
    const HintTimerDecision decision =
        DecideHintTimer(ReadConfigInt(config::SHADOW_WND), m_hint != nullptr, m_session.Page());
    if (!decision.create) return;
    m_hint = std::make_unique<CDlgShadowWnd>();
    const GTRect place = PlaceLauncherOwnedWindows(GetWindowRect()).hintOverlay;
    // A failed create drops the object, so m_hint stays null and a later tick may try again.
    if (!m_hint->CreateHostWindow(place, "", TOOL_WINDOW, OWNED_POPUP_STYLE, this)) {
        m_hint.reset();
        return;
    }
    // A hint may be created hidden; ApplyVisibility can show it later.
    if (decision.show) m_hint->ShowWindow(platform::SW_SHOWNA);
}

// ---- pop-ups and new windows ----

KXPopupFrame* TLVBNFrame::OpenPopup(const std::string& url, int width, int height, bool resizable) {
    PopupHost::Options options;
    // The width is capped against the work area of the display under the launcher; the height is
    // passed as given.
    options.width = CapPopupWidth(width, WorkAreaWidth());
    options.height = height;
    options.caption = LAUNCHER_POPUP_TITLE;
    options.exStyle = LAUNCHER_POPUP_EX_STYLE;
    options.style = PopupStyle(resizable);
    options.url = url;
    return m_popups.Open(
        *this, options,
        [this](KXPopupFrame&, NewWindowTarget& target, bool& cancel, const std::string& address) {
            OnNewWindow(target, cancel, address);
        },
        "launcher");
}

void TLVBNFrame::OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url) {
    // Decided from the address and the work area's width, which also bounds the pop-up's size.
    const LauncherNewWindowDecision decision = DecideLauncherNewWindow(url, WorkAreaWidth());
    switch (decision.action) {
        case NewWindowAction::OPEN_IN_BROWSER:
            cancel = true;
            // The top bar opens the link when it exists; otherwise the shell opens it.
            if (m_topBar)
                m_topBar->OpenLink(url);
            else
                platform::ShellOpen(url);
            break;
        case NewWindowAction::CANCEL: cancel = true; break;
        case NewWindowAction::OPEN_POPUP:
            // The pop-up opens empty and its view becomes the target the requesting page fills; if
            // it cannot be made, the request is cancelled.
            if (KXPopupFrame* popup = OpenPopup("", decision.width, decision.height, decision.resizable)) {
                target.view = &popup->View();
            } else {
                cancel = true;
            }
            break;
    }
}

// ---- the game window ----

bool TLVBNFrame::StartResourceServer() {
    // Started once; later calls return true at once.
    if (m_serverStarted) return true;
    if (!m_server.StartResourceServer()) return false;
    m_serverStarted = true;
    // The port goes to the bridge as a 16-bit value.
    TheBridge().SetLocalServerPort(static_cast<std::uint16_t>(m_server.port));
    return true;
}

int TLVBNFrame::OpenGameWindow(int mode, const std::string& address) {
    // Decided from the mode, the sign-in state, whether a game window exists and whether the
    // server already runs.
    const OpenGameWindowDecision decision =
        DecideOpenGameWindow(mode, m_session.SignedIn(), m_game != nullptr, m_serverStarted);
    switch (decision.action) {
        case GameWindowAction::NONE: break;
        case GameWindowAction::SHOW_PLATFORM_PAGE:
            if (m_topBar) m_topBar->SelectPlatformPage();
            ShowPlatformPage();
            break;
        case GameWindowAction::RAISE_GAME_WINDOW:
            if (m_game) m_game->BringToFront();
            break;
        case GameWindowAction::OPEN_GAME_WINDOW: {
            // A server that will not start returns 0 before any window is made.
            if (decision.startServer && !StartResourceServer()) return 0;
            auto game = std::make_unique<KXMainFrame>();
            // The game window is given the launcher's id as its target.
            game->SetMainWindowTarget(Id());
            game->SetGameLaunch(GameLaunchFor(address, static_cast<std::int32_t>(m_server.port)));
            // The launcher steps aside only for a game window that exists: a failed one leaves
            // the player where they were.
            if (!game->CreateHostWindow(GTRect::FromSize(0, 0, GAME_FRAME_WIDTH, GAME_FRAME_HEIGHT), GAME_WINDOW_TITLE,
                                        GAME_WINDOW_EX_STYLE, GAME_WINDOW_STYLE, nullptr)) {
                LogClientEvent("game: the game window could not be made");
                return 0;
            }
            // The launcher is minimised only after the game window exists.
            ShowWindow(platform::SW_MINIMIZE);
            game->CentreWindow();
            game->ShowWindow(platform::SW_SHOW);
            // The game window is where the player now is: it takes the keyboard (the table's
            // keys), also on a desktop without a window manager to hand it over.
            game->BringToFront();
            // m_game takes the window only after it was created, so a failed one never replaces
            // it.
            m_game = std::move(game);
            break;
        }
    }
    // The failure paths above return 0 instead of the decision's result.
    return decision.result;
}

void TLVBNFrame::OnGameWindowClosed() {
    // The window is released before the session's steps run, so they see no game window.
    if (m_game) {
        m_game->DestroyWindow();
        m_game.reset();
    }
    CarryOut(m_session.OnGameWindowClosed());
}
