#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ExternalCall.h"
#include "platform/Window.h"

namespace platform {

// A navigation the page or the user is about to make (a link, a form, a script, a server
// redirect), in any frame. Setting `cancel` stops it; the page stays as it is.
struct NavigationRequest {
    std::string url;
    bool redirect { false };
    bool cancel { false };
};

// A page wants a new window: a link or form with a target that names no frame, or a script's
// window.open. `targetFrame` is the target name of a link or form ("_blank", "help"), empty for
// a script. Setting `cancel` refuses the window; otherwise the view asks its owner to host the
// page (onCreateWindow).
struct NewWindowRequest {
    std::string url;
    std::string targetFrame;
    bool cancel { false };
};

// A script dialog of the page. The owner answers it before returning: `confirmed` for a
// confirmation (true: OK; also true to leave a page that asks before unloading), `text` for a
// prompt (nothing: the prompt was cancelled).
struct ScriptDialog {
    enum class Kind { Alert, Confirm, Prompt, BeforeUnload };
    Kind kind { Kind::Alert };
    std::string message;
    std::string defaultText;
    bool confirmed { false };
    std::optional<std::string> text;
};

// Why the view's document is not there: it could not be fetched (refused, unresolvable, no
// answer within WebView::COMMIT_TIMEOUT_MS, an address the view cannot show), its server answered the document itself
// with a status of 500 or above, or the page process that showed it ended.
struct LoadFailure {
    enum class Kind { Network, Server, Crashed };
    Kind kind { Kind::Network };
    std::string url;     // the document's address
    int status { 0 };    // Server: the HTTP status
    std::string detail;  // the engine's own words, for the client's log only
};

// What the view shows: premultiplied ARGB32 pixels (0xAARRGGBB in native byte order, the same as
// a Cairo image surface), row after row.
struct WebSnapshot {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint32_t> pixels;
    std::uint32_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The embedded web browser: a child control of a window at a rectangle of its client area.
// Pages have no context menu and no scroll bars, open pop-ups only through the owner, and see
// the client as window.external (the methods of the table given to Create; each call reaches
// onExternalCall synchronously, and its result is the call's value in the page).
//
// All views share one browser profile (cookies, cache, storage) and one page process: a view's
// first page loads in the process that is already running instead of starting one of its own.
// A page that waits (a window.external call, a script dialog) so holds up the other pages until
// the answer comes. Every callback comes on the user-interface thread from the main loop; a
// callback may destroy the view. After the view is destroyed, none of its callbacks (pending
// script results included) is called.
class WebView {
public:
    // Places a view at `rect` (the window's client coordinates), shown and empty. Nothing when
    // the window has no desktop window.
    // Its pages see `methods` (a table that lives as long as the program) as window.external.
    static std::unique_ptr<WebView> Create(Window& parent, const WindowRect& rect,
                                           std::span<const ExternalMethod> methods = {});
    // A view for a page that `opener`'s page opens in a new window: the only kind of view that
    // onCreateWindow may return. It stays empty until the opener's page loads into it, and its
    // pages see the opener's methods.
    static std::unique_ptr<WebView> CreateRelated(Window& parent, const WindowRect& rect, WebView& opener);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void SetBounds(const WindowRect& rect);
    WindowRect Bounds() const;
    void SetVisible(bool visible);
    bool IsVisible() const;
    // Gives the page the keyboard.
    void Focus();

    // Loads `url`. Its bytes that an address cannot hold as they are (spaces, controls, bytes
    // above ASCII such as GBK text) are percent-encoded first (AddressForLoading); the page's
    // server receives the same bytes.
    void Navigate(const std::string& url);
    static std::string AddressForLoading(const std::string& url);
    // Shows `html` as a document whose address (for its links and its origin) is `baseUrl`.
    void LoadHtml(const std::string& html, const std::string& baseUrl);
    // Shows `html` in place of the document at `url` that failed: the view's address stays `url`
    // (an address that is no http or https one is shown as "about:blank"), and going back skips
    // the page. For onLoadFailed's handler.
    void ShowFailurePage(const std::string& html, const std::string& url);
    void Reload();
    void Stop();
    // The address of the document shown or being loaded; empty before the first.
    std::string Url() const;
    // The document's title; empty when it has none.
    std::string Title() const;
    bool IsLoading() const;

