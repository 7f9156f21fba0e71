/*
 * Hosts a browser view inside a native window and turns the engine's signals into calls to the
 * owner's hooks. Impl::Make creates each view related either to the process anchor or to an
 * opener, attaches Impl to the widget and connects every signal with Impl as data; the destructor
 * disconnects them before releasing the widget. Asynchronous work (scripts, snapshots) carries a
 * weak copy of Impl::alive and is dropped unheard once the view is gone, and the view's
 * cancellable stops it. Navigation decisions, new-window requests and load events share state
 * between the handlers: a commit timer, a failure-page flag, a pending server status and a queue
 * of allowed window addresses.
 */
#include "platform/WebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/HexText.h"
#include "platform/gtk/WebProfile.h"
#include "platform/gtk/WebViewImpl.h"
#include "platform/gtk/WindowContainer.h"

namespace platform {

namespace {

// New-window requests that the owner allowed and that wait for the browser to ask for the
// window; a request the browser drops meanwhile must not pile up.
constexpr std::size_t MAX_ALLOWED_WINDOWS = 16;

using web::ContentFor;
using web::EXTERNAL_SCHEME;
using web::ProcessAnchor;
using web::SharedProfile;
using web::Text;

// ---- asynchronous results ----

template <typename Callback>
struct Pending {
    // This expires when the view's destructor resets Impl::alive, so a late result is dropped
    // instead of reaching a destroyed owner.
    std::weak_ptr<int> alive;
    Callback done;
};

// The value of a finished script as text; undefined and null are empty.
bool ScriptText(JSCValue* value, std::string& text) {
    // A null value means the script failed, for example it threw or was cancelled. The call
    // reports failure and leaves the text empty.
    if (!value) return false;
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
        char* converted = jsc_value_to_string(value);
        text = Text(converted);
        g_free(converted);
    }
    // The value is owned here and released on every non-null path.
    g_object_unref(value);
    return true;
}

void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data, bool functionCall) {
    // The Pending is owned from here on, so it is freed whether or not its callback runs.
    std::unique_ptr<Pending<WebView::ScriptResult>> pending(static_cast<Pending<WebView::ScriptResult>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        functionCall ? webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error)
                     : webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    const bool ok = ScriptText(value, text);
    if (error) g_error_free(error);
    // A view destroyed meanwhile hears nothing, and its callback is freed unheard.
    if (pending->alive.expired() || !pending->done) return;
    pending->done(ok, text);
}

GVariant* StringDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : entries) {
        // GVariant strings must be valid UTF-8, so invalid bytes are replaced and the page may see
        // text that differs from the bytes given. The converted copy is handed to the variant,
        // which takes ownership of it.
        gchar* valid = g_utf8_make_valid(value.data(), static_cast<gssize>(value.size()));
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_take_string(valid));
    }
    return g_variant_builder_end(&builder);
}

std::optional<WebSnapshot> SnapshotOf(cairo_surface_t* surface) {
    if (!surface) return std::nullopt;
    std::optional<WebSnapshot> shot;
    cairo_surface_t* image = surface;
    // Any surface other than an ARGB32 image is first copied into one, sized by its clip extents.
    // For example, extents from 0,0 to 800,600 give an 800 by 600 image. The copy is painted with
    // SOURCE, so alpha is copied as it is rather than blended.
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_t* probe = cairo_create(surface);
        cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
        cairo_destroy(probe);
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1));
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, surface, -x1, -y1);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    // A zero-sized or failed surface gives no snapshot (nullopt).
    if (width > 0 && height > 0 && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        shot.emplace();
        shot->width = width;
        shot->height = height;
        // There is one entry per pixel, and rows are packed one after another.
        shot->pixels.resize(static_cast<std::size_t>(width) * height);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < height; ++y)
            std::memcpy(&shot->pixels[static_cast<std::size_t>(y) * width], data + static_cast<std::size_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
    }
    if (image != surface) cairo_surface_destroy(image);
    // Both the copy and the engine's surface are released here, so the caller is left owning
    // nothing.
    cairo_surface_destroy(surface);
    return shot;
}

