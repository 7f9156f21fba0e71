#include "game/KXMainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Config.h"
#include "base/ConfigKeys.h"
#include "game/CPictureEx.h"
#include "game/GameFrameLayout.h"
#include "game/GameMessages.h"
#include "game/KXPopupFrame.h"
#include "gt/GTResourceManager.h"
#include "platform/Clipboard.h"
#include "platform/ExecutablePath.h"
#include "platform/NativePath.h"
#include "platform/PictureLoader.h"
#include "platform/ShellOpen.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/WebView.h"
#include "server/ResourceServer.h"
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// What the game page shows once it has fetched probe.js from the local server.
constexpr const char* PROBE_TITLE = "game:served from the cache";
// The game page's background, #1d5c3a.
constexpr std::uint32_t PAGE_RGB = 0x1D5C3A;
// How long the game page and the browser may take.
constexpr std::chrono::milliseconds WAIT = 15s;

// A message target standing in for the launcher.
class Launcher : public platform::MessageTarget {
public:
    std::vector<std::uint32_t> messages;

protected:
    void OnMessage(platform::Message& message) override { messages.push_back(message.id); }
};

bool CloseTo(std::uint32_t pixel, std::uint32_t rgb, int tolerance = 12) {
    for (int shift : { 0, 8, 16 }) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// A game window on the display as the launcher opens it: the program directory with its skin
// and urls.config, whose game page and notice service are the operator simulator's, and the
// local resource server serving the program's cache (update/), which holds probe.js.
class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        platform::OverrideExecutablePath((m_dir / "Tlvc").string());
        ASSERT_TRUE(GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema"));
        fs::create_directories(m_dir / "skin/default");
        fs::copy_file(TLV_DEFAULT_SKIN_DIR "/app_icon.png", m_dir / "skin/default/app_icon.png");
        m_dir.Write("www/index.html", "");
        m_dir.Write("update/probe.js", "tlvResourceLoaded('served from the cache');");
        m_sim = std::make_unique<test::OperatorSimulator>(m_dir / "www");
        m_dir.Write("urls.config",
                    "[URLS]\r\nmainpage=" + GamePage() + "\r\nflashtip=" + m_sim->BaseUrl() +
                        "mc_msg\r\nsuggesturl=" + m_sim->BaseUrl() +
                        "pages/blank.html?title=feedback\r\nresourceurl=http://res.talvane.example/\r\n");
        ASSERT_TRUE(m_server.StartResourceServer());
    }
    void TearDown() override {
        if (m_window) m_window->DestroyWindow();
        m_window.reset();
        m_server.StopResourceServer();
        GTResourceManager::Instance().Clear();
        platform::OverrideExecutablePath("");
    }

    std::string GamePage(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(m_sim->Port()) + "/pages/game.html?file=probe.js";
    }
    // Opens the game window as the launcher does.
    void Open(int width = GAME_FRAME_WIDTH, int height = GAME_FRAME_HEIGHT) {
        m_window = std::make_unique<KXMainFrame>();
        m_window->SetGameLaunch(GameLaunch { false, "", m_server.port, "127.0.0.1" });
        m_window->SetMainWindowTarget(m_launcher.Id());
        ASSERT_TRUE(m_window->CreateHostWindow(GTRect::FromSize(20, 20, width, height), "Talvane游戏", 0x40200,
                                               0x2070000, nullptr));
        m_window->ShowWindow(platform::SW_SHOW);
    }
    static bool WaitForTitle(GTHtmlView& view, const std::string& title) {
        return test::WaitForTitle(view, title, WAIT);
    }
    // Loads `url` in the view and waits until the page has fetched its file.
    static bool LoadGame(GTHtmlView& view, const std::string& url) {
        return test::LoadAndWait(
            view, [&] { view.Navigate(url); }, WAIT, [&] { return view.GetDocumentTitle() == PROBE_TITLE; });
    }
    // The sites the browser holds cached copies for.
    static std::vector<std::string> CachedSites() {
        std::optional<std::vector<std::string>> sites;
        platform::WebView::ListCachedSites([&](std::vector<std::string> list) { sites = std::move(list); });
        Pump([&] { return sites.has_value(); }, WAIT);
        return sites.value_or(std::vector<std::string> {});
    }
    // Asks for the cached sites until `done` holds for them (the browser writes its cache a
    // little after a page has loaded).
    static bool WaitForCachedSites(const std::function<bool(const std::vector<std::string>&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(CachedSites())) return true;
            test::TurnLoop(100ms);
        }
        return false;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
    static void RunScript(GTHtmlView& view, const std::string& source) {
        test::RunScriptAndWait(*view.Browser(), source, WAIT);
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
    std::unique_ptr<test::OperatorSimulator> m_sim;
    ResourceServer m_server;
    Launcher m_launcher;
    std::unique_ptr<KXMainFrame> m_window;
};

TEST_F(GameWindowTest, TheGamePageLoadsWithTheLocalServerInItsAddressAndFetchesThroughIt) {
    Open();
    GTHtmlView& view = m_window->GameView();
    EXPECT_FALSE(view.IsWindowVisible()) << "hidden until the page has loaded";
    ASSERT_TRUE(WaitForTitle(view, PROBE_TITLE)) << view.GetDocumentTitle();
    const std::string url = view.GetUrl();
    const std::string expected =
        GamePage() + "&client=1051&rpid=" + std::to_string(m_server.port) + "&ipid=127.0.0.1&v=";
    ASSERT_EQ(url.substr(0, expected.size()), expected);
    EXPECT_NE(url.find_first_of("0123456789-", expected.size()), std::string::npos);
    EXPECT_TRUE(Pump([&] { return view.IsWindowVisible(); }, WAIT));
    // The notice service was asked with the page load, for everything (no notice held yet).
    const auto requests = m_sim->Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const test::OperatorSimulator::Request& r) {
        return r.path == test::OperatorSimulator::NOTICE_PATH && r.query == "timeline=0";
    }));

    // The game page's log lines reach log.txt while the window is open.
    RunScript(view, "window.external.LogGameInfo('dealt 13 cards')");
    EXPECT_EQ(m_dir.Read("log.txt"), "dealt 13 cards\r\n");
}