    // Calls the page's global function `function` with text arguments. `done` (optional) gets
    // whether the call was made and the function's result as text (empty for none). It fails
    // when there is no document or no such function, or the function throws.
    using ScriptResult = std::function<void(bool ok, const std::string& result)>;
    void CallScript(const std::string& function, const std::vector<std::string>& arguments, ScriptResult done = {});
    // Runs a script in the page; its value (as text) goes to `done`.
    void RunScript(const std::string& source, ScriptResult done = {});
    // Replaces the inner HTML of the document's body; `done` says whether there was a body.
    void SetBodyHtml(const std::string& html, std::function<void(bool ok)> done = {});
    // A picture of the visible part of the page; nothing when the view cannot draw it (hidden,
    // or not on the screen yet).
    void Snapshot(std::function<void(std::optional<WebSnapshot>)> done);

    // Events.
    std::function<void(NavigationRequest&)> onNavigationRequested;
    // The view's own document starts to load (a navigation of a frame inside it does not count).
    std::function<void(const std::string& url)> onLoadStarted;
    // The new document's address is fixed and its content starts to arrive.
    std::function<void(const std::string& url)> onNavigationCommitted;
    // The document (and what it loads) has arrived, or the load failed or was stopped.
    std::function<void(const std::string& url)> onLoadFinished;
    // The view's document failed (LoadFailure): for Network and Server onLoadFinished follows.
    // The engine's own error page never shows: without this callback the view stays as it is, and
    // with it the handler shows what it likes (ShowFailurePage, Reload). A navigation that was
    // cancelled (Stop, a newer load, onNavigationRequested) is no failure.
    std::function<void(const LoadFailure& failure)> onLoadFailed;
    // A document that has not begun to arrive COMMIT_TIMEOUT_MS after its load started is stopped
    // and fails as a Network failure. Tests shorten the time (0: the default again).
    static constexpr int COMMIT_TIMEOUT_MS = 30000;
    static void SetCommitTimeoutForTesting(int ms);
    std::function<void(const std::string& title)> onTitleChanged;
    // Estimated progress of the current load, 0 to 1; 1 when it is over.
    std::function<void(double progress)> onProgressChanged;
    std::function<void(NewWindowRequest&)> onNewWindowRequested;
    // Hosts a page that was allowed a new window: a view made by CreateRelated with this view
    // as the opener, which then loads the page; null refuses (the page's window.open gets null).
    // Without this callback no new window opens.
    std::function<WebView*(const std::string& url)> onCreateWindow;
    // A view made for a new window has its page's first content: time to show its window.
    std::function<void()> onReadyToShow;
    // The page asked to close its window (window.close() in a window it opened itself).
    std::function<void()> onCloseRequested;
    // Without this callback, alerts are dismissed, confirmations and prompts cancelled, and
    // pages that ask before unloading are left.
    std::function<void(ScriptDialog&)> onScriptDialog;
    // A window.external call; without this callback, every call gives undefined. The calling
    // page waits for the answer, and with it every page of its process, so the handler must not
    // wait for anything of a page (a script's result, a snapshot): such work is asked for here
    // and arrives after the return. Opening windows and views, and loading pages in them, is fine.
    std::function<ScriptValue(const ExternalCall&)> onExternalCall;

    // The shared profile's cached copies of pages' files (the disk cache and the memory cache),
    // one record per site as the browser groups them: a host ("127.0.0.1", "localhost") or the
    // domain its hosts belong to ("example.com" for www.example.com and cdn.example.com).
    // Cookies and the pages' other stored data are no part of them. Both calls answer later,
    // from the main loop; `done` always hears once (an empty list on failure).
    static void ListCachedSites(std::function<void(std::vector<std::string> sites)> done);
    // Removes the cached copies of the sites `select` picks (asked once for each, named as
    // ListCachedSites names them); the rest of the profile stays, cookies included. `done` gets
    // the sites removed.
    static void RemoveCachedSites(std::function<bool(const std::string& site)> select,
                                  std::function<void(std::vector<std::string> removed)> done);

    struct Impl;

private:
    explicit WebView(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
};

}  // namespace platform
