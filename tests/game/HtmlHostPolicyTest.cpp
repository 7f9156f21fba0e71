/*
 * Checks two static queries of HtmlHostPolicy: whether an address is one of the login service's
 * pages, and which caption message boxes take from Config.ini in the program's directory. The
 * first is a table of addresses, each traced by name. The second points the program's path into a
 * temporary directory, and each case writes or removes Config.ini there before asking.
 */
#include "game/HtmlHostPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

namespace {

// The match is on the whole address. Scheme, host and path must equal a login page's with letter
// case aside, and only a query or fragment may follow. An https scheme, a leading space, a
// shortened file name, the same path on another host, or the page named inside another address's
// query are all ordinary.
TEST(HtmlHostPolicy, LoginServicePagesAreCaughtByTheirWholeAddress) {
    struct Case {
        const char* url;
        bool caught;
    } cases[] = {
        { "http://login.passport.example/sdo/Login/LoginCAPTCHA.php", true },
        { "http://login.passport.example/sdo/Login/LoginCAPTCHA.php?ticket=1&from=x", true },
        { "HTTP://LOGIN.PASSPORT.EXAMPLE/SDO/LOGIN/LOGINCAPTCHA.PHP", true },
        { "http://login.passport.example/sdo/Login/LoginEkey.php", true },
        { "http://login.passport.example/sdo/login/loginsdo.php#top", true },
        // The login path elsewhere, or a shorter or different address, is an ordinary navigation.
        { "http://www.talvane.example/sdo/Login/LoginCAPTCHA.php", false },
        { "http://www.talvane.example/?next=http://login.passport.example/sdo/Login/LoginCAPTCHA.php", false },
        { "http://login.passport.example/sdo/Login/LoginCAPTCHA.ph", false },
        { "http://login.passport.example/sdo/Login/", false },
        { "https://login.passport.example/sdo/Login/LoginCAPTCHA.php", false },
        { " http://login.passport.example/sdo/Login/LoginCAPTCHA.php", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HtmlHostPolicy::IsLoginServiceUrl(c.url), c.caught);
    }
}

class MessageBoxCaption : public ::testing::Test {
protected:
    // The program's path is made "Tlvc" inside the temporary directory, so the caption is looked
    // up in dir's Config.ini. TearDown clears the override so later tests see the real path.
    void SetUp() override { platform::OverrideExecutablePath((dir / "Tlvc").string()); }
    void TearDown() override { platform::OverrideExecutablePath(""); }
    test::TempDir dir;
};

// The caption is read anew at each call, because cases write different files with nothing else
// reset between them. A missing file or key gives "Talvane". Section and key match letter case
// aside, and an empty value stays empty. A value is cut to 255 bytes, and a multi-byte character
// that would cross the cut is dropped whole: 254 'n' and then a three-byte character give just the
// 254 'n'.
TEST_F(MessageBoxCaption, ComesFromConfigIniAtEachBox) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string caption;
    } cases[] = {
        { "no file", std::nullopt, "Talvane" },
        { "no key", "[CONFIG]\r\nother=1\r\n", "Talvane" },
        { "a name", "[config]\r\nname=塔尔瓦内 Online\r\n", "塔尔瓦内 Online" },
        { "an empty name", "[CONFIG]\r\nNAME=\r\n", "" },
        { "a long name", "[CONFIG]\nNAME=" + std::string(300, 'n'), std::string(255, 'n') },
        { "a long name cut between characters", "[CONFIG]\nNAME=" + std::string(254, 'n') + "汉字",
          std::string(254, 'n') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file so that "no file" really finds none. Removing a file
        // that is not there is not an error.
        std::filesystem::remove(dir / "Config.ini");
        if (c.file) dir.Write("Config.ini", *c.file);
        EXPECT_EQ(HtmlHostPolicy::MessageBoxCaption(), c.caption);
    }
}

}  // namespace
