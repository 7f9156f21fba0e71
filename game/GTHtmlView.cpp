/*
 * Implements the client's browser view on top of platform::WebView. Create makes the browser, and
 * Wire routes each of its callbacks to a signal or to a handler here. The handlers block
 * login-service pages, honour the repair action, place new windows, answer script dialogs and
 * window.external calls, and react to load failures, while the loading picture is shown or hidden
 * around page loads. A shared m_alive token lets code that emits signals notice that a handler
 * destroyed the view. New windows go through m_pendingWindows: a handler names a target view, and
 * when the browser asks to create the window, that view adopts a browser related to the opener.
 */
#include "game/GTHtmlView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/ClientLog.h"
#include "game/CPictureEx.h"
#include "game/ExternalAPIDispatch.h"
#include "game/GameMessages.h"
#include "game/HtmlHostPolicy.h"
#include "gt/GTWindow.h"
#include "platform/MessageBox.h"

namespace {

// New windows a page may have asked for and not yet opened; older ones are forgotten.
constexpr std::size_t MAX_PENDING_WINDOWS = 8;
// The loading picture's control id.
constexpr int LOADING_PICTURE_ID = 4234;

platform::WindowRect ToWindowRect(const GTRect& rect) {
    return platform::WindowRect { rect.left, rect.top, rect.right, rect.bottom };
}

}  // namespace

// A new window routed to `view`; `viewAlive` is that view's m_alive token, so the adoption is
// skipped if the view was destroyed while the entry waited.
struct GTHtmlView::PendingWindow {
    std::string url;
    GTHtmlView* view { nullptr };
    std::weak_ptr<int> viewAlive;
};

GTHtmlView::GTHtmlView() : m_alive(std::make_shared<int>(0)) {}

GTHtmlView::~GTHtmlView() {
    // Callbacks in flight see the view gone before the browser goes.
    m_alive.reset();
    Destroy();
}

// Refuses a second browser and a parent without a desktop window. Parent, rect and visibility are
// recorded only once the browser exists, so a failed call leaves the view uncreated.
bool GTHtmlView::Create(GTWindow& parent, const GTRect& rect) {
    if (m_web || !parent.Host()) return false;
    m_web = platform::WebView::Create(*parent.Host(), ToWindowRect(rect), ExternalAPIDispatch::PageMethods());
    if (!m_web) return false;
    m_parent = &parent;
    m_rect = rect;
    m_visible = true;
    Wire(*m_web);
    return true;
}

// Returns the view to its state before Create, with no pending windows, no picture, no browser and
// no parent, so Create can run again; m_rect and the indicator flag are kept.
void GTHtmlView::Destroy() {
    m_pendingWindows.clear();
    if (m_loadingPicture) {
        m_loadingPicture->DestroyWindow();
        m_loadingPicture.reset();
    }
    m_web.reset();
    m_parent = nullptr;
}

// Runs for the first browser and for each adopted one. The callbacks capture `this`; only the
// load-finished one also checks the token, because it raises several signals in a row and any of
// them may destroy the view.
void GTHtmlView::Wire(platform::WebView& web) {
    std::weak_ptr<int> alive = m_alive;
    web.onNavigationRequested = [this](platform::NavigationRequest& request) { OnNavigationRequested(request); };
    web.onLoadStarted = [this](const std::string&) { ShowLoadingPicture(true); };
    web.onNavigationCommitted = [this](const std::string& url) {
        m_showingFailurePage = false;
        NavigateCompleted.emit(url);
    };
    web.onLoadFinished = [this, alive](const std::string& url) {
        DownloadCompleted.emit();
        if (alive.expired()) return;
        DocumentCompleted.emit(url);
        if (alive.expired()) return;
        ShowLoadingPicture(false);
        ProgressChanged.emit(0, 0);
    };
    web.onTitleChanged = [this](const std::string& title) { TitleChanged.emit(title); };
    web.onProgressChanged = [this](double progress) {
        // Progress in 0..1 is clamped and rounded to a percent: 0.374 gives (37, 100), and an
        // out-of-range 1.5 gives (100, 100).
        const long percent = std::lround(std::clamp(progress, 0.0, 1.0) * 100.0);
        ProgressChanged.emit(percent, 100);
    };
    web.onNewWindowRequested = [this](platform::NewWindowRequest& request) { OnNewWindowRequested(request); };
    web.onCreateWindow = [this](const std::string& url) { return OnCreateWindow(url); };
    web.onExternalCall = [this](const platform::ExternalCall& call) { return OnExternalCall(call); };
    web.onScriptDialog = [this](platform::ScriptDialog& dialog) { OnScriptDialog(dialog); };
    web.onLoadFailed = [this](const platform::LoadFailure& failure) { OnLoadFailed(failure); };
}

