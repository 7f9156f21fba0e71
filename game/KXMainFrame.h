#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Identity.h"
#include "game/ExternalAPIDispatch.h"
#include "game/GTHtmlView.h"
#include "game/GameFrameSchedule.h"
#include "game/GamePageUrl.h"
#include "game/NewWindowRules.h"
#include "game/NoticeBoard.h"
#include "game/PopupHost.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTLabel.h"
#include "gt/GTLinkLabel.h"
#include "gt/GTPicture.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"

class KXPopupFrame;
class ServerComm;

namespace Json {
class Value;
}

// The window in which the game is played: a skinned title bar (title, screenshot, screenshot
// folder, refresh, minimise, maximise or restore, close), the game page in a browser view, and a
// bottom bar with the recharge, forum and feedback buttons and the pushed-notice ticker.
//
// The launcher makes exactly one, on the hall page's OpenGameWindow:
//     auto game = std::make_unique<KXMainFrame>();
//     game->SetGameLaunch(GameLaunchFor(address, server.port));   // address, port, "127.0.0.1"
//     game->SetMainWindowTarget(launcher.Id());
//     game->CreateHostWindow(GTRect::FromSize(0, 0, GAME_FRAME_WIDTH, GAME_FRAME_HEIGHT),
//                            GAME_WINDOW_TITLE, GAME_WINDOW_EX_STYLE, GAME_WINDOW_STYLE, nullptr);
//     centre it on the screen; game->ShowWindow(SW_SHOW);
// A further OpenGameWindow only calls BringToFront. When the window is destroyed (its close
// button, the desktop's close) it posts WM_GAMEWND_CLOSED (game/GameMessages.h) to the main
// window target, and the launcher then releases the object; the object must not be released
// from inside one of its own handlers.
//
// One second after creation the notice service is asked and the game page loads (GamePageUrl:
// the given address or [URLS] mainpage, with the client marker, the server's port and address
// and a fresh tick count). The view shows once the page has loaded. Notices rotate in the ticker
// 10 s after creation, then every 20 s; the list is fetched again every 5 minutes.
//
// While the window exists it holds the bridge's popupWindow and LogGameInfo slots (the
// launcher's LogGameInfo answers again once the window is gone).
//
// Its maximised size and place are the window manager's (the work area of its monitor); its
// smallest size (1013 x 693) is a geometry hint. Enter is handled by the page itself: the view
// hosts no plug-ins, so there is no plug-in window to pass it to.
//
// Links leave for the user's browser: the forum button ([URLS] gameforumurl, read at each click),
// a notice's link and pages' windows meant for the browser. When no browser opens, the address
// is copied and a line in the ticker's place says so for LINK_NOTICE_MS.
class KXMainFrame : public GTWindow {
public:
    // The title bar's text and the feedback window's caption.
    static constexpr const char* TITLE_TEXT = identity::PRODUCT_TITLE;
    static constexpr const char* FEEDBACK_CAPTION = "Talvane反馈";
    // The feedback window's size.
    static constexpr int FEEDBACK_WIDTH = 469;
    static constexpr int FEEDBACK_HEIGHT = 415;
    static constexpr std::uint32_t LINK_NOTICE_MS = 4000;

    KXMainFrame();
    ~KXMainFrame() override;

    // ---- What the launcher hands over before creating the window ----
    // The game page (or none: [URLS] mainpage), the local resource server's port and address.
    void SetGameLaunch(const GameLaunch& launch) { m_launch = launch; }
    const GameLaunch& Launch() const { return m_launch; }
    // The application's main window, told WM_GAMEWND_CLOSED when this window is destroyed;
    // 0 (the default) tells nobody.
    void SetMainWindowTarget(platform::TargetId target) { m_mainWindow = target; }

    // ---- The window's operations ----
    // Asks the notice service and loads the game page (the page-load timer's work).
    void LoadGamePage();
    // Asks the notice service ([URLS] flashtip) for the notices after the first one held.
    void FetchNotices();
    // A reply of the notice service.
    void OnNoticeData(const Json::Value& reply);
    // The ticker's step: the next notice in the ticker, and the notice icon shown.
    void ShowNextNotice();
    // Opens the feedback window at `url` with `caption`, or brings the open one back.
    void OpenFeedbackWindow(const std::string& url, const std::string& caption);
    // Writes a page's line to log.txt.
    void AppendGameLog(const std::string& text);
    // A notice list in JSON text handed over by a page; text that is no JSON changes nothing.
    void OnJsCallPopupWindow(const std::string& text);

    // What one screenshot left behind.
    struct CaptureResult {
        // The JPEG of the game area, or empty when none could be written.
        std::string file;
        // Whether the whole window's picture went onto the clipboard.
        bool copied { false };
    };
    // Takes a screenshot: the window's picture, with the game page where the view is. The game
    // area ((2, 35), the window's size less 4 × 85) is stored as a new JPEG in the screenshot
    // folder (ScreenCapture.h), the whole picture goes onto the clipboard. The page's picture
    // arrives from the browser later, so the work ends after the call; `done` then hears the
    // result (never after the window object's end).
    void CaptureGameArea(std::function<void(const CaptureResult&)> done = {});
    // The screenshot button: a screenshot, then the screenshot-folder button shows, enabled,
    // until 5 s after the last capture.
    void OnCaptureClicked();
    // Deletes the Flash local data of all sites and the browser's cached copies of the local
    // server's and the resource host's ([URLS] resourceurl) files; cookies stay. The browser's
    // part ends after the call; `done` then hears it (never after the window object's end).
    void ClearGameCache(std::function<void()> done = {});

