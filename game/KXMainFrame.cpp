/*
 * Runs the game window: it builds the skinned buttons and the browser view, lays them out with the
 * frame functions, and turns timers, clicks and page events into page loads, notices, pop-ups,
 * screenshots and cache clearing. OnCreate wires the view's signals and the page-bridge slots,
 * starts the schedule and then creates the widgets; OnSize feeds the buttons' picture sizes to
 * LayOutGameFrame; OnTimer passes ids to the schedule and acts on its answer. Pop-ups and the
 * feedback window are owned here and released when they post WM_POPUP_CLOSED. The screenshot and
 * cache callbacks hold a weak copy of m_alive and do nothing once it has expired.
 */
#include "game/KXMainFrame.h"

#include <algorithm>

#include "base/ClientLog.h"
#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "base/FileUtils.h"
#include "base/GameLog.h"
#include "base/PathUtils.h"
#include "game/GameCacheClearing.h"
#include "game/GameFrameLayout.h"
#include "game/GameMessages.h"
#include "game/KXPopupFrame.h"
#include "game/ScreenCapture.h"
#include "gt/GTPictureSurface.h"
#include "gt/GTSkinNames.h"
#include "gt/GTTextEngine.h"
#include "net/ServerComm.h"
#include "platform/Clipboard.h"
#include "platform/LocalTime.h"
#include "platform/NativePath.h"
#include "platform/ShellOpen.h"
#include "platform/TickCount.h"
#include "platform/WebView.h"

namespace {

// The styles the window adds to those it is created with: system menu, sizing border, minimise
// and maximise boxes, clip children; application window, window edge.
constexpr std::uint32_t ADDED_STYLE = platform::WS_SYSMENU | platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX |
                                      platform::WS_MAXIMIZEBOX | platform::WS_CLIPCHILDREN;
// Both sets are OR'd into the window's styles during OnCreate; no bit is removed.
constexpr std::uint32_t ADDED_EX_STYLE = platform::WS_EX_APPWINDOW | platform::WS_EX_WINDOWEDGE;

// The face used by the title, the notice link and the link notice.
constexpr const char* FACE = "微软雅黑";
constexpr int TITLE_FONT_HEIGHT = 20;
constexpr int TITLE_FONT_WEIGHT = 700;
constexpr GTColor TITLE_COLOR = 0xA5C0D1;
constexpr unsigned TITLE_FORMAT = GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;
constexpr int LINK_NOTICE_FONT_HEIGHT = 16;
constexpr int LINK_NOTICE_FONT_WEIGHT = 400;

// The page function the recharge button calls, with the recharge window's size, the page and
// its target.
constexpr const char* RECHARGE_FUNCTION = "tlv_wd_open";
constexpr const char* RECHARGE_WIDTH = "741";
constexpr const char* RECHARGE_HEIGHT = "576";
constexpr const char* RECHARGE_TARGET = "def";

}  // namespace

// The notice channel is held through a shared pointer, which FetchNotices hands to RequestNotices.
KXMainFrame::KXMainFrame() : m_comm(std::make_shared<ServerComm>()) {}

KXMainFrame::~KXMainFrame() = default;

// ---- creation and destruction ----

