#include "game/HtmlHostPolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

namespace {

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

TEST(HtmlHostPolicy, PagesHaveNoBorderAndNoScrollBars) {
    HtmlHostPolicy::HostInfo info = HtmlHostPolicy::GetHostInfo();
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, 12u);
    EXPECT_EQ(info.dwDoubleClick, 0u);
}

TEST(HtmlHostPolicy, UrlActionsAnswerTheSameInEveryZone) {
    constexpr std::uint32_t UNTOUCHED = 0xA5A5A5A5;
    struct Case {
        std::uint32_t action;
        std::uint32_t bufferSize;
        HRESULT hr;
        std::uint32_t policy;  // UNTOUCHED: nothing written
    } cases[] = {
        { 0x1200, 4, S_OK, URLPOLICY_ALLOW },  // ActiveX
        { 0x13FF, 8, S_OK, URLPOLICY_ALLOW },
        { 0x1200, 2, S_FALSE, UNTOUCHED },  // too small a buffer
        { 0x1200, 0, S_FALSE, UNTOUCHED },
        { 0x1400, 4, S_OK, URLPOLICY_ALLOW },  // running scripts
        { 0x15FF, 4, S_OK, URLPOLICY_ALLOW },
        { 0x1405, 4, S_OK, URLPOLICY_ALLOW },
        { 0x1406, 4, S_OK, URLPOLICY_DISALLOW },  // another site's data
        { 0x1406, 3, S_FALSE, UNTOUCHED },
        { 0x1605, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },  // Java in a page
        { 0x1C00, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0x1CFF, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0x11FF, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0x1600, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0x1D00, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0x2000, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
        { 0xFFFFFFFF, 4, INET_E_DEFAULT_ACTION, UNTOUCHED },
    };
    for (const char* url : { "http://www.talvane.example/", "http://127.0.0.1:4000/", "file:///tmp/a.html", "" }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(url) + " action " + std::to_string(c.action));
            std::uint8_t buffer[8];
            std::memset(buffer, 0xA5, sizeof buffer);
            EXPECT_EQ(HtmlHostPolicy::ProcessUrlAction(url, c.action, buffer, c.bufferSize), c.hr);
            std::uint32_t written;
            std::memcpy(&written, buffer, sizeof written);
            EXPECT_EQ(written, c.policy);
            EXPECT_EQ(buffer[4], 0xA5) << "nothing past 32 bits";
        }
    }
    EXPECT_EQ(HtmlHostPolicy::ProcessUrlAction("", 0x1400, nullptr, 4), S_FALSE);
}

TEST(HtmlHostPolicy, OnlyTheSecurityManagerServiceIsAnswered) {
    int manager = 0;
    const Guid other = IID_IDispatch;
    struct Case {
        const char* name;
        Guid service;
        Guid iid;
        HRESULT hr;
    } cases[] = {
        { "the security manager", IID_IInternetSecurityManager, IID_IInternetSecurityManager, S_OK },
        { "its service, another interface", IID_IInternetSecurityManager, other, E_NOINTERFACE },
        { "another service, its interface", other, IID_IInternetSecurityManager, E_NOINTERFACE },
        { "IUnknown", IID_IUnknown, IID_IUnknown, E_NOINTERFACE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* object = &object;
        EXPECT_EQ(HtmlHostPolicy::QueryService(c.service, c.iid, &manager, &object), c.hr);
        EXPECT_EQ(object, c.hr == S_OK ? static_cast<void*>(&manager) : nullptr);
    }
    EXPECT_EQ(
        HtmlHostPolicy::QueryService(IID_IInternetSecurityManager, IID_IInternetSecurityManager, &manager, nullptr),
        E_POINTER);
}

class MessageBoxCaption : public ::testing::Test {
protected:
    void SetUp() override { platform::OverrideExecutablePath((dir / "Tlvc").string()); }
    void TearDown() override { platform::OverrideExecutablePath(""); }
    test::TempDir dir;
};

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
        std::filesystem::remove(dir / "Config.ini");
        if (c.file) dir.Write("Config.ini", *c.file);
        EXPECT_EQ(HtmlHostPolicy::MessageBoxCaption(), c.caption);
    }
}

}  // namespace
