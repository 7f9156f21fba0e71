// Fuzzes the reading of window.external call requests, as a page's script (or a page that writes
// its own request) sends them.
//
// Input: the origin the browser reported, a NUL byte, then the request body.
// Invariants: reading never fails on any bytes; a call names a method of the table and carries
// exactly that method's number of arguments; every text in it is valid UTF-8; its page address is
// empty or lies below the reported origin, never below "null"; a body over the size limit is no
// call; every result encodes with its one-letter tag.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ExternalCall.h"

namespace {

// A client's table of methods.
constexpr platform::ExternalMethod METHODS[] = {
    { "readLocalStorage", 0 },
    { "writeLocalStorage", 1 },
    { "OpenGameWindow", 2 },
    { "LogGameInfo", 1 },
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "external_call_fuzz: %s\n", what);
    std::abort();
}

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view origin = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);

    const std::optional<platform::ExternalCall> call = platform::DecodeExternalCall(body, origin, METHODS);
    if (body.size() > platform::MAX_EXTERNAL_CALL_BYTES && call) Fail("an oversized body made a call");
    if (call) {
        const platform::ExternalMethod* method = platform::FindExternalMethod(METHODS, call->method);
        if (!method) Fail("a call names a method outside the table");
        if (call->arguments.size() != static_cast<std::size_t>(method->arguments))
            Fail("a call's arguments differ from its method's count");
        for (const std::string& argument : call->arguments) {
            if (!ValidUtf8(argument)) Fail("an argument is not valid UTF-8");
        }
        if (!ValidUtf8(call->pageUrl)) Fail("the page address is not valid UTF-8");
        if (!call->pageUrl.empty()) {
            if (origin.empty() || origin == "null") Fail("a page address without an origin to vouch for it");
            if (call->pageUrl.compare(0, origin.size(), origin) != 0 || call->pageUrl.size() <= origin.size() ||
                call->pageUrl[origin.size()] != '/')
                Fail("a page address outside the reported origin");
        }
        const std::string first = call->arguments.empty() ? std::string() : call->arguments.front();
        if (platform::EncodeScriptValue(platform::ScriptValue::Text(first)) != "s" + first)
            Fail("a text result lost its tag or its bytes");
    }
    return 0;
}
