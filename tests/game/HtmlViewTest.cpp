#include "game/GTHtmlView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/CPictureEx.h"
#include "game/ExternalAPIDispatch.h"
#include "gt/GTWindow.h"
#include "platform/ExecutablePath.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;

namespace {

constexpr int WIDTH = 480;

bool EqualLetterCaseAside(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
constexpr int HEIGHT = 360;

// The test's window; its timers run while a modal box runs the main loop, so a test answers boxes
// from them.
class TestWindow : public GTWindow {
public:
    std::function<void(std::uint32_t)> onTimer;
    void OnTimer(std::uint32_t id) override {
        if (onTimer) onTimer(id);
    }
};

// A window on the display with one browser view over its whole client area, pages from the
// operator simulator, and a program directory whose urls.config names the simulator's address
// as the operator's (so 127.0.0.1 pages are the operator's and localhost ones are not).
class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        platform::OverrideExecutablePath((m_dir / "Tlvc").string());
        m_dir.Write("www/index.html", "");
        m_server = std::make_unique<test::OperatorSimulator>(m_dir / "www");
        // The program's loading animation, as the build draws it into the skin.
        std::ifstream gif(TLV_DEFAULT_SKIN_DIR "/loading.gif", std::ios::binary);
        ASSERT_TRUE(gif);
        m_dir.Write("skin/default/loading.gif",
                    std::string(std::istreambuf_iterator<char>(gif), std::istreambuf_iterator<char>()));
        m_dir.Write("urls.config", "[URLS]\r\nmainpage=" + m_server->BaseUrl() + "game.html\r\n");
        ASSERT_TRUE(m_window.CreateHostWindow(GTRect::FromSize(60, 60, WIDTH, HEIGHT),
                                              platform::WS_POPUP | platform::WS_VISIBLE, nullptr));
        ASSERT_TRUE(m_view.Create(m_window, GTRect::FromSize(0, 0, WIDTH, HEIGHT)));
        m_view.SetExternal(&TheBridge());
        m_view.DocumentCompleted.connect([this](const std::string& url) { m_completed.push_back(url); });
    }
    void TearDown() override {
        m_view.Destroy();
        m_window.DestroyWindow();
        platform::OverrideExecutablePath("");
    }

    std::string Page(const std::string& pathAndQuery, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(m_server->Port()) + "/pages/" + pathAndQuery;
    }
    static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
        return synthetic::PumpUntil(done, timeout);
    }
    bool Load(GTHtmlView& view, const std::string& url) {
        bool finished = false;
        sigc::connection c = view.DocumentCompleted.connect([&](const std::string&) { finished = true; });
        view.Navigate(url);
        const bool ok = Pump([&] { return finished; });
        c.disconnect();
        return ok;
    }
    bool WaitForTitlePrefix(GTHtmlView& view, const std::string& prefix) {
        return Pump([&] { return view.GetDocumentTitle().rfind(prefix, 0) == 0; });
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
    std::unique_ptr<test::OperatorSimulator> m_server;
    TestWindow m_window;
    GTHtmlView m_view;
    std::vector<std::string> m_completed;
};

TEST_F(HtmlViewTest, PageCallsTheBridgeSynchronouslyThroughTheView) {
    std::vector<std::pair<int, std::string>> opened;
    BridgeRegistration open = TheBridge().RegisterOpenGameWindow([&](int mode, const std::string& text) {
        opened.emplace_back(mode, text);
        return 7;
    });
    ASSERT_TRUE(Load(m_view, Page("bridge.html?run=roundtrip")));
    ASSERT_TRUE(WaitForTitlePrefix(m_view, "bridge:"));
    // The stored text read right after its write, then OpenGameWindow's integer as the page saw it.
    EXPECT_EQ(m_view.GetDocumentTitle(),
              "bridge:[\"stored text \u4e2d\u6587\",\"number\",7,8,\"boolean\",false,\"undefined\",\"undefined\"]");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(1, std::string("http://game.example/start")));
}

