#include "game/GTHtmlView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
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
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/PageProcesses.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

constexpr int WIDTH = 480;

bool EqualLetterCaseAside(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
constexpr int HEIGHT = 360;
// How long a page may take to come.
constexpr std::chrono::milliseconds WAIT = 15s;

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
    static bool Load(GTHtmlView& view, const std::string& url) { return test::LoadAndWait(view, url, WAIT); }
    static bool WaitForTitlePrefix(GTHtmlView& view, const std::string& prefix) {
        return test::WaitForTitlePrefix(view, prefix, WAIT);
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
    BridgeRegistration open = TheBridge().Register<BridgeSlot::OpenGameWindow>([&](int mode, const std::string& text) {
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
        BridgeRegistration login = TheBridge().Register<BridgeSlot::UserLoginSuccess>(
            [&](const std::string& account) { accounts.push_back(account); });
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
            ASSERT_TRUE(Pump([&] { return !caught.empty(); }, WAIT));
            ASSERT_EQ(caught.size(), 1u);
            // The browser writes the scheme and host in lower case; the rest stays as asked.
            EXPECT_TRUE(EqualLetterCaseAside(caught[0], c.target)) << caught[0];
            // Nothing loads after the cancelled navigation: the page is still the one that asked.
            test::TurnLoop(300ms);
            EXPECT_EQ(m_view.GetUrl(), page);
        } else {
            ASSERT_TRUE(Pump([&] { return m_view.GetDocumentTitle() == "blank"; }, WAIT));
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
    ASSERT_TRUE(Pump([&] { return asked.size() == 1; }, WAIT));
    EXPECT_EQ(asked[0], Page("blank.html?title=from-blank"));
    EXPECT_EQ(popup.GetUrl(), "");
    // Allowed into the other window's view: the page loads there, as the opener's new window.
    open = true;
    ASSERT_TRUE(Load(m_view, Page("links.html?click=named")));
    ASSERT_TRUE(Pump([&] { return popup.GetDocumentTitle() == "from-named"; }, WAIT));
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
            test::ClickAt(box->right - 16, box->bottom - 14);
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

    ASSERT_TRUE(Pump([&] { return m_view.GetDocumentTitle() == "second"; }, WAIT));
    bool done = false, ok = false;
    std::string result;
    ASSERT_TRUE(m_view.SetBodyHtml("<p id='p'>x</p>"));
    ASSERT_TRUE(m_view.CallScript("encodeURIComponent", { "a b" }, [&](bool k, const std::string& r) {
        done = true;
        ok = k;
        result = r;
    }));
    ASSERT_TRUE(Pump([&] { return done; }, WAIT));
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, "a%20b");
    done = false;
    ASSERT_TRUE(m_view.CallScript("noSuchFunction", {}, [&](bool k, const std::string&) {
        done = true;
        ok = k;
    }));
    ASSERT_TRUE(Pump([&] { return done; }, WAIT));
    EXPECT_FALSE(ok);
}

// A page that cannot be had shows the client's failure page in Chinese, never the engine's
// English text, and leaves a line in client.log; its "重试" loads the page once it can be had.
TEST_F(HtmlViewTest, AFailedPageShowsTheClientsFailurePageWhoseRetryLoadsItOnceItIsBack) {
    m_dir.Write("www/ok.html", "<!DOCTYPE html><title>ok</title><p>ok</p>");
    const std::string ok = m_server->BaseUrl() + "ok.html";
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::string url;
        const char* headline;
        std::function<void()> mendIt;
    } cases[] = {
        { "a server error", [&] { m_server->SetFault("/ok.html", test::OperatorSimulator::Fault::ServerError); }, ok,
          "服务器暂时无法响应（错误 500）", [&] { m_server->ClearFaults(); } },
        { "an operator that resets every connection", [&] { m_server->SetDown(true); }, ok, "无法连接到服务器",
          [&] { m_server->SetDown(false); } },
        { "an operator that is gone", [&] { m_server->StopServing(); }, ok, "无法连接到服务器",
          [&] { m_server->Restart(); } },
        { "an operator that takes the request and never answers", [&] { m_server->SetDown(true, true); }, ok,
          "无法连接到服务器", [&] { m_server->SetDown(false); } },
        { "a name that does not resolve", [] {}, "http://no-such-host.invalid/", "无法连接到服务器", nullptr },
    };
    platform::WebView::SetCommitTimeoutForTesting(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        m_view.Navigate(c.url);
        ASSERT_TRUE(Pump(
            [&] {
                return test::EvaluateAndWait(m_view, "document.querySelector('#failure h1').textContent") == c.headline;
            },
            WAIT));
        const std::optional<std::string> text = test::EvaluateAndWait(m_view, "document.body.innerText");
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(c.url), std::string::npos);
        EXPECT_NE(text->find("重试"), std::string::npos);
        EXPECT_EQ(text->find("修复"), std::string::npos);
        for (const char* english : { "Could not", "Error", "connect", "refused" })
            EXPECT_EQ(text->find(english), std::string::npos) << english;
        EXPECT_EQ(m_view.GetUrl(), c.url);
        EXPECT_NE(m_dir.Read("client.log").find("page: " + c.url), std::string::npos);
        if (!c.mendIt) continue;
        c.mendIt();
        ASSERT_TRUE(test::EvaluateAndWait(m_view, "document.getElementById('retry').click(), 1"));
        ASSERT_TRUE(WaitForTitlePrefix(m_view, "ok"));
    }

    // The game window's failure page also offers the repair, which the view hands to its window.
    int repairs = 0;
    m_view.RepairRequested.connect([&] { ++repairs; });
    m_view.SetOffersRepair(true);
    // A page of the operator's cannot ask for one itself.
    ASSERT_TRUE(Load(m_view, ok));
    ASSERT_TRUE(test::EvaluateAndWait(m_view, std::string("location.href = '") + FAILURE_ACTION_REPAIR + "', 1"));
    test::TurnLoop(300ms);
    EXPECT_EQ(repairs, 0);
    m_server->SetDown(true);
    m_view.Navigate(ok);
    ASSERT_TRUE(
        Pump([&] { return test::EvaluateAndWait(m_view, "document.getElementById('repair') ? 1 : 0") == "1"; }, WAIT));
    ASSERT_TRUE(test::EvaluateAndWait(m_view, "document.getElementById('repair').click(), 1"));
    ASSERT_TRUE(Pump([&] { return repairs == 1; }, WAIT));
    m_server->SetDown(false);
    platform::WebView::SetCommitTimeoutForTesting(0);
}

