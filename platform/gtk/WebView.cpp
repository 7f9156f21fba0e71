#include "platform/WebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/gtk/WindowContainer.h"

namespace platform {

namespace {

// The scheme of window.external's calls. Pages never navigate to it; their calls go there as
// synchronous requests that the user-interface thread answers.
constexpr const char* EXTERNAL_SCHEME = "tlvexternal";
constexpr const char* IMPL_KEY = "tlv-web-view";
// New-window requests that the owner allowed and that wait for the browser to ask for the
// window; a request the browser drops meanwhile must not pile up.
constexpr std::size_t MAX_ALLOWED_WINDOWS = 16;

// Pages have no scroll bars: the document still scrolls with the wheel and the keyboard.
constexpr const char* NO_SCROLL_BARS_CSS =
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }";

// window.external, made before any script of the document runs (so it captures the browser's
// own request object and helpers before a page can replace them). Each method turns every
// argument into a text, sends the call synchronously to the client and turns the reply back into
// a value. The method list is filled in from the table.
constexpr const char* EXTERNAL_SHIM_HEAD = R"JS((function () {
    'use strict';
    var Request = window.XMLHttpRequest;
    if (!Request) return;
    var proto = Request.prototype;
    var open = proto.open, send = proto.send, setHeader = proto.setRequestHeader;
    var statusOf = Object.getOwnPropertyDescriptor(proto, 'status').get;
    var replyOf = Object.getOwnPropertyDescriptor(proto, 'responseText').get;
    var urlOf = Object.getOwnPropertyDescriptor(Document.prototype, 'URL').get;
    var baseOf = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;
    var apply = Reflect.apply, toText = String, toNumber = Number, encode = encodeURIComponent;
    var slice = String.prototype.slice, replace = String.prototype.replace;
    var wellFormed = String.prototype.toWellFormed;
    var loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
    var doc = document;

    function text(value) {
        var kind = typeof value;
        if (kind === 'string') return value;
        if (value === undefined || value === null || kind === 'symbol' || kind === 'function') return '';
        try { return toText(value); } catch (e) { return ''; }
    }
    function field(name, value) {
        value = wellFormed ? apply(wellFormed, value, []) : apply(replace, value, [loneSurrogate, '\uFFFD']);
        return name + '=' + encode(value);
    }
    function pageUrl() {
        var url = text(apply(urlOf, doc, []));
        // A document made by its parent (about:blank, about:srcdoc) speaks for its parent's address.
        if (apply(slice, url, [0, 6]) === 'about:') url = text(apply(baseOf, doc, []));
        return url;
    }
    function call(method, count, args) {
        var body = field('m', method) + '&' + field('u', pageUrl());
        for (var i = 0; i < count; i++) body += '&' + field('a', text(args[i]));
        var request = new Request();
        try {
            apply(open, request, ['POST', ')JS";

constexpr const char* EXTERNAL_SHIM_TAIL = R"JS(', false]);
            apply(setHeader, request, ['Content-Type', 'text/plain;charset=UTF-8']);
            apply(send, request, [body]);
        } catch (e) {
            return undefined;
        }
        if (apply(statusOf, request, []) !== 200) return undefined;
        var reply = text(apply(replyOf, request, []));
        var kind = apply(slice, reply, [0, 1]), rest = apply(slice, reply, [1]);
        if (kind === 's') return rest;
        if (kind === 'i') return toNumber(rest);
        if (kind === 'b') return rest === '1';
        return undefined;
    }
    function method(name, count) {
        return function () { return call(name, count, arguments); };
    }
    var external = {};
    for (var i = 0; i < methods.length; i++) external[methods[i][0]] = method(methods[i][0], methods[i][1]);
    Object.freeze(external);
    try {
        Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
    } catch (e) {
        window.external = external;
    }
})();
)JS";

std::string ExternalShim() {
    std::string methods = "var methods = [";
    for (const ExternalMethod& method : ExternalMethods()) {
        if (methods.back() != '[') methods += ", ";
        methods += "['" + std::string(method.name) + "', " + std::to_string(method.arguments) + "]";
    }
    methods += "];\n";
    std::string shim = EXTERNAL_SHIM_HEAD;
    shim += EXTERNAL_SCHEME;
    shim += "://call";
    shim += EXTERNAL_SHIM_TAIL;
    // The table goes in front of the function body's first statement.
    const std::size_t body = shim.find("'use strict';\n") + std::strlen("'use strict';\n");
    shim.insert(body, "    " + methods);
    return shim;
}

