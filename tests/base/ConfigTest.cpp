/*
 * Tests the INI text reader and writer, the reading of integers from profile values, and the
 * config functions that read and write named keys in files beside the executable. IniText parses a
 * whole text; Get finds a section and key by name in any letter case. Set changes or adds only the
 * one line it owns and keeps every other byte. The ConfigFiles fixture points the executable path
 * at a temporary directory, so urls.config, Config.ini and update/upgrade.ini are used there.
 * Built-in defaults stand in when a file or key is absent.
 */
#include "base/Config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/ClientVersion.h"
#include "base/IniText.h"
#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

TEST(IniText, ReadsSectionsKeysAndValuesByTheFileRules) {
    // The text opens with a UTF-8 byte order mark, holds a header padded with spaces, a header
    // without "]" and an embedded NUL, and ends without a newline. The s suffix makes the literal
    // a std::string that keeps the NUL.
    const std::string text =
        "\xEF\xBB\xBF[urls]\r\n"
        "LoginUrl = http://a/\r\n"
        "loginurl=http://second/\r\n"
        "noequals line\r\n"
        "quoted=\"  spaced  \"\r\n"
        "single='x'\r\n"
        "half=\"x\r\n"
        "empty=\r\n"
        "  [ Window ]  \r\n"
        "shadowwnd=0\r\n"
        "[broken\r\n"
        "nul=a\0b\r\n"
        "last=no newline\r\n"
        "[URLS]\r\n"
        "onlyinsecond=1"s;
    IniText ini(text);
    struct Case {
        const char* section;
        const char* key;
        // nullopt stands for a key Get does not find, which differs from a found empty value.
        std::optional<std::string> value;
    } cases[] = {
        { "URLS", "loginurl", "http://a/" },  // names match in any case; the first key wins
        { "Urls", "LOGINURL", "http://a/" },
        { "URLS", "quoted", "  spaced  " },  // one pair of matching quotes goes
        { "URLS", "single", "x" },
        { "URLS", "half", "\"x" },
        { "URLS", "empty", "" },
        { "URLS", "noequals line", std::nullopt },  // a line without "=" is no key
        { "URLS", "onlyinsecond", std::nullopt },   // only the first section of a name counts
        { "WINDOW", "shadowwnd", "0" },
        { "broken", "nul", "a" },  // a header without "]" still starts its section
        { "WINDOW", "nul", std::nullopt },
        { "BROKEN", "last", "no newline" },
        { "WINDOW", "onlyinsecond", std::nullopt },
        { "missing", "loginurl", std::nullopt },
    };
    // The "nul" row reads "a": a value ends at an embedded NUL byte.
    for (const auto& c : cases) {
        EXPECT_EQ(ini.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
}

TEST(IniText, HandEditedLinesReadByTheSameRules) {
    // Each row parses its own text. The "lone CR before a header" row shows that a CR alone ends
    // the line before [B], so j belongs to B and not to A.
    struct Case {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        { "lone CR ends lines", "[A]\rk=1\rj=2\r", "A", "j", "2" },
        { "lone CR first line", "[A]\rk=1\rj=2", "A", "k", "1" },
        { "mixed line ends", "[A]\r\nk=1\rj=2\n[B]\rk=3", "B", "k", "3" },
        { "lone CR before a header", "[A]\rk=1\r[B]\rj=2", "A", "j", std::nullopt },
        { "names asked with spaces", "[A]\nk=1\n", " A\t", "  k ", "1" },
        { "comment is no key", "[A]\n;k=1\n", "A", ";k", std::nullopt },
        { "indented comment is no key", "[A]\n  ;k=1\n", "A", ";k", std::nullopt },
        { "comment leaves later keys", "[A]\n;k=1\nk=2\n", "A", "k", "2" },
        { "header without ]", "[A]\nk=1\n[B\nk=2\n", "B", "k", "2" },
        { "header without ] ends the one above", "[A]\nk=1\n[B\nj=2\n", "A", "j", std::nullopt },
        { "header without ], spaces", "[A]\n [ B \t\nk=2\n", "b", "k", "2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniText(c.text).Get(c.section, c.key), c.value);
    }
}

TEST(IniText, AWriteReadsBackAndFindsItsOwnLine) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        std::string after;
    } cases[] = {
        { "names with spaces find their line", "[A]\nk=1\n", " A ", " k\t", "[A]\nk=v\n" },
        { "names with spaces are written bare", "", " A ", " k ", "[A]\nk=v\n" },
        { "lone CR file gets lone CR lines", "[A]\rk=1\r", "A", "j", "[A]\rk=1\rj=v\r" },
        { "lone CR file, new section", "[A]\rk=1", "B", "j", "[A]\rk=1\r[B]\rj=v\r" },
        { "lone CR lines replaced in place", "[A]\rk=1\rj=2\r", "A", "k", "[A]\rk=v\rj=2\r" },
        { "a comment is never replaced", "[A]\n;k=1\n", "A", "k", "[A]\n;k=1\nk=v\n" },
        { "header without ] is the section", "[A]\nk=1\n[B\nj=2\n", "B", "k", "[A]\nk=1\n[B\nj=2\nk=v\n" },
        // Names no line could carry would never be found again: nothing is written.
        { "key with =", "[A]\n", "A", "a=b", "[A]\n" },
        { "key starting with ;", "[A]\n", "A", ";k", "[A]\n" },
        { "key starting with [", "[A]\n", "A", "[k", "[A]\n" },
        { "key with a line break", "[A]\n", "A", "k\nj", "[A]\n" },
        { "section with a line break", "[A]\n", "A\r[B]", "k", "[A]\n" },
    };
    // A row whose text changed must read its value back. Rows with names no line could carry leave
    // the text as it was, so they skip the read-back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniText ini(c.before);
        ini.Set(c.section, c.key, "v");
        EXPECT_EQ(ini.Text(), c.after);
        if (ini.Text() != c.before) {
            EXPECT_EQ(ini.Get(c.section, c.key), "v");
        }
        // A second write of the same key changes only its value.
        ini.Set(c.section, c.key, "w");
        std::string again = c.after;
        // "again" swaps the v after the last "=v" for w, so the second write may change that one
        // character only; for example "[A]\rk=1\rj=v\r" must become "[A]\rk=1\rj=w\r".
        if (ini.Text() != c.before) again.replace(again.rfind("=v") + 1, 1, "w");
        EXPECT_EQ(ini.Text(), again);
    }
}

