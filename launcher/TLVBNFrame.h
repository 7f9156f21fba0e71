#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cache/ResourceUpdater.h"
#include "cache/UpdateScheduler.h"
#include "game/ExternalAPIDispatch.h"
#include "game/GTHtmlView.h"
#include "game/PopupHost.h"
#include "gt/GTBorder.h"
#include "gt/GTLabel.h"
#include "gt/GTMenu.h"
#include "gt/GTWindow.h"
#include "launcher/CDlgFrameTop.h"
#include "launcher/CDlgProgress.h"
#include "launcher/KXSetupDlg.h"
#include "launcher/LauncherCommands.h"
#include "launcher/LauncherPages.h"
#include "launcher/LauncherSession.h"
#include "launcher/LoginWindowOwner.h"
#include "server/ResourceServer.h"
#include "telemetry/ReportSequence.h"

class CDlgLoginFrame;
class CDlgShadowWnd;
class KXMainFrame;
class KXPopupFrame;
class StartSequence;
namespace platform {
class TrayIcon;
}

// The client's main window and the owner of everything around the game: while nobody is signed
// in it stays hidden and only the login window shows; after login it shows, under its top bar,
// the game hall page (page 1) or the signed platform page (page 2). It owns the tray icon and the
// menus, the pop-up windows, the update progress dialog, the first-run hint, the game window and
// the local resource server, and drives the update engine. Its rules live in LauncherLayout,
// LauncherPages, LauncherCommands and LauncherSession; this class carries them out.
//
// Destroying its window ends the process (it is the application's main window).
class TLVBNFrame : public GTWindow,
                   public CDlgFrameTopOwner,
                   public KXSetupDlgOwner,
                   public LoginWindowOwner,
                   public UpdateListener {
public:
    // The title the second start and the uninstaller find the launcher by.
    static constexpr const char* TITLE = "Talvane微端";
    // Messages of its own.
    static constexpr std::uint32_t WM_TRAY_NOTIFY = 6583;

    TLVBNFrame();
    ~TLVBNFrame() override;

    // Creates the launcher (hidden, page 0) with its login window. False without a display.
    bool Create();

    // The pages.
    void SetPage(int page);
    void ShowHallPage() override;
    void ShowPlatformPage() override;
    void Restore();
    // Login completion (the login page's OnUserLoginSuccess) and logout.
    void OnLoginSuccess(const std::string& account) override;
    void Logout() override;
    // Pop-ups: a page at `url` in a new pop-up window (launcher's own rules).
    KXPopupFrame* OpenPopup(const std::string& url, int width, int height, bool resizable);
    // A page's request for a new window (the hall page, the platform page, the login page, the
    // launcher's pop-ups): to the user's browser, nowhere, or into a pop-up of the launcher.
    void OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url) override;
    // The bridge's OpenGameWindow.
    int OpenGameWindow(int mode, const std::string& address);

    // Overridden from UpdateListener:
    void OnUpdateProgress(int phase, int doneCount) override;
    // Checks every stored file against what was committed, removes those that differ and starts a
    // new run that fetches them (the progress dialog's and the game window's "修复").
    void RepairCache();
    // The local server did not find `relative` (below the cache) for the game page: a file the
    // manifests list is fetched again, so that the page's next try finds it.
    void OnCacheMiss(const std::string& relative);

    // Overridden from CDlgFrameTopOwner:
    platform::TargetId FrameTarget() const override { return Id(); }
    bool IsFrameMaximized() const override { return IsMaximized(); }
    void MoveFrameTo(int x, int y) override;
    void ShowAccountMenu(const GTRect& button) override;

    // Overridden from KXSetupDlgOwner:
    platform::TargetId MainWindowTarget() const override { return Id(); }
    void ConfirmationDeclined() override;

    // Overridden from LoginWindowOwner:
    platform::TargetId LauncherTarget() const override { return Id(); }
    void OpenPopup(const PopupRequest& popup) override {
        OpenPopup(popup.url, popup.width, popup.height, popup.resizable);
    }

    // State and parts, for tests.
    const LauncherSession& Session() const { return m_session; }
    GTHtmlView& HallView() { return m_hallView; }
    GTHtmlView& PlatformView() { return m_platformView; }
    CDlgLoginFrame* LoginWindow() const { return m_login.get(); }
    CDlgFrameTop* TopBar() const { return m_topBar.get(); }
    CDlgProgress* ProgressDialog() const { return m_progress.get(); }
    KXMainFrame* GameWindow() const { return m_game.get(); }
    KXSetupDlg& Confirmation() { return m_confirm; }
    const std::vector<std::shared_ptr<KXPopupFrame>>& Popups() const { return m_popups.Popups(); }
    platform::TrayIcon* Tray() const { return m_tray.get(); }
    ResourceUpdater& Updater() { return m_updater; }
    UpdateScheduler& Scheduler() { return *m_scheduler; }
    const ResourceServer& Server() const { return m_server; }
    bool ServerStarted() const { return m_serverStarted; }
    const std::string& StatusText() const { return m_status.Text(); }

    // Overridden from GTWindow:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int type, int width, int height) override;
    void OnMove(int x, int y) override;
    int OnHitTest(int x, int y) override;
    bool OnNcMouseDown(int zone, const platform::MouseInput& input) override;
    void OnSysCommand(std::uint32_t command) override;
    void OnCommand(std::uint16_t id) override;
    void OnTimer(std::uint32_t id) override;