TEST_F(HtmlViewTest, OnlyTheOperatorsPagesSignIn) {
    struct Case {
        const char* host;
        bool signsIn;
    } cases[] = { { "127.0.0.1", true }, { "localhost", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::vector<std::string> accounts;
        BridgeRegistration login =
            TheBridge().RegisterUserLoginSuccess([&](const std::string& account) { accounts.push_back(account); });
        ASSERT_TRUE(Load(m_view, Page("bridge.html?run=signin", c.host)));
        ASSERT_TRUE(WaitForTitlePrefix(m_view, "bridge:"));
        EXPECT_EQ(accounts, c.signsIn ? std::vector<std::string> { "player" } : std::vector<std::string> {});
    }
}

TEST_F(HtmlViewTest, LoginServiceNavigationIsCaughtAndThePageStays) {
    struct Case {
        const char* target;
        bool caught;
    } cases[] = {
        { "http://login.passport.example/sdo/Login/LoginCAPTCHA.php?ticket=1", true },
        { "HTTP://LOGIN.PASSPORT.EXAMPLE/SDO/LOGIN/LOGINSDO.PHP", true },
        { "/pages/blank.html?back=http://login.passport.example/sdo/Login/LoginCAPTCHA.php", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::string> caught;
        sigc::connection conn = m_view.LoginUrlCaught.connect([&](const std::string& url) { caught.push_back(url); });
        const std::string page = Page("navigate.html?to=" + std::string(c.target));
        ASSERT_TRUE(Load(m_view, page));
        if (c.caught) {
            ASSERT_TRUE(Pump([&] { return !caught.empty(); }));
            ASSERT_EQ(caught.size(), 1u);
            // The browser writes the scheme and host in lower case; the rest stays as asked.
            EXPECT_TRUE(EqualLetterCaseAside(caught[0], c.target)) << caught[0];
            // Nothing loads after the cancelled navigation: the page is still the one that asked.
            synthetic::PumpUntil([] { return false; }, 300ms);
            EXPECT_EQ(m_view.GetUrl(), page);
        } else {
            ASSERT_TRUE(Pump([&] { return m_view.GetDocumentTitle() == "blank"; }));
            EXPECT_TRUE(caught.empty());
        }
        conn.disconnect();
    }
}

TEST_F(HtmlViewTest, NewWindowRequestsCarryTheirAddressAndOpenOnlyWhereAHandlerSays) {
    std::vector<std::string> asked;
    GTWindow other;
    ASSERT_TRUE(other.CreateHostWindow(GTRect::FromSize(600, 60, 320, 240), platform::WS_POPUP | platform::WS_VISIBLE,
                                       nullptr));
    GTHtmlView popup;
    ASSERT_TRUE(popup.Create(other, GTRect::FromSize(0, 0, 320, 240)));
    bool open = false;
    m_view.NewWindowRequestedUrl.connect([&](NewWindowTarget& target, bool& cancel, const std::string& url) {
        asked.push_back(url);
        if (open) {
            target.view = &popup;
        } else {
            cancel = true;
        }
    });
    // Refused: the request is told, nothing loads in the other view, and the page stays.
    ASSERT_TRUE(Load(m_view, Page("links.html?click=blank")));
    ASSERT_TRUE(Pump([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0], Page("blank.html?title=from-blank"));
    EXPECT_EQ(popup.GetUrl(), "");
    // Allowed into the other window's view: the page loads there, as the opener's new window.
    open = true;
    ASSERT_TRUE(Load(m_view, Page("links.html?click=named")));
    ASSERT_TRUE(Pump([&] { return popup.GetDocumentTitle() == "from-named"; }));
    EXPECT_EQ(asked.back(), Page("blank.html?title=from-named"));
    EXPECT_EQ(m_view.GetUrl(), Page("links.html?click=named"));
    popup.Destroy();
    other.DestroyWindow();
}

TEST_F(HtmlViewTest, ScriptDialogsShowTheClientsCaption) {
    m_dir.Write("Config.ini", "[CONFIG]\r\nNAME=Talvane牌桌\r\n");
    // Three boxes come in turn (alert, confirmation, prompt), each running the main loop until
    // answered. The window's timer clicks OK (which keeps the prompt's proposed text) on any box
    // under our caption that is on the screen; a box under another caption would stay unanswered.
    m_window.onTimer = [&](std::uint32_t) {
        if (std::optional<platform::WindowRect> box = synthetic::FindDesktopWindow("Talvane牌桌")) {
            // OK is the box's last button, at its lower right.
            synthetic::MoveTo(box->right - 16, box->bottom - 14);
            synthetic::Press(1);
            synthetic::Release(1);
        }
    };
    m_window.SetTimer(1, 200);
    m_view.Navigate(Page("dialogs.html?text=hello"));
    ASSERT_TRUE(Pump([&] { return m_view.GetDocumentTitle() == "dialogs:true:nobody"; }, 30s));
    m_window.KillTimer(1);
}

TEST_F(HtmlViewTest, SignalsScriptsBodyAndTheLoadingPicture) {
    std::vector<std::string> events;
    m_view.NavigateCompleted.connect([&](const std::string&) { events.push_back("navigate"); });
    m_view.DownloadCompleted.connect([&] { events.push_back("download"); });
    m_view.DocumentCompleted.connect([&](const std::string&) { events.push_back("document"); });
    std::vector<std::pair<long, long>> progress;
    m_view.ProgressChanged.connect([&](long p, long max) { progress.emplace_back(p, max); });
    ASSERT_TRUE(m_view.EnableLoadingIndicator());
    CPictureEx* picture = m_view.LoadingPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsLoaded());

    // The picture shows while the page loads (a slow page), centred in the view.
    m_server->SetSlow("/pages/title.html", 64, 100);
    bool shownWhileLoading = false;
    m_view.NavigateCompleted.connect([&](const std::string&) { shownWhileLoading = picture->IsWindowVisible(); });
    ASSERT_TRUE(Load(m_view, Page("title.html")));
    EXPECT_TRUE(shownWhileLoading);
    EXPECT_FALSE(picture->IsWindowVisible());
    const GTSize size = picture->PictureSize();
    const GTRect placed = picture->GetWindowRect();
    EXPECT_EQ(placed.Width(), size.width);
    // Child windows tell their rectangle in the parent's client coordinates.
    EXPECT_EQ(placed.left, (WIDTH - size.width) / 2);
    EXPECT_EQ(placed.top, (HEIGHT - size.height) / 2);
    m_view.MoveWindow(GTRect::FromSize(10, 20, 200, 100));
    EXPECT_EQ(picture->GetWindowRect().left, 10 + (200 - size.width) / 2);

    EXPECT_EQ(events, (std::vector<std::string> { "navigate", "download", "document" }));
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.back(), std::make_pair(0L, 0L)) << "idle after the load";
    EXPECT_EQ(progress[progress.size() - 2], std::make_pair(100L, 100L));

    ASSERT_TRUE(Pump([&] { return m_view.GetDocumentTitle() == "second"; }));
    bool done = false, ok = false;
    std::string result;
    ASSERT_TRUE(m_view.SetBodyHtml("<p id='p'>x</p>"));
    ASSERT_TRUE(m_view.CallScript("encodeURIComponent", { "a b" }, [&](bool k, const std::string& r) {
        done = true;
        ok = k;
        result = r;
    }));
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, "a%20b");
    done = false;
    ASSERT_TRUE(m_view.CallScript("noSuchFunction", {}, [&](bool k, const std::string&) {
        done = true;
        ok = k;
    }));
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_FALSE(ok);
}

TEST(HtmlViewWithoutBrowser, AnswersEmptyAndFalse) {
    GTHtmlView view;
    EXPECT_FALSE(view.CallScript("f"));
    EXPECT_FALSE(view.SetBodyHtml("x"));
    EXPECT_EQ(view.GetDocumentTitle(), "");
    EXPECT_FALSE(view.EnableLoadingIndicator());
    GTWindow unshown;
    EXPECT_FALSE(view.Create(unshown, GTRect::FromSize(0, 0, 10, 10)));
}

}  // namespace