TEST(IniText, JunkNeverBreaksAReader) {
    // A last line with no newline still gives its whole value, with section and key asked in other
    // case.
    EXPECT_EQ(IniText("[A]\nk=last line without newline").Get("a", "K"), "last line without newline");
    std::string junk;
    // 7919 is odd, so i * 7919 % 256 runs through all 256 byte values in every 256 steps. The junk
    // therefore holds NUL, CR, LF, "[" and "]" in many orders.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    // The real section after the junk is still found.
    IniText ini(junk + "\n[A]\nk=v\n");
    EXPECT_EQ(ini.Get("A", "k"), "v");
    EXPECT_FALSE(IniText("").Get("A", "k").has_value());
    EXPECT_FALSE(IniText("k=v\n").Get("", "k").has_value());  // keys before any section belong to none
    // A "[" line with no name and a line starting with "]" create no A section.
    EXPECT_FALSE(IniText("[\n]=\n").Get("A", "k").has_value());
}

TEST(IniText, WritingChangesOnlyItsOwnKey) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        { "replace keeps spelling and line ends", "; note\r\n[Up]\r\nNEED = 0 \r\nx=1\r\n", "UP", "need", "1",
          "; note\r\n[Up]\r\nNEED =1\r\nx=1\r\n" },
        { "first of repeated keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n" },
        { "new key after the section's last line", "[A]\nx=1\n\n[B]\ny=2\n", "a", "k", "v",
          "[A]\nx=1\nk=v\n\n[B]\ny=2\n" },
        { "new key in an empty section", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n" },
        { "new section at the end", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n" },
        { "no final newline", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n" },
        { "no final newline, same section", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n" },
        { "CRLF file gets CRLF lines", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n" },
        { "new file", "", "APP", "cookie", "c", "[APP]\ncookie=c\n" },
        { "empty value, key kept", "[U]\nupgrade-exe=a.exe\n", "U", "upgrade-exe", "", "[U]\nupgrade-exe=\n" },
        { "a value cannot add lines", "[APP]\ncookie=1\n", "APP", "cookie", "x\r\n[URLS]\nloginurl=evil",
          "[APP]\ncookie=x  [URLS] loginurl=evil\n" },
        { "lines without = kept", "[A]\njunk\nk=1\n", "A", "k", "2", "[A]\njunk\nk=2\n" },
    };
    // The rows show that a replaced line keeps everything up to "=" but loses the spaces around
    // the old value. A new key goes after the section's last non-blank line. Each CR or LF in a
    // value becomes a space, so the value stays on one line.
    for (const auto& c : cases) {
        IniText ini(c.before);
        ini.Set(c.section, c.key, c.value);
        EXPECT_EQ(ini.Text(), c.after) << c.name;
    }
    // The explicit length 15 keeps the NUL and drops the literal's final newline. The write finds
    // the second [A] and keeps the leading binary bytes, and the replaced last line also ends
    // without a newline.
    IniText binary(std::string("\x01\x02[A]\x00\xFF\n[A]\nk=1\n", 15));
    binary.Set("A", "k", "2");
    EXPECT_EQ(binary.Text(), std::string("\x01\x02[A]\x00\xFF\n[A]\nk=2\n", 15));
}

TEST(ParseProfileInt, ReadsLeadingDigitsAfterBlanksAndASign) {
    // Rows follow leading-number reading: blanks and one sign are skipped, and decimal digits run
    // until the first other character, so "0x10" reads 0. 4294967297 is 2^32 + 1 and reads 1, so a
    // too-large value wraps modulo 2^32 instead of being capped.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        { "0", 0 },  { "1", 1 },      { "2", 2 },          { "-1", -1 },
        { "+7", 7 }, { "12abc", 12 }, { "abc", 0 },        { "  42", 42 },
        { "-", 0 },  { "0x10", 0 },   { "4294967297", 1 }, { "-2147483648", -2147483647 - 1 },
    };
    for (const auto& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.value) << c.text;
}

// Points the executable path into a temporary directory before each test and clears the override
// after, so every config file lives only there.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { platform::OverrideExecutablePath((dir / "Tlvc").string()); }
    void TearDown() override { platform::OverrideExecutablePath(""); }
    test::TempDir dir;
};

TEST_F(ConfigFiles, EveryKeyHasItsDefaultWithoutAnyFile) {
    EXPECT_EQ(ReadConfigString(config::LOGIN_URL), "http://www.talvane.example/mclient.html");
    EXPECT_EQ(ReadConfigString(config::KX_MAIN_URL), "");
    EXPECT_EQ(ReadConfigString(config::GAME_VIEW_URL), "http://www.talvane.example/");
    EXPECT_EQ(ReadConfigString(config::SUGGEST_URL), "http://www.talvane.example/auth/mclient/mc_feedback.php");
    EXPECT_EQ(ReadConfigString(config::MAIN_PAGE), "http://www.talvane.example");
    EXPECT_EQ(ReadConfigString(config::RESOURCE_URL_UPDATE), "http://www.talvane.example/220_9/");
    EXPECT_EQ(ReadConfigString(config::RESOURCE_URL_CLEAR_CACHE), "http://www.talvane.example/");
    EXPECT_EQ(ReadConfigString(config::LOG_STAT), "http://service.talvane.example/mc_log");
    EXPECT_EQ(ReadConfigString(config::LOG_UNINSTALL_REASON), "http://service.talvane.example/mc_rea");
    EXPECT_EQ(ReadConfigString(config::FLASH_TIP), "http://service.talvane.example/mc_msg");
    EXPECT_EQ(ReadConfigString(config::VERSION_URL), "http://service.talvane.example/mc_version");
    EXPECT_EQ(ReadConfigInt(config::SHADOW_WND), 1);
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "");
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "");
    EXPECT_EQ(ReadConfigString(config::UPGRADE_CHANNEL), "a");
    EXPECT_EQ(ReadConfigString(config::PRODUCT_NAME), "Talvane");
    EXPECT_TRUE(fs::is_empty(dir.Path()));  // reading never creates anything
}