TEST_F(GameWindowTest, TheLoadingAnimationStandsInForThePageFromTheWindowsFirstShowing) {
    fs::copy_file(TLV_DEFAULT_SKIN_DIR "/loading.gif", m_dir / "skin/default/loading.gif");
    Open();
    GTHtmlView& view = m_window->GameView();
    CPictureEx* picture = view.LoadingPicture();
    ASSERT_NE(picture, nullptr);
    // At once, a second before the page starts to load: the animation in the view's place, in
    // the middle of the window, drawn on the screen.
    EXPECT_FALSE(view.IsWindowVisible());
    EXPECT_TRUE(picture->IsWindowVisible());
    const GTRect place = picture->GetWindowRect();
    const GTRect window = m_window->GetWindowRect();
    ASSERT_FALSE(place.IsEmpty());
    EXPECT_NEAR(place.left + place.Width() / 2, window.left + window.Width() / 2, 40);
    EXPECT_NEAR(place.top + place.Height() / 2, window.top + window.Height() / 2, 80);
    EXPECT_TRUE(Pump(
        [&] {
            std::set<std::uint32_t> colours;
            for (int x = place.left; x < place.right; x += 2)
                colours.insert(synthetic::ReadScreenPixel(x, place.top + place.Height() / 2).value_or(0));
            return colours.size() > 2;
        },
        WAIT))
        << "the animation is drawn";

    // Once the page has loaded, the page shows and the animation goes.
    ASSERT_TRUE(WaitForTitle(view, PROBE_TITLE)) << view.GetDocumentTitle();
    ASSERT_TRUE(Pump([&] { return view.IsWindowVisible(); }, WAIT));
    EXPECT_TRUE(Pump([&] { return !picture->IsWindowVisible(); }, WAIT));
}