int KXMainFrame::OnCreate() {
    // The base window's creation comes first; its failure aborts creation with -1.
    if (GTWindow::OnCreate() == -1) return -1;
    if (platform::Window* host = Host()) {
        const std::string icon = AppPath(skin::APP_ICON_FILE);
        if (PathExists(icon)) host->SetIconFromFile(platform::NativePath(icon));
        // Proposing 0 × 0 gives the floor straight away: 1013 × 693.
        const GTSize smallest = GameFrameMinTrackSize(GTSize { 0, 0 });
        host->SetMinimumTrackSize(smallest.width, smallest.height);
        // The game view shows once its first page has loaded (OnGameProgress); until then its
        // loading animation stands in its place, from the moment the window appears.
        if (m_view.Create(*this, GTRect {})) {
            m_view.ShowWindow(false);
            if (m_view.EnableLoadingIndicator()) m_view.SetWaitingForFirstPage(true);
        }
    }
    // Set even when no host window exists, outside the branch above.
    m_view.SetExternal(&TheBridge());

    // Held as members so OnDestroy can reset them; while they are held, page calls to these two
    // slots come to this window.
    m_popupWindowSlot =
        TheBridge().Register<BridgeSlot::PopupWindow>([this](const std::string& text) { OnJsCallPopupWindow(text); });
    m_logSlot = TheBridge().Register<BridgeSlot::LogGameInfo>([this](const std::string& text) { AppendGameLog(text); });

    m_view.NewWindowRequestedUrl.connect([this](NewWindowTarget& target, bool& cancel, const std::string& url) {
        OnNewWindow(NewWindowRule::GAME, target, cancel, url);
    });
    // OnGameProgress shows the view once the first page has loaded.
    m_view.ProgressChanged.connect(sigc::mem_fun(*this, &KXMainFrame::OnGameProgress));
    // The game's files come from the cache: its failure page offers to check them, and the game
    // page loads again while the launcher fetches what differs.
    m_view.SetOffersRepair(true);
    m_view.RepairRequested.connect([this] {
        // The launcher is told only when it is known, but the page loads again in either case.
        if (m_mainWindow) platform::MessageQueue::Instance().Post(m_mainWindow, WM_REPAIR_CACHE);
        LoadGamePage();
    });

    // Added after the view and signals are set up and before the widgets are created.
    ModifyStyle(0, ADDED_STYLE);
    ModifyStyleEx(0, ADDED_EX_STYLE);

    m_comm->BindNoticeHandler([this](const Json::Value& reply) { OnNoticeData(reply); });
    // Arms the page load (1 s), the ticker and the notice refresh; the first page load therefore
    // comes from a timer, not from creation.
    m_schedule.Start();
    return CreateWidgets() ? 0 : -1;
}

