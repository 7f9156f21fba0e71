/*
 * Checks DecodeExternalCall, which turns a form-encoded body into a call to a method from the
 * given table, and EncodeScriptValue, which writes a result as a one-letter kind tag followed by
 * its text. The m field names the method, a fields give the arguments in order, and u gives a page
 * address that is kept only when it lies under the browser's origin. A body over
 * MAX_EXTERNAL_CALL_BYTES decodes to no call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ExternalCall.h"

using platform::DecodeExternalCall;
using platform::EncodeScriptValue;
using platform::ExternalCall;
using platform::ScriptValue;

namespace {

constexpr const char* ORIGIN = "http://127.0.0.1:8080";
// A u field whose address lies under ORIGIN; it is added to the first case to show that it leaves
// the arguments alone.
constexpr const char* PAGE = "u=http%3A%2F%2F127.0.0.1%3A8080%2Fhall.html";
// A client's table of methods.
constexpr platform::ExternalMethod METHODS[] = {
    { "readLocalStorage", 0 },
    { "closeWindow", 0 },
    { "OpenGameWindow", 2 },
    { "LogGameInfo", 1 },
};

TEST(ExternalCall, DecodesMethodArgumentsAndAddress) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::vector<std::string>> arguments;  // nothing: no call
        const char* method;
    };
    // Text is percent-decoded without turning '+' into a space, malformed escapes stay literal,
    // and each invalid UTF-8 byte becomes U+FFFD. The argument list is padded with empty texts or
    // cut to the count in the table, so OpenGameWindow gets two arguments and readLocalStorage
    // none.
    const std::vector<Case> cases {
        { "one text", std::string("m=LogGameInfo&") + PAGE + "&a=hello%20world", { { "hello world" } }, "LogGameInfo" },
        { "UTF-8 in percent form", "m=LogGameInfo&a=%E4%B8%AD%E6%96%87", { { "中文" } }, "LogGameInfo" },
        { "plus and broken escapes stay", "m=LogGameInfo&a=a+b%2%zz%", { { "a+b%2%zz%" } }, "LogGameInfo" },
        { "broken UTF-8 becomes U+FFFD",
          "m=LogGameInfo&a=%FFok%C3",
          { { "\xEF\xBF\xBDok\xEF\xBF\xBD" } },
          "LogGameInfo" },
        { "encoded surrogate is not UTF-8",
          "m=LogGameInfo&a=%ED%A0%80",
          { { "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" } },
          "LogGameInfo" },
        { "missing arguments are empty", "m=OpenGameWindow&a=1", { { "1", "" } }, "OpenGameWindow" },
        { "extra arguments are dropped", "m=readLocalStorage&a=1&a=2", { {} }, "readLocalStorage" },
        { "arguments keep their order",
          "m=OpenGameWindow&a=2&a=http%3A%2F%2Fx%2F",
          { { "2", "http://x/" } },
          "OpenGameWindow" },
        { "the first method counts", "m=closeWindow&m=LogGameInfo", { {} }, "closeWindow" },
        { "fields without a value are skipped", "m=LogGameInfo&a&junk=1&&a=x", { { "x" } }, "LogGameInfo" },
        { "no method", "a=1", std::nullopt, "" },
        { "unknown method", "m=eval&a=1", std::nullopt, "" },
        { "names are case-sensitive", "m=readlocalstorage", std::nullopt, "" },
        { "a name of another client's table", "m=GetShowType", std::nullopt, "" },
        { "empty body", "", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ExternalCall> call = DecodeExternalCall(c.body, ORIGIN, METHODS);
        ASSERT_EQ(call.has_value(), c.arguments.has_value());
        if (!call) continue;
        EXPECT_EQ(call->method, c.method);
        EXPECT_EQ(call->arguments, *c.arguments);
    }
}

TEST(ExternalCall, PageAddressCountsOnlyWhenTheBrowsersOriginVouchesForIt) {
    struct Case {
        const char* claimed;
        const char* origin;
        const char* pageUrl;
    };
    const std::vector<Case> cases {
        { "http://127.0.0.1:8080/hall.html?x=1", ORIGIN, "http://127.0.0.1:8080/hall.html?x=1" },
        { "http://127.0.0.1:8080/", ORIGIN, "http://127.0.0.1:8080/" },
        { "http://game.example/hall.html", ORIGIN, "" },  // another site's address
        { "http://127.0.0.1:8080", ORIGIN, "" },          // no path: not a document address
        { "http://127.0.0.1:80800/x", ORIGIN, "" },       // a longer port
        { "http://127.0.0.1:8080.evil/x", ORIGIN, "" },   // a longer host
        { "http://127.0.0.1:8080/x", "null", "" },        // a document without an origin
        { "http://127.0.0.1:8080/x", "", "" },            // no origin given
        { "", ORIGIN, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claimed + std::string(" from ") + c.origin);
        // Every byte of the claimed address is sent escaped, e.g. ':' as %3A, so the comparison
        // with the origin happens after decoding.
        std::string body = "m=closeWindow&u=";
        for (const char* p = c.claimed; *p; ++p) {
            char hex[4];
            // %% yields the percent sign; the buffer of 4 holds it, two hex digits and the
            // terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(*p));
            body += hex;
        }
        std::optional<ExternalCall> call = DecodeExternalCall(body, c.origin, METHODS);
        // A rejected address still leaves the call decoded; only pageUrl is empty.
        ASSERT_TRUE(call);
        EXPECT_EQ(call->pageUrl, c.pageUrl);
    }
}

TEST(ExternalCall, OversizedRequestIsNoCall) {
    std::string body = "m=LogGameInfo&a=";
    // Fills the body to exactly MAX_EXTERNAL_CALL_BYTES, the largest size accepted.
    body += std::string(platform::MAX_EXTERNAL_CALL_BYTES - body.size(), 'x');
    std::optional<ExternalCall> call = DecodeExternalCall(body, ORIGIN, METHODS);
    ASSERT_TRUE(call);
    // The prefix "m=LogGameInfo&a=" is 16 bytes, so the argument holds the rest.
    EXPECT_EQ(call->arguments.at(0).size(), platform::MAX_EXTERNAL_CALL_BYTES - 16);
    body += 'x';
    EXPECT_FALSE(DecodeExternalCall(body, ORIGIN, METHODS));
}

TEST(ExternalCall, ResultsAreTaggedByKind) {
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Undefined()), "u");
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Text("")), "s");
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Text("a&b 中")), "sa&b 中");
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Integer(-2147483647 - 1)), "i-2147483648");
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Boolean(true)), "b1");
    EXPECT_EQ(EncodeScriptValue(ScriptValue::Boolean(false)), "b0");
}

}  // namespace