    // ---- Parts, for tests ----
    GTHtmlView& GameView() { return m_view; }
    GTBorder& Background() { return m_background; }
    GTButton& ChargeButton() { return m_charge; }
    GTButton& ForumButton() { return m_forum; }
    GTButton& CustomButton() { return m_custom; }
    GTButton& CaptureButton() { return m_capture; }
    GTButton& CaptureFolderButton() { return m_captureFolder; }
    GTButton& RefreshButton() { return m_refresh; }
    GTButton& ClearCacheButton() { return m_clearCache; }
    GTButton& MinimizeButton() { return m_minimize; }
    GTButton& MaximizeButton() { return m_maximize; }
    GTButton& RestoreButton() { return m_restore; }
    GTButton& CloseButton() { return m_close; }
    GTLabel& TitleLabel() { return m_title; }
    GTLinkLabel& NoticeLink() { return m_noticeLink; }
    GTLabel& LinkNotice() { return m_linkNotice; }
    GTPicture& NoticeIcon() { return m_noticeIcon; }
    const NoticeBoard& Notices() const { return m_notices; }
    // The pop-ups opened for pages' new windows, and the feedback window (or null).
    const std::vector<std::shared_ptr<KXPopupFrame>>& Popups() const { return m_popups.Popups(); }
    KXPopupFrame* FeedbackPopup() const { return m_feedback.get(); }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnDestroy() override;
    void OnSize(int type, int width, int height) override;
    int OnHitTest(int x, int y) override;
    bool OnNcMouseDown(int zone, const platform::MouseInput& input) override;
    void OnTimer(std::uint32_t id) override;

protected:
    // Overridden from GTWindow (platform::MessageTarget): WM_POPUP_CLOSED.
    void OnMessage(platform::Message& message) override;

private:
    // The schedule's timers are this window's.
    class Timers : public GameTimerHost {
    public:
        explicit Timers(GTWindow& window) : m_window(window) {}
        void SetTimer(std::uint32_t id, std::uint32_t milliseconds) override { m_window.SetTimer(id, milliseconds); }
        void KillTimer(std::uint32_t id) override { m_window.KillTimer(id); }

    private:
        GTWindow& m_window;
    };

    void OnGameProgress(long progress, long maximum);
    // A page's new window, in the game view or a pop-up, decided by `rule`.
    void OnNewWindow(NewWindowRule rule, NewWindowTarget& target, bool& cancel, const std::string& url);
    // Opens a pop-up for a page's new window and hands the page its view.
    void OpenNewWindowPopup(const NewWindowDecision& decision, NewWindowTarget& target, bool& cancel);
    void OnPopupClosed(const KXPopupFrame* popup);
    // Centres a window of the client on this one.
    void CentreOnThis(GTWindow& window) const;
    int WorkAreaWidth() const;

    // Button handlers.
    void OnCharge(GTWidget*);
    void OnForum(GTWidget*);
    // Opens `url` in the user's browser, or says that it could not.
    void OpenLink(const std::string& url);
    void OnCustom(GTWidget*);
    void OnCapture(GTWidget*) { OnCaptureClicked(); }
    void OnCaptureFolder(GTWidget*);
    void OnRefresh(GTWidget*);
    void OnClearCache(GTWidget*) { ClearGameCache(); }
    void OnMinimize(GTWidget*);
    void OnMaximizeOrRestore(GTWidget*);
    void OnCloseButton(GTWidget*);

    GameLaunch m_launch;
    platform::TargetId m_mainWindow { 0 };

    GTHtmlView m_view;
    GTBorder m_background;
    GTButton m_charge;
    GTButton m_forum;
    GTButton m_custom;
    GTButton m_capture;
    GTButton m_captureFolder;
    GTButton m_refresh;
    GTButton m_clearCache;
    GTButton m_minimize;
    GTButton m_maximize;
    GTButton m_restore;
    GTButton m_close;
    GTLabel m_title;
    GTLinkLabel m_noticeLink;
    // Stands in the ticker's place for LINK_NOTICE_MS when a link found no browser.
    GTLabel m_linkNotice;
    GTPicture m_noticeIcon;

    NoticeBoard m_notices;
    Timers m_timers { *this };
    GameFrameSchedule m_schedule { m_timers };
    std::shared_ptr<ServerComm> m_comm;
    PopupHost m_popups;
    std::unique_ptr<KXPopupFrame> m_feedback;
    BridgeRegistration m_popupWindowSlot;
    BridgeRegistration m_logSlot;
    // Lives as long as the object: work that ends after a call checks it before touching it.
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) };
};