bool KXMainFrame::CreateWidgets() {
    m_background.SetSkin(skin::MAINFRAME_BKG);
    Root().AddChild(&m_background);

    using Handler = void (KXMainFrame::*)(GTWidget*);
    // Each entry gets its skin, is loaded, is added to the root and has its click bound to the
    // handler, all in the single loop below.
    const struct {
        GTButton* button;
        const char* skin;
        Handler handler;
    } buttons[] = {
        { &m_charge, skin::TOOLBAR_BTNCHARGE, &KXMainFrame::OnCharge },
        { &m_forum, skin::TOOLBAR_BTNFORUM, &KXMainFrame::OnForum },
        { &m_custom, skin::TOOLBAR_BTNCUSTOM, &KXMainFrame::OnCustom },
        { &m_capture, skin::TOOLBAR_BTNCAPTURE, &KXMainFrame::OnCapture },
        { &m_captureFolder, skin::TOOLBAR_BTNCAPTUREIMG, &KXMainFrame::OnCaptureFolder },
        { &m_refresh, skin::TOOLBAR_BTNREFRESH, &KXMainFrame::OnRefresh },
        { &m_clearCache, skin::TOOLBAR_BTNCLEARCACHE, &KXMainFrame::OnClearCache },
        { &m_minimize, skin::LOGIN_ICON_BTNMIN, &KXMainFrame::OnMinimize },
        { &m_maximize, skin::LOGIN_ICON_BTNMAX, &KXMainFrame::OnMaximizeOrRestore },
        { &m_restore, skin::LOGIN_ICON_BTNRESTORE, &KXMainFrame::OnMaximizeOrRestore },
        { &m_close, skin::LOGIN_ICON_BTNCLOSE, &KXMainFrame::OnCloseButton },
    };
    for (const auto& b : buttons) {
        b.button->SetSkinName(b.skin);
        b.button->LoadSkin();
        Root().AddChild(b.button);
        b.button->Clicked.connect(sigc::mem_fun(*this, b.handler));
    }

    // The title is a single line that ends in an ellipsis when too long for its rectangle.
    m_title.SetText(TITLE_TEXT);
    m_title.SetFont(TITLE_FONT_HEIGHT, TITLE_FONT_WEIGHT, FACE);
    m_title.SetTextColor(TITLE_COLOR);
    m_title.SetShadow(false);
    m_title.SetTextFormat(TITLE_FORMAT);
    Root().AddChild(&m_title);
    m_noticeLink.SetFont(FACE);
    // Links followed from a notice go through OpenLink, so a failure there shows the link notice
    // as well.
    m_noticeLink.SetFollow([this](const std::string& target) { OpenLink(target); });
    Root().AddChild(&m_noticeLink);
    // The link notice shares the notice link's rectangle and replaces it while it shows.
    m_linkNotice.SetFont(LINK_NOTICE_FONT_HEIGHT, LINK_NOTICE_FONT_WEIGHT, FACE);
    m_linkNotice.SetTextColor(TITLE_COLOR);
    m_linkNotice.SetTextFormat(TITLE_FORMAT | GT_DT_VCENTER);
    m_linkNotice.SetVisible(false);
    Root().AddChild(&m_linkNotice);
    m_noticeIcon.SetPicture(skin::PUSHMSG_ICON);
    Root().AddChild(&m_noticeIcon);
    // The buttons are pictures only: each says what it does once the pointer rests on it.
    for (auto [button, tip] : { std::pair<GTButton*, const char*> { &m_capture, "截图" },
                                { &m_refresh, "刷新" },
                                { &m_clearCache, "清除缓存" },
                                { &m_minimize, "最小化" },
                                { &m_maximize, "最大化" },
                                { &m_restore, "还原" },
                                { &m_close, "关闭" } })
        button->SetTooltip(tip);

    // The screenshot-folder button shows after a capture, the notice icon with the ticker's first
    // step; the cache clearing has a button that nothing shows.
    m_captureFolder.SetVisible(false);
    // Hidden, and never shown anywhere in this file, so ClearGameCache has no button route here.
    m_clearCache.SetVisible(false);
    m_noticeIcon.SetVisible(false);
    return true;
}

void KXMainFrame::OnDestroy() {
    // The maximised state is saved for the next time the window opens.
    WriteConfigInt(config::MAXIMIZE_WINDOW, IsMaximized() ? 1 : 0);
    // Pop-ups and the feedback window go before the bridge slots are reset.
    m_popups.CloseAll();
    if (m_feedback) m_feedback->DestroyWindow();
    // A page's call reaches the launcher's handlers again from now on.
    m_popupWindowSlot.Reset();
    m_logSlot.Reset();
    // No payload; the launcher releases this object when it gets the message.
    if (m_mainWindow) platform::MessageQueue::Instance().Post(m_mainWindow, WM_GAMEWND_CLOSED);
}

// ---- frame ----