void GTHtmlView::OnLoadFailed(const platform::LoadFailure& failure) {
    using Kind = platform::LoadFailure::Kind;
    // The log line ends with the status for a server failure and with the detail otherwise, e.g.
    // "page: <url> answered with status 503".
    std::string line = "page: " + (failure.url.empty() ? std::string("(no address)") : failure.url);
    if (failure.kind == Kind::Server)
        line += " answered with status " + std::to_string(failure.status);
    else if (failure.kind == Kind::Crashed)
        line += ": " + failure.detail;
    else
        line += " could not be loaded: " + failure.detail;
    LogClientEvent(line);

    std::weak_ptr<int> alive = m_alive;
    bool handled = false;
    LoadFailed.emit(failure, handled);
    // Stops when a handler destroyed the view, showed something itself, or released the browser.
    if (alive.expired() || handled || !m_web) return;
    if (failure.kind == Kind::Crashed) {
        const long long now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        // A crashed page is reloaded only when it has an address and the last reload is older than
        // CRASH_RELOAD_WINDOW_MS. A crash at 10000 ms reloads, a second crash at 25000 ms (15000
        // later) gets the failure page, and a crash at 45000 ms reloads again. The steady clock
        // keeps the interval unaffected by wall-clock changes.
        if (!failure.url.empty() && (m_lastCrashReload < 0 || now - m_lastCrashReload > CRASH_RELOAD_WINDOW_MS)) {
            m_lastCrashReload = now;
            LogClientEvent("page: loading " + failure.url + " again after its process ended");
            m_web->Reload();
            return;
        }
    }
    FailurePage page;
    page.kind = failure.kind;
    page.address = failure.url;
    page.status = failure.status;
    ShowFailurePage(page);
}

void GTHtmlView::ShowFailurePage(const FailurePage& page) {
    if (!m_web) return;
    FailurePage shown = page;
    // The view-wide repair setting is OR-ed into the page's own; the flag set next lets a later
    // click on the repair link be honoured.
    shown.offerRepair = shown.offerRepair || m_offersRepair;
    m_showingFailurePage = true;
    m_web->ShowFailurePage(FailurePageHtml(shown), shown.address);
}

void GTHtmlView::MoveWindow(const GTRect& rect) {
    m_rect = rect;
    if (m_web) m_web->SetBounds(ToWindowRect(rect));
    CentreLoadingPicture();
}

void GTHtmlView::ShowWindow(bool show) {
    m_visible = show;
    if (m_web) m_web->SetVisible(show);
    // Hiding the view hides the picture as well, unless the view is still waiting for its first
    // page.
    if (!show) ShowLoadingPicture(false);
}

bool GTHtmlView::IsWindowVisible() const { return m_web && m_web->IsVisible(); }

void GTHtmlView::SetFocus() {
    if (m_web) m_web->Focus();
}

void GTHtmlView::Navigate(const std::string& url) {
    if (m_web) m_web->Navigate(url);
}

std::string GTHtmlView::GetUrl() const { return m_web ? m_web->Url() : std::string(); }

std::string GTHtmlView::GetDocumentTitle() const { return m_web ? m_web->Title() : std::string(); }

