#include "platform/ExternalCall.h"

#include "platform/HexText.h"

namespace platform {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Every byte that does not start a well-formed sequence becomes U+FFFD.
std::string MakeValidUtf8(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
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
    arguments.resize(static_cast<std::size_t>(known->arguments));
    call.arguments = std::move(arguments);
    if (UrlBelongsToOrigin(claimedUrl, origin)) call.pageUrl = std::move(claimedUrl);
    return call;
}

std::string EncodeScriptValue(const ScriptValue& value) {
    switch (value.kind) {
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