// One browser profile for the whole program: cookies, cache and storage are shared by every
// view, as a page that logs in in one window is logged in in all of them.
struct Profile {
    WebKitWebContext* context { nullptr };
    WebKitUserContentManager* content { nullptr };
    WebKitSettings* settings { nullptr };
};

void OnExternalRequest(WebKitURISchemeRequest* request, gpointer);

Profile& SharedProfile() {
    static Profile profile = [] {
        Profile made;
        made.context = webkit_web_context_get_default();
        webkit_web_context_register_uri_scheme(made.context, EXTERNAL_SCHEME, OnExternalRequest, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(made.context);
        // Calls come from pages of any origin, through the cross-origin rules (the reply allows
        // the caller's origin), and from secure pages too.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, EXTERNAL_SCHEME);
        webkit_security_manager_register_uri_scheme_as_secure(security, EXTERNAL_SCHEME);
        // Pages write no files: a download (a link with a download attribute, a response the
        // view cannot show) ends as it starts.
        g_signal_connect(made.context, "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                             webkit_download_cancel(download);
                         }),
                         nullptr);

        made.content = webkit_user_content_manager_new();
        const std::string shim = ExternalShim();
        WebKitUserScript* script =
            webkit_user_script_new(shim.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(made.content, script);
        webkit_user_script_unref(script);
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            NO_SCROLL_BARS_CSS, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(made.content, sheet);
        webkit_user_style_sheet_unref(sheet);

        made.settings = webkit_settings_new();
        // Pages open their windows freely: the owner decides about each (onNewWindowRequested).
        webkit_settings_set_javascript_can_open_windows_automatically(made.settings, TRUE);
        webkit_settings_set_enable_developer_extras(made.settings, FALSE);
        return made;
    }();
    return profile;
}

std::string Text(const char* text) { return text ? text : ""; }

// A view that shows nothing and lasts as long as the program. Every view made by Create is made
// related to it, so all of them share one page process: a process of its own would cost each
// view about a hundred megabytes, and its start would hold up the view's first page by 150 to
// 250 ms. It opens no windows: a view related to a page that is just opening a window would take
// the place the browser keeps for that window's view.
WebKitWebView* ProcessAnchor() {
    static WebKitWebView* const anchor = [] {
        Profile& profile = SharedProfile();
        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", profile.context, "user-content-manager",
                                         profile.content, "settings", profile.settings, nullptr));
        g_object_ref_sink(view);
        return view;
    }();
    return anchor;
}

}  // namespace

struct WebView::Impl {
    WebView* owner { nullptr };
    WebKitWebView* view { nullptr };
    GtkWidget* container { nullptr };
    // The widget is gone with its window: every operation does nothing from then on.
    bool destroyed { false };
    WindowRect rect;
    // Pending asynchronous work: cancelled with the view, and its callbacks dropped.
    GCancellable* cancellable { nullptr };
    std::shared_ptr<int> alive { std::make_shared<int>(0) };
    // The view whose page opened this one (CreateRelated), or null.
    WebKitWebView* opener { nullptr };
    std::deque<std::string> allowedWindows;
    // The document's server answered with this status of 500 or above (set when its response is
    // refused, read when the load then fails).
    int serverError { 0 };
    // A failed load's end is still to come (it follows load-failed), and a failure page is loading:
    // the owner hears of the first and not of the second, which is no document of its own.
    bool failedFinishPending { false };
    bool failurePageLoading { false };
    // A document that has not begun to arrive when this timer fires is stopped and reported as a
    // failure: a server that takes the connection and never answers would otherwise keep the
    // view loading for ever.
    guint commitTimer { 0 };
    bool timedOut { false };

    void ArmCommitTimer();
    void DisarmCommitTimer() {
        if (commitTimer) g_source_remove(commitTimer);
        commitTimer = 0;
    }

    bool Usable() const { return !destroyed; }

    static Impl* Of(WebKitWebView* view) { return static_cast<Impl*>(g_object_get_data(G_OBJECT(view), IMPL_KEY)); }
    static std::unique_ptr<WebView> Make(Window& parent, const WindowRect& rect, WebKitWebView* related);
    void Connect();

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   Impl* self);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, Impl* self);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Impl* self);
    static void OnTitle(WebKitWebView* view, GParamSpec*, Impl* self);
    static void OnProgress(WebKitWebView* view, GParamSpec*, Impl* self);
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, Impl* self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, Impl*) {
        return TRUE;  // pages have no context menu
    }
    static void OnReadyToShow(WebKitWebView*, Impl* self);
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, Impl* self);
    static void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Impl* self);
    static void OnClose(WebKitWebView*, Impl* self);
    static void OnWidgetDestroyed(GtkWidget*, Impl* self) { self->destroyed = true; }
};