// The page process that shows every view ends: the page comes back by itself once; when it ends
// again soon after, the failure page offers "重试".
TEST_F(HtmlViewTest, APageWhoseProcessEndsIsLoadedAgainOnceThenGetsTheFailurePage) {
    m_dir.Write("www/ok.html", "<!DOCTYPE html><title>ok</title><p>ok</p>");
    ASSERT_TRUE(Load(m_view, m_server->BaseUrl() + "ok.html"));
    ASSERT_TRUE(test::EvaluateAndWait(m_view, "window.marker = 7, 1"));

    ASSERT_GT(test::KillPageProcesses(), 0);
    ASSERT_TRUE(Pump([&] { return test::EvaluateAndWait(m_view, "typeof window.marker") == "undefined"; }, WAIT))
        << "a new page, not the one whose process ended";
    ASSERT_TRUE(WaitForTitlePrefix(m_view, "ok"));

    ASSERT_GT(test::KillPageProcesses(), 0);
    ASSERT_TRUE(Pump(
        [&] {
            return test::EvaluateAndWait(m_view, "document.querySelector('#failure h1').textContent") == "页面意外关闭";
        },
        WAIT));
    ASSERT_TRUE(test::EvaluateAndWait(m_view, "document.getElementById('retry').click(), 1"));
    ASSERT_TRUE(WaitForTitlePrefix(m_view, "ok"));
    EXPECT_NE(m_dir.Read("client.log").find("the page process crashed"), std::string::npos);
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
