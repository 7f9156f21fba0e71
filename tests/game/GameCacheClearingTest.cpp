#include "game/GameCacheClearing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/UserFolders.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"

// The Flash local data deleted in a real home folder, links leading out of it left alone; and
// which browser records the cache clearing removes.

namespace {

namespace fs = std::filesystem;

class FlashDataTest : public ::testing::Test {
protected:
    fs::path Folder() const { return m_dir / "home/.macromedia/Flash_Player/#SharedObjects"; }

    test::TempDir m_dir;
    test::ScopedVariable m_home { "HOME", (m_dir / "home").string() };
};

TEST_F(FlashDataTest, TheFolderGoesWithEverythingInItButNothingALinkPointsAt) {
    ASSERT_EQ(fs::path(platform::FlashDataDirectory()), Folder());
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/KX7P2Q/localhost/game.sol", "saved game");
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/KX7P2Q/www.talvane.example/a/b/c.sol", "deep");
    m_dir.Write("home/.macromedia/Flash_Player/macromedia.com/support/settings.sol", "player settings");
    const fs::path keptFile = m_dir.Write("outside/precious.txt", "precious");
    m_dir.Write("outside/folder/inner.txt", "inner");
    fs::create_directory_symlink(m_dir / "outside", Folder() / "KX7P2Q/dir-link");
    fs::create_symlink(keptFile, Folder() / "file-link.sol");

    EXPECT_TRUE(ClearFlashLocalData(platform::FlashDataDirectory(), true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder())));
    EXPECT_EQ(m_dir.Read("outside/precious.txt"), "precious");
    EXPECT_EQ(m_dir.Read("outside/folder/inner.txt"), "inner");
    EXPECT_EQ(m_dir.Read("home/.macromedia/Flash_Player/macromedia.com/support/settings.sol"), "player settings");
}

TEST_F(FlashDataTest, ALinkInPlaceOfTheFolderIsRemovedAsALink) {
    m_dir.Write("outside/site/data.sol", "elsewhere");
    fs::create_directories(Folder().parent_path());
    fs::create_directory_symlink(m_dir / "outside", Folder());

    EXPECT_TRUE(ClearFlashLocalData(Folder().string(), false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder())));
    EXPECT_EQ(m_dir.Read("outside/site/data.sol"), "elsewhere");
}

TEST_F(FlashDataTest, AnEntryThatCannotGoStopsTheDeleteAndTheFolderStays) {
    // A name beginning with "." is never deleted, so its folder "b" cannot be removed either; the
    // walk goes in name order and stops there.
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/a/x.sol", "1");
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/b/.hidden", "2");
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/c/y.sol", "3");

    EXPECT_FALSE(ClearFlashLocalData(Folder().string(), false));
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_FALSE(fs::exists(Folder() / "a"));
    EXPECT_TRUE(fs::exists(Folder() / "b/.hidden"));
    EXPECT_TRUE(fs::exists(Folder() / "c/y.sol"));
}

TEST_F(FlashDataTest, NoFolderIsNothingToDoAndAFileInItsPlaceStays) {
    EXPECT_TRUE(ClearFlashLocalData(Folder().string(), false));
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects", "not a folder");
    EXPECT_TRUE(ClearFlashLocalData(Folder().string(), false));
    EXPECT_EQ(m_dir.Read("home/.macromedia/Flash_Player/#SharedObjects"), "not a folder");
}

TEST(GameCacheRecordsTest, RecordsOfTheLocalServerAndTheResourceHostGoCookiesAndOtherSitesStay) {
    const std::vector<std::string> prefixes = GameCachePrefixes("127.0.0.1", "http://RES.Talvane.example/220_9/");
    ASSERT_EQ(prefixes, (std::vector<std::string> { "http://127.0.0.1", "http://RES.Talvane.example/220_9/" }));
    struct Case {
        const char* address;
        bool isCookie;
        bool removed;
    };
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
        EXPECT_EQ(IsGameCacheRecord({ c.address, c.isCookie }, prefixes), c.removed);
    }
}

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