bool IsExternalScheme(const std::string& url) {
    const std::size_t length = std::strlen(EXTERNAL_SCHEME);
    return url.size() > length && url[length] == ':' && g_ascii_strncasecmp(url.c_str(), EXTERNAL_SCHEME, length) == 0;
}

std::string RequestUrl(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    return request ? Text(webkit_uri_request_get_uri(request)) : std::string();
}

// A response the view cannot show would become a download.
bool IsShowable(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return false;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Only the first ten letters are compared, so "attachment; filename=a.zip" counts as a
    // download, while a missing header or "inline" is shown.
    return !disposition || g_ascii_strncasecmp(disposition, "attachment", 10) != 0;
}

}  // namespace

// ---- creation and teardown ----

std::unique_ptr<WebView> WebView::Impl::Make(Window& parent, const WindowRect& rect,
                                             std::span<const ExternalMethod> methods, WebKitWebView* related) {
    auto* container = static_cast<GtkWidget*>(parent.NativeContainer());
    // Without a live parent and a native container, no view is made and the caller gets null.
    if (!parent.IsAlive() || !container) return nullptr;
    web::Profile& profile = SharedProfile();
    auto* impl = new Impl();
    std::unique_ptr<WebView> webView(new WebView(impl));
    // The signal handlers reach the owner's hooks through this back pointer.
    impl->owner = webView.get();
    impl->container = container;
    impl->rect = rect;
    impl->cancellable = g_cancellable_new();
    impl->opener = related;
    // Only the span is kept, so the table it views must outlive the view. CreateRelated passes the
    // opener's span, which views the same table.
    impl->methods = methods;
    // Related to the opener for a page's new window, to the anchor otherwise: the view shares that
    // view's process, profile, scripts and settings.
    impl->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related ? related : ProcessAnchor(),
                                              "user-content-manager", ContentFor(methods), "settings", profile.settings,
                                              nullptr));
    g_object_ref_sink(impl->view);
    // This lets code that holds only the widget find its Impl. The destructor clears it again.
    g_object_set_data(G_OBJECT(impl->view), Impl::KEY, impl);
    impl->Connect();
    GtkWidget* widget = GTK_WIDGET(impl->view);
    // Sizes below one pixel are raised to one, so a 0 by 0 rect asks for 1 by 1.
    gtk_widget_set_size_request(widget, std::max(1, rect.Width()), std::max(1, rect.Height()));
    PutInWindow(container, widget, rect.left, rect.top);
    gtk_widget_show(widget);
    return webView;
}

std::unique_ptr<WebView> WebView::Create(Window& parent, const WindowRect& rect,
                                         std::span<const ExternalMethod> methods) {
    return Impl::Make(parent, rect, methods, nullptr);
}

std::unique_ptr<WebView> WebView::CreateRelated(Window& parent, const WindowRect& rect, WebView& opener) {
    // An opener that is no longer usable gives no related view.
    if (!opener.m_impl->Usable()) return nullptr;
    return Impl::Make(parent, rect, opener.m_impl->methods, opener.m_impl->view);
}

// Every handler gets this Impl as its data, which is what lets the destructor disconnect all of
// them by matching that data.
void WebView::Impl::Connect() {
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(OnReadyToShow), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
    g_signal_connect(view, "close", G_CALLBACK(OnClose), this);
    g_signal_connect(view, "destroy", G_CALLBACK(OnWidgetDestroyed), this);
}

WebView::~WebView() {
    // The order matters. The timer is stopped and alive is reset first, so no timeout or late
    // result touches Impl. Cancel then stops pending engine work. Handlers are disconnected and
    // KEY is cleared before the widget goes, so its destroy signal cannot reach the Impl being
    // deleted.
    m_impl->DisarmCommitTimer();
    m_impl->alive.reset();
    g_cancellable_cancel(m_impl->cancellable);
    g_object_unref(m_impl->cancellable);
    g_signal_handlers_disconnect_matched(m_impl->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, m_impl);
    g_object_set_data(G_OBJECT(m_impl->view), Impl::KEY, nullptr);
    // A widget that is already destroyed is only released, not destroyed a second time.
    if (!m_impl->destroyed) gtk_widget_destroy(GTK_WIDGET(m_impl->view));
    g_object_unref(m_impl->view);
    delete m_impl;
}

// ---- placement ----