TEST_F(GameWindowTest, NoticesFromTheServiceRotateInTheTicker) {
    m_sim->SetNotices({
        { 9, "third", "", "0", 300 },
        { 3, "第一条公告", "http://www.talvane.example/news/3", "", 100 },
        { 5, "second", "http://www.talvane.example/news/5", "ff0000", 200 },
    });
    Open();
    ASSERT_TRUE(Pump([&] { return m_window->Notices().Notices().size() == 3; }, WAIT));
    EXPECT_FALSE(m_window->NoticeIcon().IsVisible());
    struct Step {
        const char* text;
        const char* link;
        GTColor color;
    } steps[] = {
        { "第一条公告", "http://www.talvane.example/news/3", 0x6E6E6E },
        { "second", "http://www.talvane.example/news/5", 0xFF0000 },
        { "third", "", 0x6E6E6E },
        { "第一条公告", "http://www.talvane.example/news/3", 0x6E6E6E },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        // The ticker's timer, as the window gets it.
        m_window->OnTimer(TIMER_NOTICE_ROTATE);
        const auto& links = m_window->NoticeLink().Links();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].text, step.text);
        EXPECT_EQ(links[0].target, step.link);
        EXPECT_EQ(links[0].normalColor, step.color);
        EXPECT_TRUE(m_window->NoticeIcon().IsVisible());
    }
    // The ticker is drawn in the bottom bar: its text colour shows in the link's place.
    test::TurnLoop(200ms);
    m_window->OnTimer(TIMER_NOTICE_ROTATE);
    ASSERT_EQ(m_window->NoticeLink().Links()[0].text, "second");
    const GTRect link = m_window->NoticeLink().Geometry();
    ASSERT_TRUE(Pump(
        [&] {
            for (int y = link.top; y < link.bottom; ++y) {
                for (int x = link.left; x < link.right; ++x) {
                    std::optional<std::uint32_t> pixel = synthetic::ReadWindowPixel(*m_window->Host(), x, y);
                    // 0xFF0000 is a platform colour value: blue.
                    if (pixel && CloseTo(*pixel, 0x0000FF, 60)) return true;
                }
            }
            return false;
        },
        5s));
}