bool GTHtmlView::CallScript(const std::string& name, const std::vector<std::string>& arguments, ScriptResult done) {
    // An empty address means no document has been asked for yet; `done` is then never called.
    if (!m_web || m_web->Url().empty()) return false;
    m_web->CallScript(name, arguments, std::move(done));
    return true;
}

bool GTHtmlView::SetBodyHtml(const std::string& html) {
    if (!m_web || m_web->Url().empty()) return false;
    m_web->SetBodyHtml(html);
    return true;
}

void GTHtmlView::Snapshot(std::function<void(std::optional<platform::WebSnapshot>)> done) {
    // Without a browser, `done` runs at once with no picture, so the caller always gets an answer.
    if (!m_web) {
        done(std::nullopt);
        return;
    }
    m_web->Snapshot(std::move(done));
}

// Returns at once once the indicator is on. The picture is made at most once and then kept. A
// failed Load destroys its window and leaves the indicator off, so a later call tries again. Once
// on, the picture is centred and shown only if a load is already under way.
bool GTHtmlView::EnableLoadingIndicator() {
    if (m_loadingIndicator) return true;
    if (!m_parent || !m_parent->Host()) return false;
    if (!m_loadingPicture) {
        auto picture = std::make_unique<CPictureEx>();
        // Made after the browser, so it lies above it.
        if (!picture->CreateHostWindow(GTRect {}, platform::WS_CHILD | platform::WS_VISIBLE, m_parent)) return false;
        if (!picture->Load(IDR_GIF_LOADING)) {
            picture->DestroyWindow();
            return false;
        }
        picture->Draw();
        m_loadingPicture = std::move(picture);
    }
    m_loadingIndicator = true;
    CentreLoadingPicture();
    ShowLoadingPicture(m_web && m_web->IsLoading());
    return true;
}

void GTHtmlView::CentreLoadingPicture() {
    if (!m_loadingPicture) return;
    const GTSize size = m_loadingPicture->PictureSize();
    // Integer centring in the view's rect: an 800-wide rect at left 0 and a 64-wide picture put it
    // at x 368.
    m_loadingPicture->MoveWindow(m_rect.left + (m_rect.Width() - size.width) / 2,
                                 m_rect.top + (m_rect.Height() - size.height) / 2, size.width, size.height);
}

void GTHtmlView::SetWaitingForFirstPage(bool waiting) {
    m_waitingForFirstPage = waiting;
    ShowLoadingPicture(m_web && m_web->IsLoading());
}

void GTHtmlView::ShowLoadingPicture(bool show) {
    if (!m_loadingIndicator || !m_loadingPicture) return;
    // Waiting for the first page shows the picture even in a hidden view or with no load;
    // otherwise it shows only for a load in a visible view. When hidden, the animation is stopped.
    const bool wanted = (show && m_visible) || m_waitingForFirstPage;
    m_loadingPicture->ShowWindow(wanted ? platform::SW_SHOWNA : platform::SW_HIDE);
    if (wanted) {
        m_loadingPicture->Draw();
    } else {
        m_loadingPicture->Stop();
    }
}

void GTHtmlView::OnNavigationRequested(platform::NavigationRequest& request) {
    if (request.url == FAILURE_ACTION_REPAIR) {
        // Only the client's own failure page asks for a repair: a page of the operator's that
        // navigates there gets nothing.
        request.cancel = true;
        if (m_showingFailurePage && m_offersRepair) RepairRequested.emit();
        return;
    }
    // Other addresses pass untouched; a login-service address is cancelled, so the current page
    // stays.
    if (!HtmlHostPolicy::IsLoginServiceUrl(request.url)) return;
    request.cancel = true;
    LoginUrlCaught.emit(request.url);
}