void KXMainFrame::OnSize(int type, int width, int height) {
    // The base window handles the size first; the rest places the widgets.
    GTWindow::OnSize(type, width, height);
    // Positional initialisation: the order must match GameFrameButtonSizes' fields, from close
    // through custom.
    GameFrameButtonSizes sizes {
        m_close.GetNaturalSize(),         m_maximize.GetNaturalSize(), m_restore.GetNaturalSize(),
        m_minimize.GetNaturalSize(),      m_refresh.GetNaturalSize(),  m_capture.GetNaturalSize(),
        m_captureFolder.GetNaturalSize(), m_charge.GetNaturalSize(),   m_forum.GetNaturalSize(),
        m_custom.GetNaturalSize(),
    };
    // A minimised window is laid out as not maximised, so the maximise button shows even if it was
    // maximised before.
    const bool maximized = type == platform::SIZE_MAXIMIZED || (type != platform::SIZE_MINIMIZED && IsMaximized());
    const GameFrameLayout layout = LayOutGameFrame(width, height, maximized, sizes);
    m_background.SetGeometry(layout.background);
    const std::pair<GTButton*, GTRect> placed[] = {
        { &m_close, layout.close },
        { &m_maximize, layout.maximize },
        { &m_restore, layout.restore },
        { &m_minimize, layout.minimize },
        { &m_refresh, layout.refresh },
        { &m_capture, layout.capture },
        { &m_captureFolder, layout.captureFolder },
        { &m_charge, layout.charge },
        { &m_forum, layout.forum },
        { &m_custom, layout.custom },
    };
    // Placed from the same table that lists every button's rectangle, so each button moves with
    // each size change.
    for (const auto& [button, rect] : placed) button->SetGeometry(rect);
    m_maximize.SetVisible(layout.maximizeVisible);
    m_restore.SetVisible(layout.restoreVisible);
    m_title.SetGeometry(layout.title);
    m_noticeLink.SetGeometry(layout.noticeLink);
    // The link notice takes the notice link's rectangle, so swapping their visibility swaps them
    // in place.
    m_linkNotice.SetGeometry(layout.noticeLink);
    m_noticeIcon.SetGeometry(layout.noticeIcon);
    m_view.MoveWindow(layout.gameView);
    const GTRect& r = layout.region;
    // Rounds the window's corners to the layout's region, with a 4 × 4 ellipse.
    SetWindowRegion(platform::WindowRegion::RoundRect({ r.left, r.top, r.right, r.bottom }, GAME_FRAME_REGION_CORNER,
                                                      GAME_FRAME_REGION_CORNER));
}

int KXMainFrame::OnHitTest(int x, int y) {
    const GTRect client = GetClientRect();
    // The wider strip follows the schedule's flag, which stays set until its 5 s timer fires, even
    // after the folder button is pressed and disabled.
    return GameFrameHitTest(x, y, client.Width(), client.Height(), m_schedule.CaptureFolderShown());
}

bool KXMainFrame::OnNcMouseDown(int zone, const platform::MouseInput& input) {
    // Returning true swallows the press.
    return GameFrameSwallowsNcPress(IsMaximized(), zone, input.doubleClick);
}

void KXMainFrame::OnTimer(std::uint32_t id) {
    // The link notice's timer is not one of the schedule's; it is one-shot and swaps the notice
    // link back in.
    if (id == TIMER_LINK_NOTICE) {
        KillTimer(TIMER_LINK_NOTICE);
        m_linkNotice.SetVisible(false);
        m_noticeLink.SetVisible(true);
        return;
    }
    // Any action but NONE is carried out here; unknown ids fall through as NONE.
    switch (m_schedule.OnTimer(id)) {
        case GameFrameSchedule::Action::LOAD_PAGE: LoadGamePage(); break;
        case GameFrameSchedule::Action::SHOW_NEXT_NOTICE: ShowNextNotice(); break;
        case GameFrameSchedule::Action::HIDE_CAPTURE_FOLDER: m_captureFolder.SetVisible(false); break;
        case GameFrameSchedule::Action::FETCH_NOTICES: FetchNotices(); break;
        case GameFrameSchedule::Action::NONE: break;
    }
}

void KXMainFrame::OnMessage(platform::Message& message) {
    if (message.id == WM_POPUP_CLOSED) {
        // wParam carries the pop-up pointer, which is used to find that pop-up among those this
        // window holds.
        OnPopupClosed(reinterpret_cast<const KXPopupFrame*>(message.wParam));
        return;
    }
    GTWindow::OnMessage(message);
}

// ---- the game page ----

void KXMainFrame::LoadGamePage() {
    // Notices are fetched again with every page load.
    FetchNotices();
    m_view.Navigate(GamePageUrl(m_launch, ReadConfigString(config::MAIN_PAGE), platform::GetTickCount()));
    // Stops a pending load timer as well, so a load started by a repair is not followed by another
    // from an earlier refresh press.
    KillTimer(TIMER_LOAD_PAGE);
}