void WebView::SetBounds(const WindowRect& rect) {
    // The rect is stored even when the view is unusable, so Bounds reports what was last asked
    // for.
    m_impl->rect = rect;
    if (!m_impl->Usable()) return;
    GtkWidget* widget = GTK_WIDGET(m_impl->view);
    gtk_widget_set_size_request(widget, std::max(1, rect.Width()), std::max(1, rect.Height()));
    // The view sits in a GtkFixed container, so it is placed by absolute position.
    gtk_fixed_move(GTK_FIXED(m_impl->container), widget, rect.left, rect.top);
}

WindowRect WebView::Bounds() const { return m_impl->rect; }

void WebView::SetVisible(bool visible) {
    if (m_impl->Usable()) gtk_widget_set_visible(GTK_WIDGET(m_impl->view), visible);
}

bool WebView::IsVisible() const { return m_impl->Usable() && gtk_widget_get_visible(GTK_WIDGET(m_impl->view)); }

void WebView::Focus() {
    if (m_impl->Usable()) gtk_widget_grab_focus(GTK_WIDGET(m_impl->view));
}

// ---- loading ----

std::string WebView::AddressForLoading(const std::string& url) {
    // Bytes an address cannot carry as they are (spaces, controls, anything above ASCII, such as
    // an account's GBK bytes) travel percent-encoded: the server decodes them back to the same
    // bytes. Everything else, escapes already in the address included, stays as given.
    return PercentEncode(url, [](unsigned char c) { return c <= 0x20 || c >= 0x7F; });
}

void WebView::Navigate(const std::string& url) {
    // Every navigation goes through AddressForLoading first.
    if (m_impl->Usable()) webkit_web_view_load_uri(m_impl->view, AddressForLoading(url).c_str());
}

void WebView::LoadHtml(const std::string& html, const std::string& baseUrl) {
    if (m_impl->Usable()) webkit_web_view_load_html(m_impl->view, html.c_str(), baseUrl.c_str());
}

void WebView::ShowFailurePage(const std::string& html, const std::string& url) {
    if (!m_impl->Usable()) return;
    // Only http and https addresses are kept as the failure page's address. Anything else, such as
    // a file: URL, shows the page under about:blank.
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const std::string address = web ? url : "about:blank";
    // The flag is set before loading, so OnLoadChanged and OnLoadFailed treat this load as the
    // failure page: no commit timer, no owner events and no second failure report.
    m_impl->failurePageLoading = true;
    webkit_web_view_load_alternate_html(m_impl->view, html.c_str(), address.c_str(), address.c_str());
}

void WebView::Reload() {
    if (m_impl->Usable()) webkit_web_view_reload(m_impl->view);
}

void WebView::Stop() {
    if (m_impl->Usable()) webkit_web_view_stop_loading(m_impl->view);
}

std::string WebView::Url() const { return m_impl->Usable() ? Text(webkit_web_view_get_uri(m_impl->view)) : ""; }

std::string WebView::Title() const { return m_impl->Usable() ? Text(webkit_web_view_get_title(m_impl->view)) : ""; }

bool WebView::IsLoading() const { return m_impl->Usable() && webkit_web_view_is_loading(m_impl->view); }

// ---- scripts ----

void WebView::CallScript(const std::string& function, const std::vector<std::string>& arguments, ScriptResult done) {
    // A view that cannot be used still answers at once, with failure.
    if (!m_impl->Usable()) {
        if (done) done(false, "");
        return;
    }
    // The page's function by name, called with the texts; a missing name throws, so the call
    // reports failure.
    std::vector<std::pair<std::string, std::string>> values { { "name", function } };
    std::string list;
    // The name and arguments travel as named script arguments, never spliced into the source, so
    // their text cannot change the script. For example, two arguments become a0 and a1, and the
    // page runs target(a0, a1).
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string name = "a" + std::to_string(i);
        values.emplace_back(name, arguments[i]);
        list += (i ? ", " : "") + name;
    }
    const std::string body =
        "var target = window[name];\n"
        "if (typeof target !== 'function') throw new TypeError('no such function');\n"
        "return Reflect.apply(target, window, [" +
        list + "]);";
    // OnScriptFinished frees this Pending, including when the view is destroyed before the script
    // ends.
    auto* pending = new Pending<ScriptResult> { m_impl->alive, std::move(done) };
    webkit_web_view_call_async_javascript_function(
        m_impl->view, body.c_str(), static_cast<gssize>(body.size()), StringDictionary(values), nullptr, nullptr,
        m_impl->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) { OnScriptFinished(source, result, data, true); },
        pending);
}