namespace {

// ---- window.external requests ----

// Reads at most MAX_EXTERNAL_CALL_BYTES + 1 bytes of the request's body; false when there is
// more (the call is too large to take).
bool ReadBody(WebKitURISchemeRequest* request, std::string& body) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return true;
    char buffer[16384];
    bool fits = true;
    for (;;) {
        gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (got <= 0) break;
        body.append(buffer, static_cast<std::size_t>(got));
        if (body.size() > MAX_EXTERNAL_CALL_BYTES) {
            fits = false;
            break;
        }
    }
    g_object_unref(stream);
    return fits;
}

void Reply(WebKitURISchemeRequest* request, const std::string& text, const char* origin) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Every page may read its own answers; which pages a method serves is the client's rule.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin && *origin ? origin : "*");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Runs on the user-interface thread while the calling page's process waits, blocked. The answer
// is given before this returns and needs nothing of that process, so the two never wait for
// each other.
void OnExternalRequest(WebKitURISchemeRequest* request, gpointer) {
    g_object_ref(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const std::string origin = Text(headers ? soup_message_headers_get_one(headers, "Origin") : nullptr);
    if (!method || std::strcmp(method, "POST") != 0) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "not a call");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_object_unref(request);
        return;
    }
    std::string body;
    ScriptValue result;
    if (ReadBody(request, body)) {
        if (std::optional<ExternalCall> call = DecodeExternalCall(body, origin)) {
            WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
            WebView::Impl* impl = view ? WebView::Impl::Of(view) : nullptr;
            if (impl && impl->owner->onExternalCall) {
                // A copy: the handler may destroy the view.
                auto handler = impl->owner->onExternalCall;
                result = handler(*call);
            }
        }
    }
    Reply(request, EncodeScriptValue(result), origin.c_str());
    g_object_unref(request);
}

// ---- asynchronous results ----

template <typename Callback>
struct Pending {
    std::weak_ptr<int> alive;
    Callback done;
};

// The value of a finished script as text; undefined and null are empty.
bool ScriptText(JSCValue* value, std::string& text) {
    if (!value) return false;
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
        char* converted = jsc_value_to_string(value);
        text = Text(converted);
        g_free(converted);
    }
    g_object_unref(value);
    return true;
}

void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data, bool functionCall) {
    std::unique_ptr<Pending<WebView::ScriptResult>> pending(static_cast<Pending<WebView::ScriptResult>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        functionCall ? webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error)
                     : webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    const bool ok = ScriptText(value, text);
    if (error) g_error_free(error);
    if (pending->alive.expired() || !pending->done) return;
    pending->done(ok, text);
}

GVariant* StringDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : entries) {
        gchar* valid = g_utf8_make_valid(value.data(), static_cast<gssize>(value.size()));
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_take_string(valid));
    }
    return g_variant_builder_end(&builder);
}

std::optional<WebSnapshot> SnapshotOf(cairo_surface_t* surface) {
    if (!surface) return std::nullopt;
    std::optional<WebSnapshot> shot;
    cairo_surface_t* image = surface;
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
    if (width > 0 && height > 0 && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        shot.emplace();
        shot->width = width;
        shot->height = height;
        shot->pixels.resize(static_cast<std::size_t>(width) * height);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < height; ++y)
            std::memcpy(&shot->pixels[static_cast<std::size_t>(y) * width], data + static_cast<std::size_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
    }
    if (image != surface) cairo_surface_destroy(image);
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
    return !disposition || g_ascii_strncasecmp(disposition, "attachment", 10) != 0;
}

}  // namespace

// ---- creation and teardown ----

std::unique_ptr<WebView> WebView::Impl::Make(Window& parent, const WindowRect& rect, WebKitWebView* related) {
    auto* container = static_cast<GtkWidget*>(parent.NativeContainer());
    if (!parent.IsAlive() || !container) return nullptr;
    Profile& profile = SharedProfile();
    auto* impl = new Impl();
    std::unique_ptr<WebView> webView(new WebView(impl));
    impl->owner = webView.get();
    impl->container = container;
    impl->rect = rect;
    impl->cancellable = g_cancellable_new();
    impl->opener = related;
    // Related to the opener for a page's new window, to the anchor otherwise: the view shares that
    // view's process, profile, scripts and settings.
    impl->view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related ? related : ProcessAnchor(),
                                     "user-content-manager", profile.content, "settings", profile.settings, nullptr));
    g_object_ref_sink(impl->view);
    g_object_set_data(G_OBJECT(impl->view), IMPL_KEY, impl);
    impl->Connect();
    GtkWidget* widget = GTK_WIDGET(impl->view);
    gtk_widget_set_size_request(widget, std::max(1, rect.Width()), std::max(1, rect.Height()));
    PutInWindow(container, widget, rect.left, rect.top);
    gtk_widget_show(widget);
    return webView;
}