TEST_F(GameWindowTest, CaptureStoresTheGameAreaAsJpegAndPutsTheWholeWindowOnTheClipboard) {
    struct Case {
        int width;
        int height;
    } cases[] = { { GAME_FRAME_WIDTH, GAME_FRAME_HEIGHT }, { 1200, 800 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Open(c.width, c.height);
        ASSERT_TRUE(WaitForTitle(m_window->GameView(), PROBE_TITLE));
        ASSERT_TRUE(Pump([&] { return m_window->GameView().IsWindowVisible(); }, WAIT));
        std::optional<KXMainFrame::CaptureResult> result;
        m_window->CaptureGameArea([&](const KXMainFrame::CaptureResult& r) { result = r; });
        ASSERT_TRUE(Pump([&] { return result.has_value(); }, WAIT));

        ASSERT_FALSE(result->file.empty());
        const fs::path file = platform::NativePath(result->file);
        EXPECT_EQ(file.parent_path(), m_dir / "CaptureScreen");
        std::ifstream in(file, std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::LoadedPicture picture;
        ASSERT_TRUE(
            platform::LoadPicture(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), 4096, picture));
        EXPECT_EQ(picture.width, c.width - 4);
        EXPECT_EQ(picture.height, c.height - 85);
        // The game page fills the picture: its background, not the window's frame.
        const std::uint32_t middle = picture.pixels[(picture.height / 2) * picture.width + 10];
        EXPECT_TRUE(CloseTo(middle, PAGE_RGB)) << Hex(middle);

        ASSERT_TRUE(result->copied);
        const std::optional<platform::ClipboardImage> copied = platform::ReadClipboardImage();
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(copied->width, c.width);
        EXPECT_EQ(copied->height, c.height);
        EXPECT_TRUE(CloseTo(copied->Pixel(2 + 10, 35 + picture.height / 2), PAGE_RGB));
        EXPECT_FALSE(CloseTo(copied->Pixel(c.width / 2, 5), PAGE_RGB)) << "the title bar is the window's";

        m_window->DestroyWindow();
    }
}

TEST_F(GameWindowTest, TheScreenshotFolderButtonShowsForFiveSecondsWithAWiderButtonStrip) {
    Open();
    const int width = GAME_FRAME_WIDTH;
    // A point of the title bar between the two strips' left edges: caption, or the strip's.
    const int x = width - 400;
    EXPECT_EQ(m_window->OnHitTest(x, 20), platform::HTCAPTION);
    m_window->OnCaptureClicked();
    EXPECT_TRUE(m_window->CaptureFolderButton().IsVisible());
    EXPECT_TRUE(m_window->CaptureFolderButton().IsEnabled());
    EXPECT_EQ(m_window->OnHitTest(x, 20), platform::HTCLIENT);

    std::vector<std::string> opened;
    platform::ScopedShellOpener opener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    m_window->CaptureFolderButton().Clicked.emit(&m_window->CaptureFolderButton());
    EXPECT_EQ(opened, std::vector<std::string> { (m_dir / "CaptureScreen").string() });
    EXPECT_FALSE(m_window->CaptureFolderButton().IsEnabled());
    EXPECT_TRUE(m_window->CaptureFolderButton().IsVisible());

    m_window->OnTimer(TIMER_CAPTURE_HINT);
    EXPECT_FALSE(m_window->CaptureFolderButton().IsVisible());
    EXPECT_EQ(m_window->OnHitTest(x, 20), platform::HTCAPTION);
}

TEST_F(GameWindowTest, TheBottomBarRechargesThroughThePageAndOpensTheForumInTheBrowser) {
    std::vector<std::string> opened;
    platform::ScopedShellOpener opener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    Open();
    GTHtmlView& view = m_window->GameView();
    ASSERT_TRUE(WaitForTitle(view, PROBE_TITLE));
    RunScript(view, "window.tlv_wd_open = function () { document.title = [].join.call(arguments, '|'); }");
    m_window->ChargeButton().Clicked.emit(&m_window->ChargeButton());
    EXPECT_TRUE(WaitForTitle(view, std::string("741|576|") + config::RECHARGE_URL + "|def")) << view.GetDocumentTitle();
    m_window->ForumButton().Clicked.emit(&m_window->ForumButton());
    EXPECT_EQ(opened, std::vector<std::string> { config::FORUM_URL });
}

// urls.config's gameforumurl is read at each click; when no browser opens, the line in the
// ticker's place says so and the ticker comes back when its time is up.
TEST_F(GameWindowTest, TheForumFollowsUrlsConfigAndALinkNoBrowserOpensIsSaidInTheTickersPlace) {
    std::vector<std::string> opened;
    platform::ScopedShellOpener opener([&](const std::string& target) {
        opened.push_back(target);
        return false;
    });
    Open();
    const std::string forum = m_sim->BaseUrl() + "pages/blank.html?title=forum";
    WriteConfigString(config::GAME_FORUM_LINK, forum);
    EXPECT_FALSE(m_window->LinkNotice().IsVisible());
    m_window->ForumButton().Clicked.emit(&m_window->ForumButton());
    EXPECT_EQ(opened, std::vector<std::string> { forum });
    EXPECT_TRUE(m_window->LinkNotice().IsVisible());
    EXPECT_EQ(m_window->LinkNotice().Text(), platform::LINK_NOT_OPENED_MESSAGE);
    EXPECT_EQ(m_window->LinkNotice().Geometry(), m_window->NoticeLink().Geometry());
    EXPECT_FALSE(m_window->NoticeLink().IsVisible());
    EXPECT_EQ(platform::ReadClipboardText(), forum);

    m_window->OnTimer(TIMER_LINK_NOTICE);
    EXPECT_FALSE(m_window->LinkNotice().IsVisible());
    EXPECT_TRUE(m_window->NoticeLink().IsVisible());
}

TEST_F(GameWindowTest, MaximisingShowsRestoreInsteadOfMaximize) {
    Open();
    struct Step {
        int type;
        bool maximizeShown;
    } steps[] = { { platform::SIZE_MAXIMIZED, false }, { platform::SIZE_RESTORED, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        // The size message the desktop sends when the window is maximised or restored.
        m_window->OnSize(step.type, 1280, 1000);
        EXPECT_EQ(m_window->MaximizeButton().IsVisible(), step.maximizeShown);
        EXPECT_EQ(m_window->RestoreButton().IsVisible(), !step.maximizeShown);
        EXPECT_EQ(m_window->GameView().GetRect(), GTRect::FromSize(2, 35, 1280 - 4, 1000 - 85));
    }
}

TEST_F(GameWindowTest, ClearingTheCacheRemovesTheLocalServersRecordsButNotAnotherSitesNorCookies) {
    Open();
    GTHtmlView& view = m_window->GameView();
    ASSERT_TRUE(WaitForTitle(view, PROBE_TITLE));
    RunScript(view, "document.cookie = 'seat=north; max-age=3600'");
    // Another site: the same file through the name localhost.
    ASSERT_TRUE(LoadGame(view, GamePage("localhost") + "&rpid=" + std::to_string(m_server.port) + "&ipid=localhost"));
    ASSERT_TRUE(WaitForCachedSites(
        [](const std::vector<std::string>& sites) { return Has(sites, "127.0.0.1") && Has(sites, "localhost"); }));

    // Another program's data in the player's home folder stays: this client hosts no plug-in.
    test::ScopedVariable home("HOME", (m_dir / "home").string());
    m_dir.Write("home/.macromedia/Flash_Player/#SharedObjects/X/127.0.0.1/game.sol", "saved");
    bool cleared = false;
    m_window->ClearGameCache([&] { cleared = true; });
    ASSERT_TRUE(Pump([&] { return cleared; }, WAIT));
    EXPECT_EQ(m_dir.Read("home/.macromedia/Flash_Player/#SharedObjects/X/127.0.0.1/game.sol"), "saved");
    const std::vector<std::string> sites = CachedSites();
    EXPECT_FALSE(Has(sites, "127.0.0.1"));
    EXPECT_TRUE(Has(sites, "localhost"));

    ASSERT_TRUE(LoadGame(view, GamePage() + "&rpid=" + std::to_string(m_server.port) + "&ipid=127.0.0.1"));
    const test::ScriptOutcome cookie = test::RunScriptAndWait(*view.Browser(), "document.cookie", WAIT);
    ASSERT_TRUE(cookie.finished);
    EXPECT_NE(cookie.value.find("seat=north"), std::string::npos);
}

TEST_F(GameWindowTest, NewWindowsOpenInPopUpsOnlyWhereTheRulesSay) {
    std::vector<std::string> opened;
    platform::ScopedShellOpener opener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    Open();
    GTHtmlView& view = m_window->GameView();
    ASSERT_TRUE(WaitForTitle(view, PROBE_TITLE));
    // Off the payment host: the user's browser.
    const std::string forum = m_sim->BaseUrl() + "pages/blank.html?title=forum";
    RunScript(view, "window.open('" + forum + "')");
    ASSERT_TRUE(Pump([&] { return !opened.empty(); }, WAIT));
    EXPECT_EQ(opened, std::vector<std::string> { forum });
    EXPECT_TRUE(m_window->Popups().empty());

    // On it: a pop-up of the client, 1038 × 631 on this screen, centred on the game window.
    RunScript(view, "window.open('http://pay.talvane.example/v2/pay.php?order=1')");
    ASSERT_TRUE(Pump([&] { return m_window->Popups().size() == 1; }, WAIT));
    KXPopupFrame& pay = *m_window->Popups()[0];
    const GTRect payRect = pay.GetWindowRect();
    EXPECT_EQ(payRect.Width(), NEW_POPUP_MAX_WIDTH);
    EXPECT_EQ(payRect.Height(), GAME_POPUP_HEIGHT);
    const GTRect game = m_window->GetWindowRect();
    EXPECT_NEAR(payRect.left + payRect.Width() / 2, game.left + game.Width() / 2, 1);
    EXPECT_NEAR(payRect.top + payRect.Height() / 2, game.top + game.Height() / 2, 1);

    // Closing the pop-up drops it from the game window's list.
    pay.DestroyWindow();
    ASSERT_TRUE(Pump([&] { return m_window->Popups().empty(); }, WAIT));

    // A pop-up the desktop refuses is no pop-up: nothing is kept, and the page's window.open
    // gets no window; the feedback window likewise.
    platform::Window::FailCreationsForTesting(KXPopupFrame::DEFAULT_CAPTION);
    RunScript(view, "window.refused = window.open('http://pay.talvane.example/v2/pay.php?order=2') === null");
    ASSERT_TRUE(Pump(
        [&] { return test::RunScriptAndWait(*view.Browser(), "String(window.refused)", WAIT).value == "true"; }, WAIT));
    EXPECT_TRUE(m_window->Popups().empty());
    m_window->CustomButton().Clicked.emit(&m_window->CustomButton());
    EXPECT_EQ(m_window->FeedbackPopup(), nullptr);
    platform::Window::FailCreationsForTesting("");

    // The feedback window: one at most; its links with a target open pop-ups that stay above.
    m_window->CustomButton().Clicked.emit(&m_window->CustomButton());
    KXPopupFrame* feedback = m_window->FeedbackPopup();
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->Title(), KXMainFrame::FEEDBACK_CAPTION);
    ASSERT_TRUE(WaitForTitle(feedback->View(), "feedback"));
    m_window->CustomButton().Clicked.emit(&m_window->CustomButton());
    EXPECT_EQ(m_window->FeedbackPopup(), feedback);
    opened.clear();
    RunScript(feedback->View(), "window.open('" + forum + "')");
    ASSERT_TRUE(Pump([&] { return !opened.empty(); }, WAIT)) << "a scripted window goes to the browser";
    RunScript(feedback->View(),
              "var a = document.createElement('a'); a.href = '/pages/blank.html?title=help'; a.target = 'help';"
              "document.body.appendChild(a); a.click();");
    ASSERT_TRUE(Pump([&] { return m_window->Popups().size() == 1; }, WAIT));
    KXPopupFrame& help = *m_window->Popups()[0];
    EXPECT_EQ(help.GetWindowRect().Height(), LINK_POPUP_HEIGHT);
    EXPECT_TRUE(help.GetExStyle() & platform::WS_EX_TOPMOST);
    EXPECT_TRUE(WaitForTitle(help.View(), "help"));
    EXPECT_EQ(opened.size(), 1u);

    feedback->DestroyWindow();
    ASSERT_TRUE(Pump([&] { return m_window->FeedbackPopup() == nullptr; }, WAIT));
}

TEST_F(GameWindowTest, DestroyingTheWindowClosesItsPopUpsStoresTheMaximizeStateAndTellsTheLauncher) {
    WriteConfigInt(config::MAXIMIZE_WINDOW, 1);
    Open();
    m_window->OpenFeedbackWindow(m_sim->BaseUrl() + "pages/blank.html", "feedback");
    KXPopupFrame* feedback = m_window->FeedbackPopup();
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(feedback->IsWindow());
    // The close button, as a click reaches it.
    m_window->CloseButton().Clicked.emit(&m_window->CloseButton());
    EXPECT_TRUE(m_window->IsWindow()) << "the window goes after the click";
    ASSERT_TRUE(Pump([&] { return !m_launcher.messages.empty(); }, WAIT));
    EXPECT_FALSE(m_window->IsWindow());
    // The feedback window went first, and told the game window so.
    EXPECT_EQ(m_window->FeedbackPopup(), nullptr);
    EXPECT_EQ(m_launcher.messages, std::vector<std::uint32_t> { WM_GAMEWND_CLOSED });
    EXPECT_EQ(ReadConfigInt(config::MAXIMIZE_WINDOW), 0);
    // The launcher releases the window on the message.
    m_window.reset();
}

}  // namespace