void KXMainFrame::OnGameProgress(long progress, long maximum) {
    // Only until the first page shows: once the view is visible, later progress is ignored. A
    // progress of -1 also counts as done.
    if (!m_view.IsCreated() || m_view.IsWindowVisible()) return;
    if (progress >= maximum || progress == -1) {
        m_view.ShowWindow(true);
        m_view.SetWaitingForFirstPage(false);
    }
}

// ---- notices ----

void KXMainFrame::FetchNotices() { RequestNotices(m_comm, m_notices.RequestUrl(ReadConfigString(config::FLASH_TIP))); }

void KXMainFrame::OnNoticeData(const Json::Value& reply) { m_notices.OnNoticeData(reply); }

// A page's popup-window bridge call feeds its text to the notice list.
void KXMainFrame::OnJsCallPopupWindow(const std::string& text) { m_notices.OnNoticeText(text); }

void KXMainFrame::ShowNextNotice() {
    // The icon shows even when the list has no notice to give.
    if (std::optional<PushNotice> notice = m_notices.ShowNextNotice()) {
        m_noticeLink.SetLink(notice->message, notice->link, NoticeLinkColor(notice->color));
        // The ticker cuts a long notice at its width; the tooltip holds all of it.
        m_noticeLink.SetTooltip(notice->message);
    }
    m_noticeIcon.SetVisible(true);
}

// Qualified with :: so that it calls the global log function, not this member.
void KXMainFrame::AppendGameLog(const std::string& text) { ::AppendGameLog(text); }

// ---- new windows and pop-ups ----

void KXMainFrame::OnNewWindow(NewWindowRule rule, NewWindowTarget& target, bool& cancel, const std::string& url) {
    // The work-area width of the monitor under the window's centre, 0 before the window exists.
    const int workArea = WorkAreaWidth();
    // The game view's requests follow the game rule; those from pop-ups follow the pop-up rule and
    // also pass the target frame.
    const NewWindowDecision decision = rule == NewWindowRule::GAME
                                           ? DecideGameNewWindow(url, workArea)
                                           : DecidePopupNewWindow(target.targetFrame, url, workArea);
    switch (decision.action) {
        case NewWindowAction::OPEN_IN_BROWSER:
            // The view's own window is cancelled and the address opens in the desktop's browser.
            cancel = true;
            OpenLink(url);
            break;
        case NewWindowAction::CANCEL: cancel = true; break;
        case NewWindowAction::OPEN_POPUP: OpenNewWindowPopup(decision, target, cancel); break;
    }
}

void KXMainFrame::OpenNewWindowPopup(const NewWindowDecision& decision, NewWindowTarget& target, bool& cancel) {
    PopupHost::Options options;
    options.width = decision.width;
    options.height = decision.height;
    options.caption = KXPopupFrame::DEFAULT_CAPTION;
    options.topmost = decision.topmost;
    const NewWindowRule rule = decision.rule;
    // A pop-up's own new-window requests keep the rule that opened it.
    KXPopupFrame* popup = m_popups.Open(
        *this, options,
        [this, rule](KXPopupFrame&, NewWindowTarget& next, bool& cancel, const std::string& url) {
            OnNewWindow(rule, next, cancel, url);
        },
        "game");
    // The page opens in the pop-up's view, as its own new window; a pop-up the desktop refused
    // refuses the page's request.
    if (popup) {
        target.view = &popup->View();
    } else {
        cancel = true;
    }
}