std::unique_ptr<WebView> WebView::Create(Window& parent, const WindowRect& rect) {
    return Impl::Make(parent, rect, nullptr);
}

std::unique_ptr<WebView> WebView::CreateRelated(Window& parent, const WindowRect& rect, WebView& opener) {
    if (!opener.m_impl->Usable()) return nullptr;
    return Impl::Make(parent, rect, opener.m_impl->view);
}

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
    m_impl->DisarmCommitTimer();
    m_impl->alive.reset();
    g_cancellable_cancel(m_impl->cancellable);
    g_object_unref(m_impl->cancellable);
    g_signal_handlers_disconnect_matched(m_impl->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, m_impl);
    g_object_set_data(G_OBJECT(m_impl->view), IMPL_KEY, nullptr);
    if (!m_impl->destroyed) gtk_widget_destroy(GTK_WIDGET(m_impl->view));
    g_object_unref(m_impl->view);
    delete m_impl;
}

// ---- placement ----

void WebView::SetBounds(const WindowRect& rect) {
    m_impl->rect = rect;
    if (!m_impl->Usable()) return;
    GtkWidget* widget = GTK_WIDGET(m_impl->view);
    gtk_widget_set_size_request(widget, std::max(1, rect.Width()), std::max(1, rect.Height()));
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
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0xF];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

void WebView::Navigate(const std::string& url) {
    if (m_impl->Usable()) webkit_web_view_load_uri(m_impl->view, AddressForLoading(url).c_str());
}

void WebView::LoadHtml(const std::string& html, const std::string& baseUrl) {
    if (m_impl->Usable()) webkit_web_view_load_html(m_impl->view, html.c_str(), baseUrl.c_str());
}

void WebView::ShowFailurePage(const std::string& html, const std::string& url) {
    if (!m_impl->Usable()) return;
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const std::string address = web ? url : "about:blank";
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
    if (!m_impl->Usable()) {
        if (done) done(false, "");
        return;
    }
    // The page's function by name, called with the texts; a missing name throws, so the call
    // reports failure.
    std::vector<std::pair<std::string, std::string>> values { { "name", function } };
    std::string list;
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
    static const char* BODY =
        "if (!document.body) return false;\n"
        "document.body.innerHTML = html;\n"
        "return true;";
    auto* pending = new Pending<ScriptResult> { m_impl->alive, [done = std::move(done)](bool ok, const std::string& r) {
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // A server that fails on the document itself gets the failure page, not its error text.
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
        const unsigned status = answer ? webkit_uri_response_get_status_code(answer) : 0;
        const bool document = webkit_response_policy_decision_is_main_frame_main_resource(response);
        self->serverError = document && status >= 500 ? static_cast<int>(status) : 0;
        if (!self->serverError && IsShowable(response)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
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
    g_object_ref(decision);
    std::weak_ptr<int> alive = self->alive;
    WebView* owner = self->owner;
    bool cancel = false;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        NewWindowRequest request { url, Text(webkit_navigation_action_get_frame_name(action)), false };
        if (owner->onNewWindowRequested) owner->onNewWindowRequested(request);
        cancel = request.cancel || alive.expired() || !owner->onCreateWindow;
        if (!cancel) {
            // The browser asks for the window next (OnCreate); the owner has already said yes.
            self->allowedWindows.push_back(url);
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
    WebKitWebView* opener = self->view;
    WebView* created = owner->onCreateWindow(url);
    if (!created || !created->m_impl->Usable() || created->m_impl->opener != opener) return nullptr;
    return GTK_WIDGET(created->m_impl->view);
}

namespace {
std::atomic<int> g_commitTimeoutMs { WebView::COMMIT_TIMEOUT_MS };
}  // namespace

void WebView::SetCommitTimeoutForTesting(int ms) { g_commitTimeoutMs.store(ms > 0 ? ms : COMMIT_TIMEOUT_MS); }

void WebView::Impl::ArmCommitTimer() {
    DisarmCommitTimer();
    timedOut = false;
    commitTimer = g_timeout_add(
        static_cast<guint>(g_commitTimeoutMs.load()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            self->commitTimer = 0;
            self->timedOut = true;
            webkit_web_view_stop_loading(self->view);
            return G_SOURCE_REMOVE;
        },
        this);
}

void WebView::Impl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Impl* self) {
    const std::string url = Text(webkit_web_view_get_uri(view));
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) self->DisarmCommitTimer();
    if (event == WEBKIT_LOAD_STARTED && !self->failurePageLoading) self->ArmCommitTimer();
    if (event == WEBKIT_LOAD_FINISHED && self->failedFinishPending) {
        self->failedFinishPending = false;
        if (self->owner->onLoadFinished) self->owner->onLoadFinished(url);
        return;
    }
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
        self->failedFinishPending = false;
        return TRUE;
    }
    if (!self->owner->onLoadFailed) return TRUE;
    self->owner->onLoadFailed(failure);
    return TRUE;
}

void WebView::Impl::OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Impl* self) {
    LoadFailure failure;
    failure.kind = LoadFailure::Kind::Crashed;
    failure.url = Text(webkit_web_view_get_uri(view));
    failure.detail = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page process ran out of memory"
                     : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "the page process was ended"
                                                                        : "the page process crashed";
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
    if (self->owner->onScriptDialog) self->owner->onScriptDialog(question);
    // The answer goes to the dialog, which outlives this call; the view may not.
    switch (question.kind) {
        case ScriptDialog::Kind::Confirm:
        case ScriptDialog::Kind::BeforeUnload:
            webkit_script_dialog_confirm_set_confirmed(dialog, question.confirmed);
            break;
        case ScriptDialog::Kind::Prompt:
            if (question.text) webkit_script_dialog_prompt_set_text(dialog, question.text->c_str());
            break;
        case ScriptDialog::Kind::Alert: break;
    }
    return TRUE;
}

