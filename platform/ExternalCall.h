#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The calls that pages make on window.external, as they cross from a page to the client: the
// method's name, its arguments as texts and the calling document's address. The script side
// (WebView) and the client's dispatch meet here; nothing in this file knows a browser.

// A method of window.external and how many arguments it takes. The client owns the table of its
// methods and hands it to each view it creates (WebView::Create); the table lives as long as the
// program.
struct ExternalMethod {
    std::string_view name;
    int arguments { 0 };
};

// The method of that exact name in `methods` (case counts), or null.
const ExternalMethod* FindExternalMethod(std::span<const ExternalMethod> methods, std::string_view name);

// What a call gives back to the page.
struct ScriptValue {
    enum class Kind { Undefined, Text, Integer, Boolean };
    Kind kind { Kind::Undefined };
    std::string text;
    std::int32_t integer { 0 };
    bool boolean { false };

    static ScriptValue Undefined() { return {}; }
    static ScriptValue Text(std::string text) { return { Kind::Text, std::move(text), 0, false }; }
    static ScriptValue Integer(std::int32_t value) { return { Kind::Integer, {}, value, false }; }
    static ScriptValue Boolean(bool value) { return { Kind::Boolean, {}, 0, value }; }
    friend bool operator==(const ScriptValue&, const ScriptValue&) = default;
};

// One call as the client's handler gets it. Every argument is a text (UTF-8), and there are
// exactly as many as the method takes: the page's numbers, objects and nulls arrive as their
// text, missing ones as empty texts, extra ones are dropped.
struct ExternalCall {
    std::string method;
    std::vector<std::string> arguments;
    // The address of the document that called, as the browser vouches for it: empty when the
    // page's claim does not belong to the origin the browser reported (a forged address, or a
    // document without an origin of its own).
    std::string pageUrl;
};

// Largest call a page may send (the encoded request); larger ones reach no handler.
constexpr std::size_t MAX_EXTERNAL_CALL_BYTES = 1024 * 1024;

// Reads a call request. `body` is what the page's script sent: form fields "m" (the method),
// "u" (the address the document claims) and one "a" per argument, each percent-encoded UTF-8.
// `origin` is the origin the browser put on the request ("http://host:port", "null", or empty
// when there was none). Nothing when the body is too large, has no method, or names a method
// outside `methods`. Broken UTF-8 becomes U+FFFD.
std::optional<ExternalCall> DecodeExternalCall(std::string_view body, std::string_view origin,
                                               std::span<const ExternalMethod> methods);

// The reply body for a result; the page's script turns it back into a string, a number, a
// boolean or undefined.
std::string EncodeScriptValue(const ScriptValue& value);

// True when `url` is a document address of exactly that origin: it begins with the origin
// followed by "/" (the browser writes addresses with the scheme and host in lower case and
// without the default port, as it writes origins).
bool UrlBelongsToOrigin(std::string_view url, std::string_view origin);

}  // namespace platform
