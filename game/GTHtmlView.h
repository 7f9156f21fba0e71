#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/FailurePage.h"
#include "gt/GTTypes.h"
#include "platform/WebView.h"

class CPictureEx;
class ExternalAPIDispatch;
class GTHtmlView;
class GTWindow;

// Where a page's new window opens. A handler of the new-window signals that opens a window of
// the client for the page stores that window's view here (and leaves the cancel flag clear): the
// page then loads in that view, as the page's own new window (window.opener, a form's posted
// data). Left empty and not cancelled, the request is refused all the same: a page never gets a
// window the client did not make.
struct NewWindowTarget {
    // What the page asked with: the target name of the link or form that asked ("_blank",
    // "help"); empty for a script's window.open.
    std::string targetFrame;
    // The handler's answer.
    GTHtmlView* view { nullptr };
};

// The browser view of every window of the client: a web view placed in its window's client area,
// plus what the client adds around the browser:
// - the browser's events as signals the window connects to;
// - the outside login service's pages (HtmlHostPolicy::IsLoginServiceUrl) are never loaded: the
//   navigation is cancelled, the page stays, and LoginUrlCaught tells the window;
// - pages see the scripting object set with SetExternal as window.external, each call carrying
//   this view and the calling page's address;
// - script dialogs (alert, confirm, prompt) are answered by the client's own message box, whose
//   caption is the client's name from Config.ini (HtmlHostPolicy::MessageBoxCaption);
// - an optional loading animation, centred in the view while a page loads;
// - a page of the client's own where a page failed (FailurePage.h), never the engine's English
//   error text; a page whose process ended is loaded again once by itself, and gets the failure
//   page when it ends again within CRASH_RELOAD_WINDOW_MS.
// Pages have no context menu, no scroll bars and no border (the web view's own rules).
//
// The view is a member of its window and lives as long as it; Create makes the browser once the
// window exists. User-interface thread only. A handler of any signal may destroy the view's
// window (and so the view): the view touches nothing of itself after a signal that did.
class GTHtmlView : public sigc::trackable {
public:
    // The control id every window of the client gives its view.
    static constexpr int CONTROL_ID = 20333;

    GTHtmlView();
    ~GTHtmlView();
    GTHtmlView(const GTHtmlView&) = delete;
    GTHtmlView& operator=(const GTHtmlView&) = delete;

    // Makes the browser at `rect` (the window's client coordinates), shown and empty. False when
    // the window has no desktop window or the view exists already.
    bool Create(GTWindow& parent, const GTRect& rect);
    bool IsCreated() const { return m_web != nullptr; }
    // Releases the browser (and the loading picture); the view can be created again.
    void Destroy();

    // The scripting object pages get as window.external (TheBridge in every window); null
    // leaves window.external without answers.
    void SetExternal(ExternalAPIDispatch* external) { m_external = external; }
    ExternalAPIDispatch* External() const { return m_external; }

    // The browser fills `rect` (the window's client coordinates); the loading picture stays
    // centred in it.
    void MoveWindow(const GTRect& rect);
    GTRect GetRect() const { return m_rect; }
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    // Gives the page the keyboard.
    void SetFocus();

    void Navigate(const std::string& url);
    // The address of the document shown or being loaded; empty before the first.
    std::string GetUrl() const;
    // The document's title; empty when there is no document or it has no title.
    std::string GetDocumentTitle() const;

    // Calls the page's global function `name` with text arguments, in the order given. The call is made once the page's
    // script can run; `done`, when given, then gets whether the function was found and ran, and its result as text.
    // False (and no `done`) when there is no document to call.
    using ScriptResult = std::function<void(bool ok, const std::string& result)>;
    bool CallScript(const std::string& name, const std::vector<std::string>& arguments = {}, ScriptResult done = {});
    // Replaces the inner HTML of the document's body. False when there is no document.
    bool SetBodyHtml(const std::string& html);
    bool ClearBody() { return SetBodyHtml(""); }
    // A picture of the visible page (see platform::WebView::Snapshot); nothing without a browser.
    void Snapshot(std::function<void(std::optional<platform::WebSnapshot>)> done);

