#include <cstring>
#include <optional>

#include "platform/gtk/WebProfile.h"
#include "platform/gtk/WebViewImpl.h"

// window.external's calls: each arrives as a synchronous request on the profile's own scheme, is
// read against the calling view's table and answered by the view's owner.

namespace platform::web {

namespace {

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

}  // namespace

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
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        WebView::Impl* impl = view ? WebView::Impl::Of(view) : nullptr;
        std::optional<ExternalCall> call;
        if (impl) call = DecodeExternalCall(body, origin, impl->methods);
        if (call) {
            if (impl->owner->onExternalCall) {
                // A copy: the handler may destroy the view.
                auto handler = impl->owner->onExternalCall;
                result = handler(*call);
            }
        }
    }
    Reply(request, EncodeScriptValue(result), origin.c_str());
    g_object_unref(request);
}

}  // namespace platform::web
