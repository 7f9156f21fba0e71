#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <span>
#include <string>

#include "platform/WebView.h"

namespace platform {

// The view's state, shared by the view (WebView.cpp) and the handler of its pages' calls
// (WebExternalCalls.cpp).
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
    // What its pages see as window.external.
    std::span<const ExternalMethod> methods;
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

    static constexpr const char* KEY = "tlv-web-view";
    static Impl* Of(WebKitWebView* view) { return static_cast<Impl*>(g_object_get_data(G_OBJECT(view), KEY)); }
    static std::unique_ptr<WebView> Make(Window& parent, const WindowRect& rect,
                                         std::span<const ExternalMethod> methods, WebKitWebView* related);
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

}  // namespace platform