    // Turns the loading animation on for good: the program's loading picture is shown, centred,
    // from the start of each page load until the page has loaded. False when the picture cannot
    // be made (no window, no picture); the view then loads pages without it.
    bool EnableLoadingIndicator();
    bool IsLoadingIndicatorOn() const { return m_loadingIndicator; }
    // The loading picture, while it exists.
    CPictureEx* LoadingPicture() const { return m_loadingPicture.get(); }
    // A view kept hidden until its first page has loaded shows its loading picture in its place
    // meanwhile, before the load starts too, so its window is never an empty frame. Ended by the
    // owner as it shows the view; from then on the picture follows the page loads again.
    void SetWaitingForFirstPage(bool waiting);

    // Shows the failure page `page` in place of the document (see FailurePage.h).
    void ShowFailurePage(const FailurePage& page);
    // Whether the view's failure pages offer "修复" (the game window's view does).
    void SetOffersRepair(bool offer) { m_offersRepair = offer; }
    static constexpr long CRASH_RELOAD_WINDOW_MS = 30000;

    // The browser itself (for snapshots and tests); null before Create.
    platform::WebView* Browser() const { return m_web.get(); }

    // Signals, in the order the browser raises them for a page.
    // The new document's address is fixed (its content starts to arrive).
    sigc::signal<void(const std::string& url)> NavigateCompleted;
    // The document and what it loads have arrived (or the load failed or stopped).
    sigc::signal<void(const std::string& url)> DocumentCompleted;
    // The browser is done with the current load (raised before DocumentCompleted).
    sigc::signal<void()> DownloadCompleted;
    sigc::signal<void(const std::string& title)> TitleChanged;
    // A navigation to the outside login service's pages was stopped.
    sigc::signal<void(const std::string& url)> LoginUrlCaught;
    // A page asks for a new window; the handlers decide with the target and the cancel flag.
    sigc::signal<void(NewWindowTarget& target, bool& cancel)> NewWindowRequested;
    sigc::signal<void(NewWindowTarget& target, bool& cancel, const std::string& url)> NewWindowRequestedUrl;
    // Load progress: (n, 100) while a page loads, (100, 100) when it has, and (0, 0) once the
    // browser has become idle after a load.
    sigc::signal<void(long progress, long maximum)> ProgressChanged;
    // The document failed (see platform::LoadFailure); already written to client.log. A handler
    // that shows something itself sets `handled`; otherwise the view shows its failure page (or,
    // for an ended page process, loads the page again once).
    sigc::signal<void(const platform::LoadFailure& failure, bool& handled)> LoadFailed;
    // The failure page's "修复" was clicked.
    sigc::signal<void()> RepairRequested;

private:
    struct PendingWindow;

    void Wire(platform::WebView& web);
    void CentreLoadingPicture();
    void ShowLoadingPicture(bool show);
    void OnNavigationRequested(platform::NavigationRequest& request);
    void OnNewWindowRequested(platform::NewWindowRequest& request);
    platform::WebView* OnCreateWindow(const std::string& url);
    // Makes this view's browser the new window of `opener`'s page: a browser related to the
    // opener's replaces the one shown, at the same place. Null when that cannot be done.
    platform::WebView* AdoptNewWindow(platform::WebView& opener);
    platform::ScriptValue OnExternalCall(const platform::ExternalCall& call);
    void OnScriptDialog(platform::ScriptDialog& dialog);
    void OnLoadFailed(const platform::LoadFailure& failure);

    GTWindow* m_parent { nullptr };
    std::unique_ptr<platform::WebView> m_web;
    GTRect m_rect;
    bool m_visible { true };
    ExternalAPIDispatch* m_external { nullptr };
    bool m_loadingIndicator { false };
    bool m_waitingForFirstPage { false };
    std::unique_ptr<CPictureEx> m_loadingPicture;
    bool m_offersRepair { false };
    // The failure page shows (until the next document of the page's own commits).
    bool m_showingFailurePage { false };
    // When the page was last loaded again by itself after its process ended (steady clock, ms).
    long long m_lastCrashReload { -1 };
    // New windows a handler gave a view for, waiting for the browser to ask for them.
    std::vector<std::shared_ptr<PendingWindow>> m_pendingWindows;
    // Lives as long as the view: handlers and callbacks check it to know the view is still there.
    std::shared_ptr<int> m_alive;
};
