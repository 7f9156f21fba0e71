#include "platform/gtk/WebProfile.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "ExternalShimScript.h"
#include "platform/WebView.h"

namespace platform::web {

namespace {

// Pages have no scroll bars: the document still scrolls with the wheel and the keyboard.
constexpr const char* NO_SCROLL_BARS_CSS =
    "::-webkit-scrollbar { display: none !important; width: 0 !important; height: 0 !important; }";

// The page script (ExternalShim.js, one function expression) called with the table and the
// address of calls.
std::string ExternalShim(std::span<const ExternalMethod> methods) {
    std::string table = "[";
    for (const ExternalMethod& method : methods) {
        if (table.size() > 1) table += ", ";
        table += "['" + std::string(method.name) + "', " + std::to_string(method.arguments) + "]";
    }
    table += "]";
    return std::string(EXTERNAL_SHIM_SCRIPT) + "(" + table + ", '" + EXTERNAL_SCHEME + "://call');\n";
}

// Whether the machine has a graphics device that renders (a DRM render node this user may
// open). Without one, GL is the processor pretending to be a graphics card.
bool HasRenderNode() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD") &&
            g_access((std::string("/dev/dri/") + name).c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

}  // namespace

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

        made.settings = webkit_settings_new();
        // Pages open their windows freely: the owner decides about each (onNewWindowRequested).
        webkit_settings_set_javascript_can_open_windows_automatically(made.settings, TRUE);
        webkit_settings_set_enable_developer_extras(made.settings, FALSE);
        // Pages are composited with GL only where a graphics device renders it. In software GL
        // each view's compositor costs tens of megabytes and its first frame tens of
        // milliseconds, which the engine's own drawing does without.
        if (!HasRenderNode())
            webkit_settings_set_hardware_acceleration_policy(made.settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        return made;
    }();
    return profile;
}

WebKitUserContentManager* ContentFor(std::span<const ExternalMethod> methods) {
    // Keyed by the table's contents; a manager lasts as long as the program, as its views may.
    static std::map<std::string, WebKitUserContentManager*> managers;
    const std::string shim = ExternalShim(methods);
    WebKitUserContentManager*& content = managers[shim];
    if (content) return content;
    content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(shim.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(NO_SCROLL_BARS_CSS, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    return content;
}

// Every view made by Create is related to the anchor, so all of them share one page process: a process of its own would
// cost each view about a hundred megabytes, and its start would hold up the view's first page by 150 to 250 ms. It
// opens no windows: a view related to a page that is just opening a window would take the place the browser keeps for
// that window's view.
WebKitWebView* ProcessAnchor() {
    static WebKitWebView* const anchor = [] {
        Profile& profile = SharedProfile();
        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", profile.context, "user-content-manager",
                                         ContentFor({}), "settings", profile.settings, nullptr));
        g_object_ref_sink(view);
        return view;
    }();
    return anchor;
}

}  // namespace platform::web

namespace platform {

using web::SharedProfile;
using web::Text;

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