void KXMainFrame::OpenFeedbackWindow(const std::string& url, const std::string& caption) {
    // Only one feedback window at a time: a second press brings the first to the front and
    // re-centres it.
    if (m_feedback) {
        m_feedback->BringToFront();
        m_feedback->ShowWindow(platform::SW_SHOW);
        CentreOnThis(*m_feedback);
        return;
    }
    m_feedback = std::make_unique<KXPopupFrame>();
    KXPopupFrame& popup = *m_feedback;
    // On failure the member is reset, so the next press tries again.
    if (!popup.CreateHostWindow(GTRect::FromSize(0, 0, FEEDBACK_WIDTH, FEEDBACK_HEIGHT), KXPopupFrame::DEFAULT_CAPTION,
                                KXPopupFrame::EX_STYLE, KXPopupFrame::STYLE_FIXED, nullptr)) {
        LogClientEvent("game: the feedback window could not be made");
        m_feedback.reset();
        return;
    }
    popup.SetOwner(Id());
    popup.SetTitle(caption);
    popup.Navigate(url);
    popup.BringToFront();
    // Made topmost after it is brought to the front.
    popup.ModifyStyleEx(0, platform::WS_EX_TOPMOST);
    popup.SetNewWindowHook([this](KXPopupFrame&, NewWindowTarget& target, bool& cancel, const std::string& url) {
        OnNewWindow(NewWindowRule::POPUP, target, cancel, url);
    });
    popup.ShowWindow(platform::SW_SHOW);
    CentreOnThis(popup);
}

void KXMainFrame::OnPopupClosed(const KXPopupFrame* popup) {
    // Release answers true when the pop-up was in the list and has been dropped; a pointer that
    // matches neither that list nor the feedback window is ignored.
    if (m_popups.Release(popup)) return;
    // Released after the member is cleared: its end may tell this window once more.
    std::unique_ptr<KXPopupFrame> feedback;
    if (m_feedback && m_feedback.get() == popup) feedback = std::move(m_feedback);
}

void KXMainFrame::CentreOnThis(GTWindow& window) const { window.CentreWindow(this); }

int KXMainFrame::WorkAreaWidth() const {
    // Returns 0 when there is no window yet.
    if (!IsWindow()) return 0;
    const GTRect r = GetWindowRect();
    return platform::Window::WorkAreaAt(r.left + r.Width() / 2, r.top + r.Height() / 2).Width();
}

// ---- screenshots and the cache ----

void KXMainFrame::OnCaptureClicked() {
    // The folder button is enabled and shown at once; the schedule hides it 5 s after the last
    // capture.
    CaptureGameArea();
    // Enabled again because OnCaptureFolder disables it after opening the folder.
    m_captureFolder.SetEnabled(true);
    m_captureFolder.SetVisible(true);
    m_schedule.CaptureTaken();
}

void KXMainFrame::CaptureGameArea(std::function<void(const CaptureResult&)> done) {
    const GTRect client = GetClientRect();
    // At least 1 × 1, so the surface never gets a zero size; an empty client area still gives an
    // empty result below.
    auto picture = std::make_shared<GTPictureSurface>(std::max(client.Width(), 1), std::max(client.Height(), 1));
    if (client.IsEmpty() || !picture->IsValid()) {
        if (done) done(CaptureResult {});
        return;
    }
    // The window as it is now; the page's picture takes the view's place when it arrives.
    OnPaint(*picture, platform::WindowRect { 0, 0, client.Width(), client.Height() });
    // The time of the click, not of the snapshot's arrival, goes to SaveScreenshot.
    const platform::LocalTime time = platform::CurrentLocalTime();
    // The view's rectangle as it is now, where the snapshot is pasted when it arrives.
    const GTRect viewRect = m_view.GetRect();
    // finish may run after the window is gone, so it checks the weak token before using this.
    auto finish = [this, alive = std::weak_ptr<int>(m_alive), picture, time, viewRect,
                   done = std::move(done)](std::optional<platform::WebSnapshot> shot) {
        if (alive.expired()) return;
        if (shot) picture->Paste(shot->pixels, shot->width, shot->height, viewRect);
        // The saved area is worked out again from the picture's size. Example: a 1014 × 694
        // picture saves 1010 × 609 from (2, 35).
        const GTRect area = GameViewRect(picture->Width(), picture->Height());
        CaptureResult result;
        if (!area.IsEmpty())
            result.file = SaveScreenshot(CaptureFolder(), time, picture->Row(area.top) + area.left, area.Width(),
                                         area.Height(), picture->Stride());
        // The clipboard gets the whole window, while the file gets only the game view.
        result.copied =
            platform::SetClipboardImage(picture->Row(0), picture->Width(), picture->Height(), picture->Stride());
        if (done) done(result);
    };
    // A view that is not yet visible (first page not loaded) gives no snapshot; the window's own
    // paint stands in its place.
    if (m_view.IsCreated() && m_view.IsWindowVisible()) {
        m_view.Snapshot(std::move(finish));
    } else {
        finish(std::nullopt);
    }
}