void WebView::Impl::OnReadyToShow(WebKitWebView*, Impl* self) {
    if (self->owner->onReadyToShow) self->owner->onReadyToShow();
}

void WebView::Impl::OnClose(WebKitWebView*, Impl* self) {
    if (self->owner->onCloseRequested) self->owner->onCloseRequested();
}

// ---- the profile's cached files ----

namespace {

// What a cache clearing reads and removes: the cached copies of files, nothing a page stored.
constexpr WebKitWebsiteDataTypes CACHE_TYPES =
    static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE);

using SiteList = std::function<void(std::vector<std::string>)>;
using SiteFilter = std::function<bool(const std::string&)>;

WebKitWebsiteDataManager* DataManager() { return webkit_web_context_get_website_data_manager(SharedProfile().context); }

struct CacheRemoval {
    SiteFilter select;
    SiteList done;
    std::vector<std::string> removed;
};

// Fetches the cache records and hands them to `next` (a list of WebKitWebsiteData, owned by the
// callee; null on failure).
void FetchCacheRecords(std::function<void(GList*)> next) {
    auto* pending = new std::function<void(GList*)>(std::move(next));
    webkit_website_data_manager_fetch(
        DataManager(), CACHE_TYPES, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(GList*)>> next(static_cast<std::function<void(GList*)>*>(data));
            GError* error = nullptr;
            GList* records =
                webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
            if (error) g_error_free(error);
            (*next)(records);
        },
        pending);
}

void FreeRecords(GList* records) {
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

void WebView::ListCachedSites(SiteList done) {
    FetchCacheRecords([done = std::move(done)](GList* records) {
        std::vector<std::string> sites;
        for (GList* at = records; at; at = at->next)
            sites.push_back(Text(webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(at->data))));
        FreeRecords(records);
        if (done) done(std::move(sites));
    });
}

void WebView::RemoveCachedSites(SiteFilter select, SiteList done) {
    auto removal = std::make_shared<CacheRemoval>(CacheRemoval { std::move(select), std::move(done), {} });
    FetchCacheRecords([removal](GList* records) {
        GList* chosen = nullptr;
        for (GList* at = records; at; at = at->next) {
            auto* record = static_cast<WebKitWebsiteData*>(at->data);
            const std::string name = Text(webkit_website_data_get_name(record));
            if (removal->select && removal->select(name)) {
                chosen = g_list_prepend(chosen, webkit_website_data_ref(record));
                removal->removed.push_back(name);
            }
        }
        FreeRecords(records);
        if (!chosen) {
            if (removal->done) removal->done({});
            return;
        }
        webkit_website_data_manager_remove(
            DataManager(), CACHE_TYPES, chosen, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<CacheRemoval>> held(static_cast<std::shared_ptr<CacheRemoval>*>(data));
                CacheRemoval* removal = held->get();
                GError* error = nullptr;
                const bool ok =
                    webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
                if (error) g_error_free(error);
                if (removal->done) removal->done(ok ? std::move(removal->removed) : std::vector<std::string> {});
            },
            new std::shared_ptr<CacheRemoval>(removal));
        FreeRecords(chosen);
    });
}

}  // namespace platform