void WebView::RunScript(const std::string& source, ScriptResult done) {
    if (!m_impl->Usable()) {
        if (done) done(false, "");
        return;
    }
    auto* pending = new Pending<ScriptResult> { m_impl->alive, std::move(done) };
    webkit_web_view_evaluate_javascript(
        m_impl->view, source.c_str(), static_cast<gssize>(source.size()), nullptr, nullptr, m_impl->cancellable,
        [](GObject* object, GAsyncResult* result, gpointer data) { OnScriptFinished(object, result, data, false); },
        pending);
}

void WebView::SetBodyHtml(const std::string& html, std::function<void(bool)> done) {
    if (!m_impl->Usable()) {
        if (done) done(false);
        return;
    }
    // The script returns false when the page has no body yet, and done then gets false.
    static const char* BODY =
        "if (!document.body) return false;\n"
        "document.body.innerHTML = html;\n"
        "return true;";
    auto* pending = new Pending<ScriptResult> { m_impl->alive, [done = std::move(done)](bool ok, const std::string& r) {
                                                   // Only the exact text "true" counts as success, so a
                                                   // failed call or a missing body both give false.
                                                   if (done) done(ok && r == "true");
                                               } };
    webkit_web_view_call_async_javascript_function(
        m_impl->view, BODY, -1, StringDictionary({ { "html", html } }), nullptr, nullptr, m_impl->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) { OnScriptFinished(source, result, data, true); },
        pending);
}

void WebView::Snapshot(std::function<void(std::optional<WebSnapshot>)> done) {
    if (!m_impl->Usable()) {
        if (done) done(std::nullopt);
        return;
    }
    using Callback = std::function<void(std::optional<WebSnapshot>)>;
    auto* pending = new Pending<Callback> { m_impl->alive, std::move(done) };
    // Only the part of the page that is now visible is captured.
    webkit_web_view_get_snapshot(
        m_impl->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, m_impl->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending<Callback>> pending(static_cast<Pending<Callback>*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error) g_error_free(error);
            std::optional<WebSnapshot> shot = SnapshotOf(surface);
            if (!pending->alive.expired() && pending->done) pending->done(std::move(shot));
        },
        pending);
}

// ---- browser events ----