TEST_F(ConfigFiles, ReadsAreFreshCaseInsensitiveAndCut) {
    // The file spells section and key names in other case than the entries do.
    dir.Write("urls.config", "[urls]\nLOGINURL=http://127.0.0.1:1/login\n[window]\nShadowWnd=abc\n");
    EXPECT_EQ(ReadConfigString(config::LOGIN_URL), "http://127.0.0.1:1/login");
    EXPECT_EQ(ReadConfigInt(config::SHADOW_WND), 0);  // text that is no number reads as 0

    // A 309-character value, cut on reading to 259 bytes. Each read opens the file afresh, so the
    // rewrite is seen at once.
    dir.Write("urls.config", "[URLS]\nloginurl=http://h/" + std::string(300, 'x') + "\n[WINDOW]\nshadowwnd=-1\n");
    std::string cut = ReadConfigString(config::LOGIN_URL);
    EXPECT_EQ(cut.size(), 259u);
    EXPECT_EQ(cut, ("http://h/" + std::string(300, 'x')).substr(0, 259));
    EXPECT_EQ(ReadConfigInt(config::SHADOW_WND), -1);

    std::string chinese;
    while (chinese.size() < 300) chinese += "微";
    dir.Write("Config.ini", "[CONFIG]\nNAME=" + chinese + "\n");
    // Each of these characters takes three bytes in UTF-8. A 259-byte cut would end inside the
    // 87th character, so the cut drops back to 258.
    EXPECT_EQ(ReadConfigString(config::PRODUCT_NAME), chinese.substr(0, 258));  // 86 whole characters

    dir.Write("urls.config", "[WINDOW]\nshadowwnd=\n");
    EXPECT_EQ(ReadConfigInt(config::SHADOW_WND), 1);  // an empty value reads as the default
}