void GTHtmlView::OnNewWindowRequested(platform::NewWindowRequest& request) {
    std::weak_ptr<int> alive = m_alive;
    NewWindowTarget target;
    target.targetFrame = request.targetFrame;
    bool cancel = false;
    // Both signals get the same target and cancel flag, so a handler of the second sees the first
    // one's answer.
    NewWindowRequested.emit(target, cancel);
    if (alive.expired()) {
        request.cancel = true;
        return;
    }
    NewWindowRequestedUrl.emit(target, cancel, request.url);
    // The request is refused when the view died, a handler cancelled, no view was named, or the
    // named view is this one.
    if (alive.expired() || cancel || !target.view || target.view == this) {
        request.cancel = true;
        return;
    }
    auto pending = std::make_shared<PendingWindow>();
    pending->url = request.url;
    pending->view = target.view;
    pending->viewAlive = target.view->m_alive;
    m_pendingWindows.push_back(std::move(pending));
    // Beyond MAX_PENDING_WINDOWS the oldest entry is dropped, so a ninth request evicts the first.
    if (m_pendingWindows.size() > MAX_PENDING_WINDOWS) m_pendingWindows.erase(m_pendingWindows.begin());
}

platform::WebView* GTHtmlView::OnCreateWindow(const std::string& url) {
    auto found = std::find_if(m_pendingWindows.begin(), m_pendingWindows.end(),
                              [&](const auto& pending) { return pending->url == url; });
    // Takes the first entry with the same address and removes it whatever the outcome, so each
    // entry is used at most once; null tells the browser that no window was made.
    if (found == m_pendingWindows.end()) return nullptr;
    std::shared_ptr<PendingWindow> pending = *found;
    m_pendingWindows.erase(found);
    if (pending->viewAlive.expired() || !m_web) return nullptr;
    return pending->view->AdoptNewWindow(*m_web);
}

platform::WebView* GTHtmlView::AdoptNewWindow(platform::WebView& opener) {
    if (!m_parent || !m_parent->Host()) return nullptr;
    std::unique_ptr<platform::WebView> related =
        platform::WebView::CreateRelated(*m_parent->Host(), ToWindowRect(m_rect), opener);
    if (!related) return nullptr;
    related->SetVisible(m_visible);
    Wire(*related);
    // Assigning m_web releases the previous browser. The picture is then remade so it lies above
    // the new one; the indicator flag is cleared first because EnableLoadingIndicator returns at
    // once while it is set.
    m_web = std::move(related);
    // The picture goes back above the browser that replaced the old one.
    if (m_loadingPicture) {
        m_loadingPicture->DestroyWindow();
        m_loadingPicture.reset();
        if (m_loadingIndicator) {
            m_loadingIndicator = false;
            EnableLoadingIndicator();
        }
    }
    // The adopted window is about to load the opener's page, so the picture is shown as at a load
    // start.
    ShowLoadingPicture(true);
    return m_web.get();
}

platform::ScriptValue GTHtmlView::OnExternalCall(const platform::ExternalCall& call) {
    // Without a scripting object every call answers undefined; otherwise the dispatcher also gets
    // this view and the calling page's address.
    if (!m_external) return platform::ScriptValue::Undefined();
    return m_external->CallFromPage(call.method, call.arguments, BridgeCaller { this, call.pageUrl });
}

void GTHtmlView::OnScriptDialog(platform::ScriptDialog& dialog) {
    // Dialogs are owned by the parent's desktop window when there is one. Confirm and BeforeUnload
    // both map OK to `confirmed`; a prompt's answer replaces dialog.text.
    platform::Window* owner = m_parent ? m_parent->Host() : nullptr;
    const std::string caption = HtmlHostPolicy::MessageBoxCaption();
    switch (dialog.kind) {
        case platform::ScriptDialog::Kind::Alert:
            platform::ShowMessageBox(owner, dialog.message, caption, platform::MessageBoxButtons::Ok);
            break;
        case platform::ScriptDialog::Kind::Confirm:
        case platform::ScriptDialog::Kind::BeforeUnload:
            dialog.confirmed =
                platform::ShowMessageBox(owner, dialog.message, caption, platform::MessageBoxButtons::OkCancel);
            break;
        case platform::ScriptDialog::Kind::Prompt:
            dialog.text = platform::ShowPromptBox(owner, dialog.message, caption, dialog.defaultText);
            break;
    }
}
