/*
 * Turns a page's form-encoded window.external request into an ExternalCall. Fields are split on
 * '&', percent-decoded and made into valid UTF-8. The method is looked up in the client's table,
 * and the arguments are padded or cut to the number it takes. The claimed page address is kept
 * only when it lies under the origin the browser reported. EncodeScriptValue writes a reply as a
 * one-letter kind tag followed by the value.
 */
#include "platform/ExternalCall.h"

#include "platform/HexText.h"
#include "platform/Utf8Text.h"

namespace platform {

namespace {

// Every byte that does not start a well-formed sequence becomes U+FFFD.
std::string MakeValidUtf8(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A length of zero means no well-formed sequence starts at i; one replacement character
        // then stands for that single byte, and the scan moves on by one.
        if (std::size_t length = Utf8SequenceLength(text, i)) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

const ExternalMethod* FindExternalMethod(std::span<const ExternalMethod> methods, std::string_view name) {
    for (const ExternalMethod& method : methods) {
        if (method.name == name) return &method;
    }
    return nullptr;
}

std::optional<ExternalCall> DecodeExternalCall(std::string_view body, std::string_view origin,
                                               std::span<const ExternalMethod> methods) {
    if (body.size() > MAX_EXTERNAL_CALL_BYTES) return std::nullopt;
    std::optional<std::string> method;
    std::string claimedUrl;
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // `<=` also visits the empty field after a trailing '&', and handles an empty body once. After
    // the last field, start becomes size + 1, which ends the loop.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view field = body.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = field.substr(0, equals);
        std::string value = MakeValidUtf8(PercentDecode(field.substr(equals + 1)));
        if (name == "m") {
            // The first "m" wins, while a later "u" replaces an earlier one; fields without '='
            // and unknown names are skipped.
            if (!method) method = std::move(value);
        } else if (name == "u") {
            claimedUrl = std::move(value);
        } else if (name == "a") {
            arguments.push_back(std::move(value));
        }
    }
    if (!method) return std::nullopt;
    const ExternalMethod* known = FindExternalMethod(methods, *method);
    if (!known) return std::nullopt;

    ExternalCall call;
    call.method = std::string(known->name);
    // With a method of two arguments and only "a=x" sent, the call gets {"x", ""}.
    arguments.resize(static_cast<std::size_t>(known->arguments));
    call.arguments = std::move(arguments);
    // Otherwise pageUrl stays empty.
    if (UrlBelongsToOrigin(claimedUrl, origin)) call.pageUrl = std::move(claimedUrl);
    return call;
}

std::string EncodeScriptValue(const ScriptValue& value) {
    switch (value.kind) {
        // Integer 42 gives "i42", true gives "b1", and Undefined gives "u".
        case ScriptValue::Kind::Text: return "s" + value.text;
        case ScriptValue::Kind::Integer: return "i" + std::to_string(value.integer);
        case ScriptValue::Kind::Boolean: return value.boolean ? "b1" : "b0";
        case ScriptValue::Kind::Undefined: break;
    }
    return "u";
}

bool UrlBelongsToOrigin(std::string_view url, std::string_view origin) {
    // An opaque origin ("null") vouches for no address.
    if (origin.empty() || origin == "null") return false;
    return url.size() > origin.size() && url.substr(0, origin.size()) == origin && url[origin.size()] == '/';
}

}  // namespace platform