protected:
    void OnMessage(platform::Message& message) override;

private:
    void BuildMenus();
    void CreateLoginWindow();
    void CarryOut(const LauncherSteps& steps);
    void ApplyVisibility(const PageVisibility& visibility);
    void LoadPlatformPage(const PlatformPageLoad& load);
    void OnHallDocumentCompleted(const std::string& url);
    void OnHallLoadFailed(const platform::LoadFailure& failure, bool& handled);
    void OnPlatformDocumentCompleted(const std::string& url);
    void OnGameWindowClosed();
    void OnHintTimer();
    void OnProgressChoice(CDlgProgress::Choice choice);
    // A new run after one that could not fetch every file; with `repair`, the stored files are
    // checked first.
    void StartNewRun(bool repair);
    void SetTrayItemsEnabled(bool signedIn);
    void PlaceOwnedWindows();
    int WorkAreaWidth() const;
    bool StartResourceServer();

    LauncherSession m_session;
    HallPageProgress m_hallProgress;
    GTBorder m_background;
    GTLabel m_status;
    GTHtmlView m_hallView;
    GTHtmlView m_platformView;
    KXSetupDlg m_confirm;
    GTMenu m_trayMenu;
    GTMenu m_accountMenu;
    std::unique_ptr<platform::TrayIcon> m_tray;
    std::unique_ptr<CDlgLoginFrame> m_login;
    std::unique_ptr<CDlgFrameTop> m_topBar;
    std::unique_ptr<CDlgProgress> m_progress;
    std::unique_ptr<CDlgShadowWnd> m_hint;
    std::unique_ptr<KXMainFrame> m_game;
    PopupHost m_popups;

    ResourceUpdater m_updater;
    // The engine's counters when the present run started: the dialog counts from them.
    struct RunBase {
        int total { 0 };
        int fileVersions { 0 };
        int done { 0 };
    } m_runBase;
    std::unique_ptr<UpdateScheduler> m_scheduler;
    ResourceServer m_server;
    bool m_serverStarted { false };
    bool m_closing { false };
    // A login has just opened the hall, whose first load has not ended yet.
    bool m_hallAfterLogin { false };
    std::unique_ptr<StartSequence> m_start;
    ReportSequence m_loginReport;

    std::vector<BridgeRegistration> m_bridgeSlots;
};
