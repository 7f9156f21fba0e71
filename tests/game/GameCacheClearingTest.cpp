/*
 * Checks which browser records and sites the game cache clearing removes. GameCachePrefixes turns
 * the local server address and the resource address into a list of address prefixes.
 * IsGameCacheRecord and IsGameCacheSite are then judged against that list, one record address or
 * one site name at a time.
 */
#include "game/GameCacheClearing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/UserFolders.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"

// Which browser records the cache clearing removes.

namespace {

namespace fs = std::filesystem;

TEST(GameCacheRecordsTest, RecordsOfTheLocalServerAndTheResourceHostGoCookiesAndOtherSitesStay) {
    const std::vector<std::string> prefixes = GameCachePrefixes("127.0.0.1", "http://RES.Talvane.example/220_9/");
    ASSERT_EQ(prefixes, (std::vector<std::string> { "http://127.0.0.1", "http://RES.Talvane.example/220_9/" }));
    struct Case {
        const char* address;
        bool isCookie;
        bool removed;
    };
    // The local server matches at any port but only over http and only under its literal address.
    // The resource host matches regardless of case, but only under its path. A host that merely
    // begins with the resource host's name does not match, and no cookie is ever removed.
    const std::vector<Case> cases = {
        { "http://127.0.0.1:41234/220_9/main.swf", false, true },
        { "HTTP://127.0.0.1:8800/", false, true },
        { "http://127.0.0.1:41234/220_9/main.swf", true, false },  // cookies never
        { "http://res.talvane.example/220_9/config/a.xml", false, true },
        { "http://res.talvane.example/221_0/config/a.xml", false, false },
        { "http://res.talvane.example.evil.example/220_9/a.xml", false, false },
        { "http://www.talvane.example/index.html", false, false },
        { "https://127.0.0.1:41234/a.swf", false, false },
        { "http://localhost:41234/a.swf", false, false },
        // Records that hold a whole origin.
        { "http://127.0.0.1:41234", false, true },
        { "http://res.talvane.example", false, true },
        { "http://RES.TALVANE.EXAMPLE", false, true },
        { "http://res.talvane.example", true, false },
        { "http://res.talvane.example:8080", false, false },
        { "http://res.talvane.example.evil.example", false, false },
        { "http://www.talvane.example", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.isCookie ? " (cookie)" : ""));
        // A record is passed as its address and its cookie flag.
        EXPECT_EQ(IsGameCacheRecord({ c.address, c.isCookie }, prefixes), c.removed);
    }
}

// An empty resource address must not become a prefix that every address starts with, while the
// local server's prefix still matches.
TEST(GameCacheRecordsTest, AnEmptyResourceAddressMatchesNothing) {
    const std::vector<std::string> prefixes = GameCachePrefixes("127.0.0.1", "");
    EXPECT_FALSE(IsGameCacheRecord({ "http://www.talvane.example/a.swf", false }, prefixes));
    EXPECT_FALSE(IsGameCacheRecord({ "http://other.example", false }, prefixes));
    EXPECT_TRUE(IsGameCacheRecord({ "http://127.0.0.1:9/a.swf", false }, prefixes));
}

TEST(GameCacheRecordsTest, SiteRecordsGoWhenTheyHoldTheLocalServerOrTheResourceHost) {
    const std::vector<std::string> prefixes = GameCachePrefixes("127.0.0.1", "http://RES.Talvane.example/220_9/");
    struct Case {
        const char* site;
        bool removed;
    };
    const std::vector<Case> cases = {
        { "127.0.0.1", true },
        { "talvane.example", true },  // the domain the resource host belongs to
        { "res.talvane.example", true },
        { "RES.TALVANE.EXAMPLE", true },
        { "localhost", false },
        { "127.0.0.10", false },
        { "0.0.1", false },  // an address holds no hosts below it
        { "www.talvane.example", false },
        { "evil-talvane.example", false },
        { "res.talvane.example.evil.example", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(IsGameCacheSite(c.site, prefixes), c.removed);
    }
    // Prefixes that are no web addresses name no site.
    EXPECT_FALSE(IsGameCacheSite("talvane.example", { "", "res.talvane.example/220_9/" }));
}

}  // namespace
