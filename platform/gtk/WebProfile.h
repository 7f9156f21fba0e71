#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "platform/ExternalCall.h"

namespace platform::web {

// The scheme of window.external's calls. Pages never navigate to it; their calls go there as
// synchronous requests that the user-interface thread answers (WebExternalCalls.cpp).
inline constexpr const char* EXTERNAL_SCHEME = "tlvexternal";

// One browser profile for the whole program: cookies, cache and storage are shared by every
// view, as a page that logs in in one window is logged in in all of them.
struct Profile {
    WebKitWebContext* context { nullptr };
    WebKitSettings* settings { nullptr };
};
Profile& SharedProfile();

// The scripts and style sheets of every view whose pages see `methods` as window.external: one
// content manager for each table (a program has one), made at its first use.
WebKitUserContentManager* ContentFor(std::span<const ExternalMethod> methods);

// A view that shows nothing and lasts as long as the program. Every view is made related to it,
// so all of them share one page process.
WebKitWebView* ProcessAnchor();

// Answers a window.external request (registered on the shared profile's scheme).
void OnExternalRequest(WebKitURISchemeRequest* request, gpointer);

inline std::string Text(const char* text) { return text ? text : ""; }

}  // namespace platform::web