gboolean WebView::Impl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       Impl* self) {
    // The response decision runs on every response, so serverError is recomputed, and cleared, for
    // each one.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // A server that fails on the document itself gets the failure page, not its error text.
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
        const unsigned status = answer ? webkit_uri_response_get_status_code(answer) : 0;
        const bool document = webkit_response_policy_decision_is_main_frame_main_resource(response);
        // Only a status of 500 or more on the main document counts. A 503 sets serverError to 503
        // and the response is ignored; when the load then fails, OnLoadFailed reports a Server
        // failure with status 503. A 404, or a failing image, is shown as usual.
        self->serverError = document && status >= 500 ? static_cast<int>(status) : 0;
        if (!self->serverError && IsShowable(response)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE tells the engine that the decision was made here.
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string url = RequestUrl(action);
    // The calls' scheme is no page: nothing navigates there.
    if (IsExternalScheme(url)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The decision is held across the owner's hooks, which may destroy this view. For the same
    // reason, alive and owner are copied before the hooks run.
    g_object_ref(decision);
    std::weak_ptr<int> alive = self->alive;
    WebView* owner = self->owner;
    bool cancel = false;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        NewWindowRequest request { url, Text(webkit_navigation_action_get_frame_name(action)), false };
        if (owner->onNewWindowRequested) owner->onNewWindowRequested(request);
        // The window is refused when the owner cancelled it, destroyed this view in its hook, or
        // cannot make windows.
        cancel = request.cancel || alive.expired() || !owner->onCreateWindow;
        if (!cancel) {
            // The browser asks for the window next (OnCreate); the owner has already said yes.
            self->allowedWindows.push_back(url);
            // Beyond 16 waiting addresses the oldest is dropped, so a 17th pushes out the first.
            if (self->allowedWindows.size() > MAX_ALLOWED_WINDOWS) self->allowedWindows.pop_front();
        }
    } else {
        NavigationRequest request { url, webkit_navigation_action_is_redirect(action) != FALSE, false };
        if (owner->onNavigationRequested) owner->onNavigationRequested(request);
        cancel = request.cancel;
    }
    if (cancel) {
        webkit_policy_decision_ignore(decision);
    } else {
        webkit_policy_decision_use(decision);
    }
    g_object_unref(decision);
    return TRUE;
}

GtkWidget* WebView::Impl::OnCreate(WebKitWebView*, WebKitNavigationAction* action, Impl* self) {
    const std::string url = RequestUrl(action);
    std::weak_ptr<int> alive = self->alive;
    WebView* owner = self->owner;
    // Each allowed address is used once. An address that was allowed twice is found twice.
    auto allowed = std::find(self->allowedWindows.begin(), self->allowedWindows.end(), url);
    if (allowed != self->allowedWindows.end()) {
        self->allowedWindows.erase(allowed);
    } else {
        // A script's window.open comes here without a policy decision first.
        NewWindowRequest request { url, Text(webkit_navigation_action_get_frame_name(action)), false };
        if (owner->onNewWindowRequested) owner->onNewWindowRequested(request);
        if (request.cancel || alive.expired()) return nullptr;
    }
    if (!owner->onCreateWindow) return nullptr;
    // The opener is read before the hook, which may destroy self.
    WebKitWebView* opener = self->view;
    WebView* created = owner->onCreateWindow(url);
    // The owner must return a view made by CreateRelated from this one, whose opener is this
    // widget. Any other view is refused with null.
    if (!created || !created->m_impl->Usable() || created->m_impl->opener != opener) return nullptr;
    return GTK_WIDGET(created->m_impl->view);
}

namespace {
// The timeout is shared by all views and starts at COMMIT_TIMEOUT_MS.
std::atomic<int> g_commitTimeoutMs { WebView::COMMIT_TIMEOUT_MS };
}  // namespace

// Zero or a negative value restores the default.
void WebView::SetCommitTimeoutForTesting(int ms) { g_commitTimeoutMs.store(ms > 0 ? ms : COMMIT_TIMEOUT_MS); }

void WebView::Impl::ArmCommitTimer() {
    // Each load start restarts the timer, and a new timer clears the last timeout mark.
    DisarmCommitTimer();
    timedOut = false;
    commitTimer = g_timeout_add(
        static_cast<guint>(g_commitTimeoutMs.load()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            // The id is cleared first, so a later DisarmCommitTimer does not remove a source that
            // is already ending.
            self->commitTimer = 0;
            self->timedOut = true;
            // Stopping the load makes it fail, and timedOut marks that failure as a timeout.
            webkit_web_view_stop_loading(self->view);
            return G_SOURCE_REMOVE;
        },
        this);
}

void WebView::Impl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Impl* self) {
    const std::string url = Text(webkit_web_view_get_uri(view));
    // A commit or finish means the server answered, so the timer stops.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) self->DisarmCommitTimer();
    if (event == WEBKIT_LOAD_STARTED && !self->failurePageLoading) self->ArmCommitTimer();
    // After a failure was recorded, the next finish goes to the owner as onLoadFinished, and
    // nothing else is done for that event.
    if (event == WEBKIT_LOAD_FINISHED && self->failedFinishPending) {
        self->failedFinishPending = false;
        if (self->owner->onLoadFinished) self->owner->onLoadFinished(url);
        return;
    }
    // Events of the failure page reach no owner hook, and its finish ends the failure-page mode.
    if (self->failurePageLoading) {
        if (event == WEBKIT_LOAD_FINISHED) self->failurePageLoading = false;
        return;
    }
    if (event == WEBKIT_LOAD_STARTED && self->owner->onLoadStarted) self->owner->onLoadStarted(url);
    if (event == WEBKIT_LOAD_COMMITTED && self->owner->onNavigationCommitted) self->owner->onNavigationCommitted(url);
    if (event == WEBKIT_LOAD_FINISHED && self->owner->onLoadFinished) self->owner->onLoadFinished(url);
}