TEST_F(ConfigFiles, EachLinkTakesItsOwnKeyAndOnlyAWebAddress) {
    struct Link {
        const ConfigString& entry;
        const char* key;
        const char* builtIn;
    };
    // Each link's config entry, the key it must read, and the address given when the key is absent
    // or its value is refused.
    const Link links[] = {
        { config::ACCOUNT_INFO_LINK, "accountinfourl", "http://account.talvane-id.example/index.php?r=site/MenuInfo" },
        { config::MODIFY_PASSWORD_LINK, "modifypwdurl",
          "http://account.talvane-id.example/index.php?r=site/MenuAcctSafe" },
        { config::NEWS_LINK, "newsurl", "http://www.talvane.example/news/index" },
        { config::LAUNCHER_FORUM_LINK, "forumurl", "http://bbs.talvane.example/" },
        { config::CUSTOMER_SERVICE_LINK, "kefuurl", "http://kf.talvane.example/kf" },
        { config::GAME_FORUM_LINK, "gameforumurl", "http://bbs.talvane.example/forum.php" },
    };
    struct Value {
        const char* written;  // nullptr: no line for the key
        bool taken;
    };
    // Only an http or https address, scheme in any case, with a host and no spaces is taken. An
    // empty value, other schemes and bare host text are refused.
    const Value values[] = {
        { nullptr, false },
        { "", false },
        { "http://127.0.0.1:8080/page?id=1", true },
        { "HTTPS://operator.example/", true },
        { "ftp://operator.example/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "operator.example/page", false },
        { "http://", false },
        { "http:///path", false },
        { "http://operator.example/a page", false },
    };
    for (const Link& link : links) {
        EXPECT_EQ(link.entry.key, std::string(link.key));
        for (const Value& value : values) {
            SCOPED_TRACE(std::string(link.key) + "=" + (value.written ? value.written : "(none)"));
            // Every other link's key carries an address of its own: a link reads its key only.
            std::string text = "[URLS]\n";
            // The other five link keys hold addresses of their own, so a link that read the wrong
            // key would return one of them.
            for (const Link& other : links) {
                if (&other != &link) text += std::string(other.key) + "=http://other.example/" + other.key + "\n";
            }
            if (value.written) text += std::string(link.key) + "=" + value.written + "\n";
            dir.Write("urls.config", text);
            // A refused value gives the built-in address, not an empty string.
            EXPECT_EQ(ReadConfigUrl(link.entry), value.taken ? value.written : link.builtIn);
        }
    }
}

TEST_F(ConfigFiles, WritesCreateTheFileAndKeepEverythingElse) {
    // With no urls.config yet, the write creates it holding just the section and key.
    WriteConfigString(config::APP_COOKIE, "token=1;x");
    EXPECT_EQ(dir.Read("urls.config"), "[APP]\ncookie=token=1;x\n");
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "token=1;x");

    const std::string original = "# operator file\r\n[URLS]\r\nloginurl=http://h/\r\n[WINDOW]\r\nshadowwnd=1\r\n";
    dir.Write("urls.config", original);
    // The replace keeps the operator's comment line and the CRLF line ends.
    WriteConfigInt(config::SHADOW_WND, 0);
    EXPECT_EQ(dir.Read("urls.config"),
              "# operator file\r\n[URLS]\r\nloginurl=http://h/\r\n[WINDOW]\r\nshadowwnd=0\r\n");
    WriteConfigInt(config::MAXIMIZE_WINDOW, 1);
    // File, section and key are given by hand in other case and still find the line
    // MAXIMIZE_WINDOW wrote; 7 would show only if the key were missing.
    EXPECT_EQ(ReadConfigInt("urls.config", "window", "MAXIMIZE-WINDOW", 7), 1);
    EXPECT_EQ(ReadConfigString(config::LOGIN_URL), "http://h/");

    // update\upgrade.ini lives in a directory of its own, which a write does not make.
    WriteConfigInt(config::UPGRADE_NEED, 1);
    // Without the update directory the write creates nothing.
    EXPECT_FALSE(fs::exists(dir / "update"));
    fs::create_directories(dir / "update");
    WriteConfigInt(config::UPGRADE_NEED, 1);
    WriteConfigString(config::UPGRADE_EXE, "upgrade_1.2.0.0.exe");
    // Both upgrade keys go into one [UPGRADE] section, in the order they were written.
    EXPECT_EQ(dir.Read("update/upgrade.ini"), "[UPGRADE]\nneed=1\nupgrade-exe=upgrade_1.2.0.0.exe\n");
    WriteConfigString(config::UPGRADE_EXE, "");
    // An empty value keeps the key line, with nothing after "=".
    EXPECT_EQ(dir.Read("update/upgrade.ini"), "[UPGRADE]\nneed=1\nupgrade-exe=\n");
}

