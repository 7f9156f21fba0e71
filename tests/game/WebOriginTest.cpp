/*
 * Tests ParseWebOrigin, which reads an address as a browser would and yields its origin, and
 * IsOperatorPage, which decides whether an address shares an origin with the operator's pages. The
 * first table pairs each address with the origin it must write back, with a lowercased host and an
 * explicit port, or with no origin at all. Every origin that is found must parse again to itself.
 * The operator tests point the executable path into a temporary directory, so a urls.config
 * written there overrides the built-in addresses key by key and is read again on every call.
 */
#include "game/WebOrigin.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/OperatorOrigins.h"
#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

using namespace std::string_literals;

namespace {

// Each case gives an address and the origin it must yield, or nullptr when no usable origin
// exists. The case with an embedded NUL uses the s suffix so that the std::string keeps its full
// length.
TEST(WebOrigin, AddressesReadAsABrowserReadsThem) {
    struct Case {
        std::string url;
        const char* origin;  // nullptr: no origin
    } cases[] = {
        { "http://www.talvane.example/mclient.html", "http://www.talvane.example:80" },
        { "https://www.talvane.example", "https://www.talvane.example:443" },
        { "HTTP://WWW.Talvane.EXAMPLE/Path", "http://www.talvane.example:80" },
        { "  \t\nhttp://a.example/ \r\n", "http://a.example:80" },
        // Ports: the default filled in, leading zeros, an empty port, limits.
        { "http://a.example:80/", "http://a.example:80" },
        { "http://a.example:0080/", "http://a.example:80" },
        { "http://a.example:/", "http://a.example:80" },
        { "http://a.example:8080/x", "http://a.example:8080" },
        { "https://a.example:80/", "https://a.example:80" },
        { "http://a.example:65535", "http://a.example:65535" },
        { "http://a.example:65536", nullptr },
        { "http://a.example:99999999999999999999", nullptr },
        { "http://a.example:8o/", nullptr },
        { "http://a.example:+80/", nullptr },
        { "http://a.example:80:80/", nullptr },
        // User information is no part of the host: the last "@" of the authority decides.
        { "http://www.talvane.example@evil.example/", "http://evil.example:80" },
        { "http://user:pw@www.talvane.example:81/", "http://www.talvane.example:81" },
        { "http://a@b@evil.example/", "http://evil.example:80" },
        { "http://evil.example/@www.talvane.example/", "http://evil.example:80" },
        { "http://evil.example?@www.talvane.example/", "http://evil.example:80" },
        { "http://evil.example#@www.talvane.example/", "http://evil.example:80" },
        // A backslash ends the authority as a slash does; slashes after the scheme are skipped.
        { "http://evil.example\\@www.talvane.example/", "http://evil.example:80" },
        { "http:\\\\a.example\\x", "http://a.example:80" },
        { "http:a.example/x", "http://a.example:80" },
        { "http:////a.example/x", "http://a.example:80" },
        // IPv4 in the forms a browser accepts, written back dotted.
        { "http://127.0.0.1:4000/", "http://127.0.0.1:4000" },
        { "http://127.1:4000/", "http://127.0.0.1:4000" },
        { "http://0x7f.0.0.1:4000/", "http://127.0.0.1:4000" },
        { "http://0177.0.0.1:4000/", "http://127.0.0.1:4000" },
        { "http://2130706433:4000/", "http://127.0.0.1:4000" },
        { "http://127.0.0.1.:4000/", "http://127.0.0.1:4000" },
        { "http://256.0.0.1/", nullptr },
        { "http://1.2.3.4.5/", nullptr },
        { "http://09.0.0.1/", nullptr },
        { "http://4294967296/", nullptr },
        { "http://1.2.3.a/", "http://1.2.3.a:80" },  // a name, not a number
        // IPv6 literals in any spelling, written back in the shortest form.
        { "http://[::1]:4000/", "http://[::1]:4000" },
        { "http://[0:0:0:0:0:0:0:1]:4000/", "http://[::1]:4000" },
        { "http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]:80" },
        { "http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]:80" },
        { "http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]:80" },
        { "http://[::]/", "http://[::]:80" },
        { "http://[1::]/", "http://[1::]:80" },
        { "http://[::1/", nullptr },
        { "http://[::1]x/", nullptr },
        { "http://[1:2:3:4:5:6:7:8:9]/", nullptr },
        { "http://[1::2::3]/", nullptr },
        { "http://[12345::]/", nullptr },
        { "http://[::1.2.3]/", nullptr },
        { "http://[::1.2.3.04]/", nullptr },
        { "http://::1/", nullptr },
        // No origin: other schemes, empty or odd hosts, blanks and controls inside.
        { "file:///home/u/index.html", nullptr },
        { "about:blank", nullptr },
        { "data:text/html,<b>x</b>", nullptr },
        { "javascript:alert(1)", nullptr },
        { "httpx://a.example/", nullptr },
        { "ht tp://a.example/", nullptr },
        { "//a.example/", nullptr },
        { "a.example/", nullptr },
        { "", nullptr },
        { "http://", nullptr },
        { "http://user@/", nullptr },
        { "http://:80/", nullptr },
        { "http://a b.example/", nullptr },
        { "http://a\tb.example/", nullptr },
        { "http://a.example\0.evil/"s, nullptr },
        { "http://www.talvane%2Eexample/", nullptr },
        { "http://wörld.example/", nullptr },
        { "http://a.example/path with spaces", "http://a.example:80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto origin = ParseWebOrigin(c.url);
        if (!c.origin) {
            // The streamed message is built only when the check fails, that is, when an origin
            // came back, so dereferencing it there is valid.
            EXPECT_FALSE(origin.has_value()) << origin->ToString();
            continue;
        }
        ASSERT_TRUE(origin.has_value());
        // ToString writes the port even when it is the scheme's default, as every expected string
        // in the table shows.
        EXPECT_EQ(origin->ToString(), c.origin);
        // What the parser writes back reads as the same origin.
        EXPECT_EQ(ParseWebOrigin(origin->ToString()), origin);
    }
}

// Points the executable path at Tlvc inside the temporary directory, so the urls.config that dir
// writes sits beside it, where the operator lookup reads it. TearDown passes an empty path to drop
// the override.
class OperatorPages : public ::testing::Test {
protected:
    void SetUp() override { platform::OverrideExecutablePath((dir / "Tlvc").string()); }
    void TearDown() override { platform::OverrideExecutablePath(""); }
    test::TempDir dir;
};

TEST_F(OperatorPages, TheBuiltInAddressesAndTheLocalServerAreTheOperatorsOrigins) {
    struct Case {
        const char* url;
        std::uint16_t localPort;
        bool trusted;
    } cases[] = {
        { "http://www.talvane.example/mclient.html", 0, true },
        { "HTTP://WWW.TALVANE.EXAMPLE:80/anything?x=1", 0, true },
        { "http://service.talvane.example/mc_log", 0, true },
        { "https://www.talvane.example/", 0, false },  // another scheme is another origin
        { "http://www.talvane.example:8080/", 0, false },
        { "http://talvane.example/", 0, false },
        { "http://www.talvane.example.evil.example/", 0, false },
        { "http://www.talvane.example@evil.example/", 0, false },
        { "http://evil.example/?r=http://www.talvane.example/", 0, false },
        { "about:blank", 0, false },
        { "file:///tmp/page.html", 0, false },
        { "", 0, false },
        // The local server: 127.0.0.1 at the port the owner gave, and no other.
        { "http://127.0.0.1:4123/game.html", 4123, true },
        { "http://127.1:4123/game.html", 4123, true },
        { "http://127.0.0.1:4124/", 4123, false },
        { "http://localhost:4123/", 4123, false },
        { "http://127.0.0.1:4123/", 0, false },
        { "http://127.0.0.1/", 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsOperatorPage(c.url, c.localPort), c.trusted);
    }
}

// urls.config is rewritten between calls with nothing reloaded, so IsOperatorPage reads the file
// each time it is called.
TEST_F(OperatorPages, EveryAddressKeyOfTheFileCountsAtTheTimeOfTheCall) {
    const char* keys[] = { "loginurl",    "kxmainurl", "gameviewurl",       "suggesturl", "mainpage",
                           "resourceurl", "logstat",   "loguninstallreson", "flashtip",   "version" };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // Each value uses port 81 and mixed-case letters, which the check below must see through.
        dir.Write("urls.config", "[URLS]\r\n"s + key + "=HTTP://Pages." + key + ".example:81/x\r\n");
        EXPECT_TRUE(IsOperatorPage("http://pages."s + key + ".example:81/y", 0));
        // The same host at the default port 80 is a different origin.
        EXPECT_FALSE(IsOperatorPage("http://pages."s + key + ".example/y", 0));
    }

    // A key moved elsewhere takes its trust along; the built-in hosts of other keys remain.
    dir.Write("urls.config", "[URLS]\r\nloginurl=http://login.operator.example/\r\n");
    // A key named in the file replaces its built-in address, while keys absent from the file keep
    // theirs.
    EXPECT_TRUE(IsOperatorPage("http://login.operator.example/", 0));
    EXPECT_TRUE(IsOperatorPage("http://www.talvane.example/", 0)) << "gameviewurl's default";
    std::string all = "[URLS]\r\n";
    for (const char* key : keys) all += key + "=http://moved.example/\r\n"s;
    dir.Write("urls.config", all);
    // With every key moved, no built-in host is trusted any longer, the service host included.
    EXPECT_FALSE(IsOperatorPage("http://www.talvane.example/", 0));
    EXPECT_FALSE(IsOperatorPage("http://service.talvane.example/", 0));
    EXPECT_TRUE(IsOperatorPage("http://moved.example/", 0));

    // Values that are no web address give no origin; the others still count.
    dir.Write("urls.config", "[URLS]\r\nloginurl=file:///etc/\r\ngameviewurl=\r\nmainpage=http://@/\r\n");
    // A file address has no origin, so it is not trusted even though it is listed.
    EXPECT_FALSE(IsOperatorPage("file:///etc/", 0));
    // The service host's key is absent from this file, so its built-in address still counts
    // alongside the unusable values.
    EXPECT_TRUE(IsOperatorPage("http://service.talvane.example/", 0));
}

}  // namespace