gboolean WebView::Impl::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, Impl* self) {
    LoadFailure failure;
    failure.url = Text(uri);
    failure.detail = error && error->message ? error->message : "";
    // Every failed load still ends (load-changed follows), and its owner hears of that end.
    self->failedFinishPending = true;
    self->DisarmCommitTimer();
    // Each exchange reads and clears its flag, so each cause is reported once.
    const int status = std::exchange(self->serverError, 0);
    if (status) {
        failure.kind = LoadFailure::Kind::Server;
        failure.status = status;
    } else if (std::exchange(self->timedOut, false)) {
        failure.detail = "no answer within " + std::to_string(g_commitTimeoutMs.load() / 1000) + " s";
    } else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
               g_error_matches(error, WEBKIT_POLICY_ERROR,
                               WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        // Stopped, replaced by a newer load, refused by the owner, or a download: no failure.
        return TRUE;
    }
    // The failure page itself failing (a page process that ends meanwhile) is not reported again.
    if (std::exchange(self->failurePageLoading, false)) {
        // Its finish is not reported either.
        self->failedFinishPending = false;
        return TRUE;
    }
    // Without a hook the failure is dropped, but failedFinishPending stays set, so the owner still
    // hears of the load's end.
    if (!self->owner->onLoadFailed) return TRUE;
    self->owner->onLoadFailed(failure);
    return TRUE;
}

void WebView::Impl::OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Impl* self) {
    LoadFailure failure;
    failure.kind = LoadFailure::Kind::Crashed;
    failure.url = Text(webkit_web_view_get_uri(view));
    // Any reason other than these two reads as a crash.
    failure.detail = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page process ran out of memory"
                     : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "the page process was ended"
                                                                        : "the page process crashed";
    // A page process that ends is reported through onLoadFailed, as the kind Crashed.
    if (self->owner->onLoadFailed) self->owner->onLoadFailed(failure);
}

void WebView::Impl::OnTitle(WebKitWebView* view, GParamSpec*, Impl* self) {
    if (self->owner->onTitleChanged) self->owner->onTitleChanged(Text(webkit_web_view_get_title(view)));
}

void WebView::Impl::OnProgress(WebKitWebView* view, GParamSpec*, Impl* self) {
    if (self->owner->onProgressChanged)
        self->owner->onProgressChanged(webkit_web_view_get_estimated_load_progress(view));
}

gboolean WebView::Impl::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, Impl* self) {
    ScriptDialog question;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT: question.kind = ScriptDialog::Kind::Alert; break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: question.kind = ScriptDialog::Kind::Confirm; break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            question.kind = ScriptDialog::Kind::Prompt;
            question.defaultText = Text(webkit_script_dialog_prompt_get_default_text(dialog));
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            question.kind = ScriptDialog::Kind::BeforeUnload;
            // Unless the owner says otherwise, a page cannot keep the user from leaving it.
            question.confirmed = true;
            break;
    }
    question.message = Text(webkit_script_dialog_get_message(dialog));
    // The owner answers by changing confirmed or text on the question before it returns.
    if (self->owner->onScriptDialog) self->owner->onScriptDialog(question);
    // The answer goes to the dialog, which outlives this call; the view may not.
    switch (question.kind) {
        case ScriptDialog::Kind::Confirm:
        case ScriptDialog::Kind::BeforeUnload:
            webkit_script_dialog_confirm_set_confirmed(dialog, question.confirmed);
            break;
        case ScriptDialog::Kind::Prompt:
            // Without text from the owner, no text is set on the dialog.
            if (question.text) webkit_script_dialog_prompt_set_text(dialog, question.text->c_str());
            break;
        case ScriptDialog::Kind::Alert: break;
    }
    // TRUE means the engine shows no dialog of its own.
    return TRUE;
}

void WebView::Impl::OnReadyToShow(WebKitWebView*, Impl* self) {
    if (self->owner->onReadyToShow) self->owner->onReadyToShow();
}

void WebView::Impl::OnClose(WebKitWebView*, Impl* self) {
    if (self->owner->onCloseRequested) self->owner->onCloseRequested();
}

}  // namespace platform