TEST_F(ConfigFiles, ADefaultLosesItsTrailingSpacesLikeAValue) {
    // A default loses its trailing spaces and tabs but keeps its leading ones; a default of only
    // spaces becomes empty.
    EXPECT_EQ(ReadConfigString("urls.config", "URLS", "missing", "  http://h/ \t  "), "  http://h/ \t");
    EXPECT_EQ(ReadConfigString("urls.config", "URLS", "missing", "   "), "");
    dir.Write("urls.config", "[URLS]\nquoted=\"x  \"\n");
    EXPECT_EQ(ReadConfigString("urls.config", "URLS", "quoted", "d  "), "x  ") << "a value keeps what its quotes hold";
}

TEST_F(ConfigFiles, AWriteGoesThroughLinksToTheFileTheyName) {
    // urls.config -> settings/urls.ini (relative); Config.ini -> chain.ini -> an absolute path.
    dir.Write("settings/urls.ini", "[APP]\ncookie=old\n");
    // A relative link target resolves from the link's own directory.
    fs::create_symlink("settings/urls.ini", dir / "urls.config");
    dir.Write("elsewhere/config.ini", "[CONFIG]\nNAME=old\n");
    fs::create_symlink(dir / "elsewhere/config.ini", dir / "chain.ini");
    fs::create_symlink("chain.ini", dir / "Config.ini");

    // Both writes must land in the final target of each chain and leave every link in place.
    WriteConfigString(config::APP_COOKIE, "new");
    WriteConfigString("Config.ini", "CONFIG", "NAME", "renamed");

    EXPECT_TRUE(fs::is_symlink(dir / "urls.config"));
    EXPECT_EQ(dir.Read("settings/urls.ini"), "[APP]\ncookie=new\n");
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "Config.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "chain.ini"));
    EXPECT_EQ(dir.Read("elsewhere/config.ini"), "[CONFIG]\nNAME=renamed\n");
    EXPECT_EQ(ReadConfigString(config::PRODUCT_NAME), "renamed");
    // Nothing is left beside the links or their targets.
    auto count = [](const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    // dir holds urls.config, Config.ini, chain.ini, settings and elsewhere: five entries, so no
    // temporary file stayed behind.
    EXPECT_EQ(count(dir.Path()), 5);
    EXPECT_EQ(count(dir / "settings"), 1);
    EXPECT_EQ(count(dir / "elsewhere"), 1);
}

TEST_F(ConfigFiles, AFileThatCannotBeReadIsNeverReplaced) {
    fs::create_directories(dir / "urls.config");  // a directory where the file should be
    WriteConfigString(config::APP_COOKIE, "x");
    EXPECT_TRUE(fs::is_directory(dir / "urls.config"));
    // Reading where a directory stands gives the key's default.
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "");
}

TEST_F(ConfigFiles, ClientFileVersionComesFromTheExecutable) {
    // The built client carries 1.1.6.0. A missing file, and one that starts like an ELF file but
    // holds no version, both give 1.0.0.0.
    platform::OverrideExecutablePath(TLVC_PATH);
    EXPECT_EQ(ClientFileVersion(), "1.1.6.0");
    platform::OverrideExecutablePath((dir / "Tlvc").string());
    EXPECT_EQ(ClientFileVersion(), "1.0.0.0");  // no such file
    dir.Write("Tlvc",
              "\x7f"
              "ELF junk");
    EXPECT_EQ(ClientFileVersion(), "1.0.0.0");
}

}  // namespace