void KXMainFrame::ClearGameCache(std::function<void()> done) {
    // A weak copy, so done is skipped once the window is gone.
    const std::weak_ptr<int> alive = m_alive;
    // Only the browser's records go. The local data of a browser plug-in (the folder below the
    // player's home where one kept it) belongs to that plug-in's own program: this client hosts
    // no plug-in, so it has no data there to clear and leaves the folder alone.
    const std::vector<std::string> prefixes =
        GameCachePrefixes(m_launch.serverAddress, ReadConfigString(config::RESOURCE_URL_CLEAR_CACHE));
    // Each cached site is tested with IsGameCacheSite against the prefixes; the list passed to the
    // completion is ignored.
    platform::WebView::RemoveCachedSites(
        [prefixes](const std::string& site) { return IsGameCacheSite(site, prefixes); },
        [alive, done = std::move(done)](std::vector<std::string>) {
            if (!alive.expired() && done) done();
        });
}

// ---- buttons ----

void KXMainFrame::OnCharge(GTWidget*) {
    m_view.CallScript(RECHARGE_FUNCTION, { RECHARGE_WIDTH, RECHARGE_HEIGHT, config::RECHARGE_URL, RECHARGE_TARGET });
}

void KXMainFrame::OnForum(GTWidget*) { OpenLink(ReadConfigUrl(config::GAME_FORUM_LINK)); }

void KXMainFrame::OpenLink(const std::string& url) {
    // Any message platform::OpenLink reports replaces the notice link for LINK_NOTICE_MS, until
    // OnTimer's TIMER_LINK_NOTICE branch swaps them back.
    platform::OpenLink(url, [this](const std::string& message) {
        m_linkNotice.SetText(message);
        m_linkNotice.SetVisible(true);
        m_noticeLink.SetVisible(false);
        SetTimer(TIMER_LINK_NOTICE, LINK_NOTICE_MS);
    });
}

// The feedback window's address is read from the config on each press.
void KXMainFrame::OnCustom(GTWidget*) { OpenFeedbackWindow(ReadConfigString(config::SUGGEST_URL), FEEDBACK_CAPTION); }

void KXMainFrame::OnCaptureFolder(GTWidget*) {
    platform::ShellOpen(platform::NativePath(CaptureFolder()));
    // Disabled after opening, until the next capture enables it again.
    m_captureFolder.SetEnabled(false);
}

// Presses within a second restart the same timer, so the page loads once.
void KXMainFrame::OnRefresh(GTWidget*) { m_schedule.RestartPageLoad(); }

void KXMainFrame::OnMinimize(GTWidget*) { ShowWindow(platform::SW_MINIMIZE); }

void KXMainFrame::OnMaximizeOrRestore(GTWidget*) {
    // The same handler serves both buttons and picks by the current state.
    ShowWindow(IsMaximized() ? platform::SW_RESTORE : platform::SW_SHOWMAXIMIZED);
}

// The window goes after the click has been handled.
void KXMainFrame::OnCloseButton(GTWidget*) { Post(platform::WM_CLOSE); }
