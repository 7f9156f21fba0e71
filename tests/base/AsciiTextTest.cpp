#include "base/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only A to Z fold: bytes of UTF-8 and GBK text (some of which a locale's tolower would change)
// and every other character compare as they are.
TEST(AsciiText, OnlyAsciiLettersFold) {
    const std::string utf8 = "\xC3\x80";  // À
    const std::string gbk = "\xD5\xCB\xBA\xC5";
    EXPECT_EQ(AsciiLower("HTTP://Host.Example/PATH?Q=1" + utf8 + gbk), "http://host.example/path?q=1" + utf8 + gbk);
    EXPECT_EQ(AsciiLower("\xC0"), "\xC0");

    struct Case {
        const char* text;
        const char* other;
        bool equal, starts, contains;
    } cases[] = {
        { "Content-Type", "content-type", true, true, true },
        { "https://a", "HTTP", false, true, true },
        { "abc", "abcd", false, false, false },
        { "xx\xC3\x80yy", "\xC3\xA0", false, false, false },  // À is no letter here
        { "", "", true, true, true },
        { "TRUE", "true", true, true, true },
        { "[", "{", false, false, false },  // '[' + 32 is '{': only letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other);
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.text, c.other), c.equal);
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.other), c.starts);
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.other), c.contains);
    }
    EXPECT_TRUE(ContainsIgnoringCase("path/To/FILE.png", "to/file"));
}

}  // namespace
