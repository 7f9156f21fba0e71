#include "launcher/PlatformPage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "net/HttpRequest.h"
#include "net/VHttpCallback.h"
#include "platform/ExecutablePath.h"
#include "platform/MessageQueue.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;

namespace {

TEST(PlatformPage, TheAddressIsSignedOverTheAccountsGbkBytesTheTimeAndTheKey) {
    // MD5 of "abc.1400000000.!%&*QX529dawn^$4".
    EXPECT_EQ(SignedPlatformPageUrl("http://kx.example/main.php", "abc", 1400000000),
              "http://kx.example/main.php?account=abc&time=1400000000"
              "&verify_key=e16e10b3df1aa8f2de9a79b6e4a61830");
    // "张三" is D5 C5 C8 FD in GBK, in the address and in the signed text.
    EXPECT_EQ(SignedPlatformPageUrl("http://kx.example/main.php", "张三", 1400000000),
              "http://kx.example/main.php?account=\xd5\xc5\xc8\xfd&time=1400000000"
              "&verify_key=88ba6e652ae9f539eec4eb861747cfe7");
    // The account goes in unencoded, whatever it holds; the time is a 64-bit number.
    EXPECT_EQ(SignedPlatformPageUrl("", "a b&c", 0).rfind("?account=a b&c&time=0&verify_key=", 0), 0u);
    EXPECT_NE(SignedPlatformPageUrl("", "abc", 4102444800).find("&time=4102444800&"), std::string::npos);
}

TEST(PlatformPage, TheConfiguredPageIsSignedAtTheCurrentTime) {
    test::TempDir program;
    platform::OverrideExecutablePath((program / "Tlvc").string());
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    auto signedAt = [](const std::string& url) {
        const std::size_t start = url.find("&time=") + 6;
        return std::stoll(url.substr(start, url.find('&', start) - start));
    };

    // Without kxmainurl the address is only the query.
    const std::int64_t before = now();
    std::string url = SignedPlatformPageUrl("abc");
    const std::int64_t after = now();
    EXPECT_EQ(url.rfind("?account=abc&time=", 0), 0u) << url;
    EXPECT_GE(signedAt(url), before);
    EXPECT_LE(signedAt(url), after);
    EXPECT_EQ(url, SignedPlatformPageUrl("", "abc", signedAt(url)));

    program.Write("urls.config", "[URLS]\nkxmainurl=http://kx.example/main.php\n");
    url = SignedPlatformPageUrl("abc");
    EXPECT_EQ(url, SignedPlatformPageUrl("http://kx.example/main.php", "abc", signedAt(url)));
    platform::OverrideExecutablePath("");
}

class PageReader : public VHttpCallback {
public:
    bool done { false };
    int code { -1 };
    std::string body;

    // Overridden from VHttpCallback:
    void OnHttpResult(HttpRequest*, int resultCode, const std::string& resultBody) override {
        done = true;
        code = resultCode;
        body = resultBody;
    }
};

// The operator's page (the simulator's) verifies the addresses the client signs, over real HTTP,
// and refuses one whose time or account was changed after signing.
TEST(PlatformPage, TheOperatorsPageVerifiesTheSignedAddress) {
    platform::MessageQueue::Instance().BindToCurrentThread();
    test::TempDir served;
    test::OperatorSimulator simulator(served.Path());
    const std::string page = simulator.BaseUrl() + "kxmain";
    const std::string signedByAbc = SignedPlatformPageUrl(page, "abc", 1400000000);
    struct Case {
        std::string url;
        const char* result;
        const char* account;
    } cases[] = {
        { signedByAbc, "verified", "abc" },
        { SignedPlatformPageUrl(page, "张三", 1700000000), "verified", "张三" },
        { page + "?account=abd" + signedByAbc.substr(signedByAbc.find("&time=")), "not verified", "abd" },
        { page + "?account=abc&time=1400000001" + signedByAbc.substr(signedByAbc.find("&verify_key=")), "not verified",
          "abc" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        PageReader reader;
        auto request = std::make_unique<HttpRequest>();
        ASSERT_TRUE(StartRequest(request.get(), c.url, &reader));
        request.release();  // the transfer machinery owns it now
        ASSERT_TRUE(platform::MessageQueue::Instance().PumpUntil([&] { return reader.done; }, 10s));
        EXPECT_EQ(reader.code, HTTP_RESULT_OK);
        EXPECT_NE(reader.body.find(std::string("<p id=\"result\">") + c.result + "</p>"), std::string::npos)
            << reader.body;
        EXPECT_NE(reader.body.find(std::string("<p id=\"account\">") + c.account + "</p>"), std::string::npos)
            << reader.body;
    }
}

}  // namespace
