/*
 * Drives the platform WebView against pages served by a local operator simulator, on a real
 * display held for exclusive use. In SetUp the WebViewTest fixture takes the display lock, sets a
 * scroll-bar environment variable, and starts the server. It then opens a visible popup window
 * with one view on it that offers the PAGE_METHODS to pages through window.external, and records
 * each finished load so Load can wait for it. Tests set the view's callbacks, navigate or run
 * script, and pump the message loop until a condition holds or WAIT passes. PageProcesses reads
 * /proc to find the browser's page processes that descend from this one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebViewWaits.h"

using namespace std::chrono_literals;
using platform::ExternalCall;
using platform::ScriptDialog;
using platform::ScriptValue;
using platform::WebView;
using platform::WindowRect;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// The snapshot test expects a snapshot of exactly these dimensions, since the view fills the
// window's client area.
constexpr int VIEW_WIDTH = 480;
constexpr int VIEW_HEIGHT = 360;
// How long a page or a script may take.
constexpr std::chrono::milliseconds WAIT = 15s;

// The browser's page processes below this process (their names, cut to 15 characters as the
// system keeps them, are WebKitWebProces).
std::set<int> PageProcesses() {
    namespace fs = std::filesystem;
    // Both maps are keyed by pid and filled from each /proc/<pid>/stat.
    std::map<int, int> parents;
    std::map<int, std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Skips entries such as "self" that are not all digits.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The name is taken between the first '(' and the last ')', so a name that itself holds
        // ')' is kept whole.
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        // Skips a file that could not be read, or a line too short to hold the state and parent
        // fields after ')'.
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        names[std::stoi(pid)] = stat.substr(open + 1, close - open - 1);
        // close + 2 is the state field; the parent pid starts after the next space, e.g. "123 (sh)
        // S 45 ..." has ')' at 7, 'S' at 9, a space at 10, and atoi reads 45 from 11.
        parents[std::stoi(pid)] = std::atoi(stat.c_str() + stat.find(' ', close + 2) + 1);
    }
    // /proc/self links to this process's own pid, the root of the search.
    std::set<int> below { std::stoi(fs::read_symlink("/proc/self", error).string()) };
    // Passes repeat until one adds nothing, so descendants at any depth are found whatever order
    // the map visits them in.
    for (bool grew = true; grew;) {
        grew = false;
        // insert only runs once the parent is already collected, and grew turns true only when the
        // pid was new.
        for (const auto& [pid, parent] : parents) grew |= below.count(parent) && below.insert(pid).second;
    }
    std::set<int> found;
    for (int pid : below) {
        // rfind with position 0 is a starts-with test against the 15-character name.
        if (names[pid].rfind("WebKitWebProces", 0) == 0) found.insert(pid);
    }
    return found;
}

class HostClient : public platform::WindowClient {
public:
    void OnClose() override {}
};

// A window on the display holding one web view, and the operator simulator serving the test
// pages (/pages/..., tools/opsim).
// The methods the test pages call on window.external.
constexpr platform::ExternalMethod PAGE_METHODS[] = {
    { "readLocalStorage", 0 }, { "writeLocalStorage", 1 }, { "readTrackInfo", 0 },
    { "popupWindow", 1 },      { "closeWindow", 0 },       { "OnUserLoginSuccess", 1 },
    { "OpenGameWindow", 2 },   { "GetShowType", 0 },       { "LogGameInfo", 1 },
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        // The display lock is taken before anything draws, and the scroll-bar setting before the
        // first view exists.
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        // Scroll bars that take room in the page (not ones that float over it), so that a page
        // showing one has a narrower client area than its window. Set before the first view
        // starts the browser's processes.
        m_scrollBars = std::make_unique<test::ScopedVariable>("GTK_OVERLAY_SCROLLING", "0");
        m_server = std::make_unique<test::OperatorSimulator>(m_dir.Path());
        m_window = OpenWindow(WindowRect { 40, 40, 40 + VIEW_WIDTH, 40 + VIEW_HEIGHT });
        ASSERT_TRUE(m_window);
        m_view = WebView::Create(*m_window, WindowRect { 0, 0, VIEW_WIDTH, VIEW_HEIGHT }, PAGE_METHODS);
        ASSERT_TRUE(m_view);
        // Watch must come after the view exists, and Load depends on it.
        Watch(*m_view, m_finished);
    }
    // The view is destroyed before its window, while the server and the display lock still exist.
    void TearDown() override {
        m_view.reset();
        m_window.reset();
    }

    std::unique_ptr<platform::Window> OpenWindow(const WindowRect& rect) {
        platform::WindowCreateParams params;
        params.rect = rect;
        params.style = platform::WS_POPUP | platform::WS_VISIBLE;
        std::unique_ptr<platform::Window> window;
        // The result is not checked here; on failure the caller gets a null pointer.
        platform::Window::Create(m_client, params, window);
        return window;
    }

    static void Watch(WebView& view, std::vector<std::string>& finished) {
        // finished is captured by reference, so it must outlive any load the view can still
        // finish.
        view.onLoadFinished = [&finished](const std::string& url) { finished.push_back(url); };
    }

    std::string Page(const std::string& pathAndQuery) const { return m_server->BaseUrl() + "pages/" + pathAndQuery; }

    // Loads a page into the test's view and waits until it has finished.
    bool Load(const std::string& url) {
        // The count is taken before navigating, so a finish left over from an earlier load cannot
        // end the wait; requiring IsLoading false as well waits out a page that goes on loading.
        const std::size_t before = m_finished.size();
        m_view->Navigate(url);
        return Pump([&] { return m_finished.size() > before && !m_view->IsLoading(); }, WAIT);
    }

    // The value of a script run in the page, or nothing when it failed or took too long.
    static std::optional<std::string> Run(WebView& view, const std::string& source) {
        return test::EvaluateAndWait(view, source, WAIT);
    }

    bool WaitForTitle(const std::string& title) {
        return Pump([&] { return m_view->Title() == title; }, WAIT);
    }
    bool WaitForTitlePrefix(const std::string& prefix) {
        // Used for pages whose title is a fixed prefix followed by a result.
        return Pump([&] { return m_view->Title().rfind(prefix, 0) == 0; }, WAIT);
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
    std::unique_ptr<test::ScopedVariable> m_scrollBars;
    std::unique_ptr<test::OperatorSimulator> m_server;
    HostClient m_client;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<WebView> m_view;
    std::vector<std::string> m_finished;
};

// AddressForLoading keeps ordinary characters and existing %XX escapes as they are, and writes
// other bytes, space and tab included, as uppercase %XX; empty stays empty.
TEST(WebViewAddress, BytesAnAddressCannotHoldArePercentEncoded) {
    struct Case {
        const char* given;
        const char* loaded;
    } cases[] = {
        { "http://kx.example/main.php?account=\xd5\xc5&time=1", "http://kx.example/main.php?account=%D5%C5&time=1" },
        { "http://a.example/a b\t", "http://a.example/a%20b%09" },
        { "http://a.example/%41?q=\xc3\xbc#f", "http://a.example/%41?q=%C3%BC#f" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(WebView::AddressForLoading(c.given), c.loaded);
    }
}

// ---- window.external ----

TEST_F(WebViewTest, PageScriptWritesReadsAndGetsTypedResultsSynchronously) {
    std::string stored;
    std::vector<std::string> methods;
    // Records each method in call order and answers with typed values; any method not listed gets
    // Undefined.
    m_view->onExternalCall = [&](const ExternalCall& call) {
        methods.push_back(call.method);
        if (call.method == "writeLocalStorage") stored = call.arguments.at(0);
        if (call.method == "readLocalStorage") return ScriptValue::Text(stored);
        if (call.method == "OpenGameWindow") return ScriptValue::Integer(41);
        if (call.method == "GetShowType") return ScriptValue::Boolean(true);
        return ScriptValue::Undefined();
    };
    ASSERT_TRUE(Load(Page("bridge.html?run=roundtrip")));
    ASSERT_TRUE(WaitForTitlePrefix("bridge:"));

    // The read within the same script sees the write; the integer is a number to the page
    // (41 + 1 is 42, not "411"), the boolean a boolean.
    EXPECT_EQ(m_view->Title(),
              "bridge:[\"stored text 中文\",\"number\",41,42,\"boolean\",true,\"undefined\",\"undefined\"]");
    // All six calls of the page's script arrive, in the order it makes them.
    EXPECT_EQ(methods, (std::vector<std::string> { "writeLocalStorage", "readLocalStorage", "OpenGameWindow",
                                                   "GetShowType", "closeWindow", "LogGameInfo" }));
}

// The handler opens a second window and view while the page's call is still waiting for its
// answer.
TEST_F(WebViewTest, HandlerMayOpenAnotherPageWhileTheCallerWaits) {
    std::unique_ptr<platform::Window> gameWindow;
    std::unique_ptr<WebView> game;
    std::vector<std::string> gameFinished;
    std::string gameTitleDuringCall = "not asked";
    m_view->onExternalCall = [&](const ExternalCall& call) {
        if (call.method != "OpenGameWindow") return ScriptValue::Undefined();
        gameWindow = OpenWindow(WindowRect { 600, 40, 920, 280 });
        game = WebView::Create(*gameWindow, WindowRect { 0, 0, 320, 240 });
        Watch(*game, gameFinished);
        game->Navigate(Page("blank.html?title=game"));
        // Asked for during the call, answered after it.
        game->RunScript("document.title", [&](bool, const std::string& title) { gameTitleDuringCall = title; });
        return ScriptValue::Integer(1);
    };
    ASSERT_TRUE(Load(Page("bridge.html?run=roundtrip")));
    ASSERT_TRUE(WaitForTitlePrefix("bridge:"));
    ASSERT_TRUE(game);
    // Waits for both the game page's finish and the script answer that was deferred until after
    // the call.
    ASSERT_TRUE(Pump([&] { return !gameFinished.empty() && gameTitleDuringCall != "not asked"; }, WAIT));
    EXPECT_EQ(game->Url(), Page("blank.html?title=game"));
}

// Every argument becomes text; values with no usable text, such as null or a function, become an
// empty string.
TEST_F(WebViewTest, ArgumentsOfAnyKindArriveAsTextsInTheMethodsCount) {
    std::vector<ExternalCall> calls;
    m_view->onExternalCall = [&](const ExternalCall& call) {
        calls.push_back(call);
        return ScriptValue::Undefined();
    };
    ASSERT_TRUE(Load(Page("bridge.html?run=types")));
    ASSERT_TRUE(WaitForTitlePrefix("bridge:"));
    EXPECT_EQ(m_view->Title(), "bridge:\"all calls returned\"");

    struct Expected {
        const char* method;
        std::vector<std::string> arguments;
    };
    const std::vector<Expected> expected {
        { "LogGameInfo", { "12" } },
        { "LogGameInfo", { "" } },                 // missing
        { "LogGameInfo", { "" } },                 // null
        { "LogGameInfo", { "" } },                 // undefined
        { "LogGameInfo", { "[object Object]" } },  // an object
        { "LogGameInfo", { "1,2" } },              // an array
        { "LogGameInfo", { "true" } },
        { "LogGameInfo", { "1.5" } },
        { "LogGameInfo", { "" } },                   // a function
        { "LogGameInfo", { "" } },                   // an object whose conversion throws
        { "LogGameInfo", { "" } },                   // a symbol
        { "LogGameInfo", { "\xEF\xBF\xBD lone" } },  // a lone surrogate
        { "OpenGameWindow", { "2", "" } },
        { "OpenGameWindow", { "3", "4" } },  // the extra argument is dropped
    };
    // ASSERT on the size first, so the loop cannot index past the recorded calls.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].arguments, expected[i].arguments);
    }
}

// The page and a frame inside it each make one call, and each call carries its own document's
// address.
TEST_F(WebViewTest, CallsCarryTheAddressOfTheDocumentThatMadeThem) {
    std::vector<ExternalCall> calls;
    m_view->onExternalCall = [&](const ExternalCall& call) {
        calls.push_back(call);
        return ScriptValue::Text("answer");
    };
    ASSERT_TRUE(Load(Page("bridge.html?run=frame")));
    ASSERT_TRUE(Pump([&] { return calls.size() == 2; }, WAIT));
    EXPECT_EQ(calls[0].arguments, std::vector<std::string> { "parent" });
    EXPECT_EQ(calls[0].pageUrl, Page("bridge.html?run=frame"));
    EXPECT_EQ(calls[1].arguments, std::vector<std::string> { "child" });
    EXPECT_EQ(calls[1].pageUrl, Page("bridge.html?run=child"));

    // A request made by hand that claims another site's address goes through without it.
    calls.clear();
    ASSERT_TRUE(Load(Page("bridge.html?run=forged")));
    ASSERT_TRUE(WaitForTitlePrefix("bridge:"));
    EXPECT_EQ(m_view->Title(), "bridge:\"sanswer\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, std::vector<std::string> { "forged" });
    // The forged call still reaches the handler and gets its answer, but with an empty page
    // address.
    EXPECT_EQ(calls[0].pageUrl, "");

    // Nor is the calls' address a place to go.
    std::vector<std::string> requested;
    m_view->onNavigationRequested = [&](platform::NavigationRequest& request) { requested.push_back(request.url); };
    // Setting location to the bridge's tlvexternal address must neither reach
    // onNavigationRequested nor make a call; the ordinary navigation 100 ms later shows the
    // handler was listening.
    ASSERT_TRUE(Run(*m_view,
                    "location.href = 'tlvexternal://call?m=LogGameInfo';"
                    "setTimeout(function () { location.href = '/pages/blank.html?title=after'; }, 100); ''"));
    ASSERT_TRUE(WaitForTitle("after"));
    EXPECT_EQ(requested, std::vector<std::string> { Page("blank.html?title=after") });
    // Still only the forged call: the tlvexternal navigation reached no handler.
    EXPECT_EQ(calls.size(), 1u);
}

// The oversized call is dropped, the page sees undefined, and its next call, "after", still
// arrives.
TEST_F(WebViewTest, OversizedCallReachesNoHandlerAndThePageGoesOn) {
    std::vector<ExternalCall> calls;
    m_view->onExternalCall = [&](const ExternalCall& call) {
        calls.push_back(call);
        return ScriptValue::Text("answer");
    };
    ASSERT_TRUE(Load(Page("bridge.html?run=oversized")));
    ASSERT_TRUE(WaitForTitlePrefix("bridge:"));
    EXPECT_EQ(m_view->Title(), "bridge:\"undefined\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, std::vector<std::string> { "after" });
}

// ---- the page's chrome ----

TEST_F(WebViewTest, ScriptDialogsGoToTheOwnerWhoAnswersThem) {
    std::vector<ScriptDialog> seen;
    m_view->onScriptDialog = [&](ScriptDialog& dialog) {
        // The copy is taken before the answer is filled in, so seen holds what the page asked.
        seen.push_back(dialog);
        dialog.confirmed = true;
        dialog.text = "typed 文字";
    };
    ASSERT_TRUE(Load(Page("dialogs.html?text=hello%20%E4%B8%AD%E6%96%87")));
    ASSERT_TRUE(WaitForTitlePrefix("dialogs:"));
    EXPECT_EQ(m_view->Title(), "dialogs:true:typed 文字");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, ScriptDialog::Kind::Alert);
    EXPECT_EQ(seen[0].message, "hello 中文");
    EXPECT_EQ(seen[1].kind, ScriptDialog::Kind::Confirm);
    EXPECT_EQ(seen[1].message, "Go on?");
    EXPECT_EQ(seen[2].kind, ScriptDialog::Kind::Prompt);
    EXPECT_EQ(seen[2].message, "Name?");
    EXPECT_EQ(seen[2].defaultText, "nobody");

    // Without an owner's answer, the page is told no.
    m_view->onScriptDialog = nullptr;
    ASSERT_TRUE(Load(Page("dialogs.html?text=again")));
    ASSERT_TRUE(WaitForTitlePrefix("dialogs:"));
    // With no handler, confirm gives false and prompt gives null.
    EXPECT_EQ(m_view->Title(), "dialogs:false:null");
}

TEST_F(WebViewTest, RightClickShowsNoMenu) {
    // The opaque colour of the page background that the query string asks for, read back from the
    // screen.
    constexpr std::uint32_t PAGE_COLOR = 0xFF2060A0;
    ASSERT_TRUE(Load(Page("color.html?c=2060a0")));
    int x = VIEW_WIDTH / 3, y = VIEW_HEIGHT / 3;
    // Turns the view-relative point into screen coordinates in place.
    m_window->ClientToScreen(x, y);
    // Waits until the page is actually painted, so the later pixel checks mean something.
    ASSERT_TRUE(Pump([&] { return synthetic::ReadScreenPixel(x, y) == PAGE_COLOR; }, WAIT));

    synthetic::MoveTo(x, y);
    // Button 3 is the right button in X numbering.
    synthetic::Press(3);
    synthetic::Release(3);
    // The page hears the click; a menu would open right after, below and right of the pointer.
    ASSERT_TRUE(WaitForTitle("contextmenu"));
    // Gives any menu time to appear before sampling.
    test::TurnLoop(500ms);
    // Samples a 7 × 7 grid, 16 px apart, in the square below and right of the pointer, where a
    // menu would open.
    for (int dy = 8; dy < 120; dy += 16) {
        for (int dx = 8; dx < 120; dx += 16) {
            SCOPED_TRACE(testing::Message() << "at +" << dx << ",+" << dy);
            EXPECT_EQ(synthetic::ReadScreenPixel(x + dx, y + dy), PAGE_COLOR);
        }
    }
}

TEST_F(WebViewTest, PagesShowNoScrollBarsButStillScroll) {
    ASSERT_TRUE(Load(Page("tall.html")));
    // A difference of 0 means no scroll bar takes room, even with the non-overlay bars asked for
    // in SetUp; the page still scrolls to 500.
    EXPECT_EQ(Run(*m_view, "String(window.innerWidth - document.documentElement.clientWidth)"), "0");
    EXPECT_EQ(Run(*m_view, "String(window.innerHeight - document.documentElement.clientHeight)"), "0");
    EXPECT_EQ(Run(*m_view, "window.scrollTo(0, 500); String(window.scrollY)"), "500");
}

// ---- navigation ----

TEST_F(WebViewTest, CancelledNavigationKeepsThePage) {
    // %3F and %3D keep "?title=gone" inside the value of the to= parameter.
    const std::string navigating = Page("navigate.html?to=/pages/blank.html%3Ftitle%3Dgone");
    std::vector<std::string> requested;
    bool cancel = true;
    m_view->onNavigationRequested = [&](platform::NavigationRequest& request) {
        requested.push_back(request.url);
        // cancel is read by reference, so changing it later changes the answer; the test's own
        // first load never matches.
        if (request.url.find("title=gone") != std::string::npos) request.cancel = cancel;
    };
    ASSERT_TRUE(Load(navigating));
    ASSERT_TRUE(Pump([&] { return requested.size() == 2; }, WAIT));
    EXPECT_EQ(requested[0], navigating);
    EXPECT_EQ(requested[1], Page("blank.html?title=gone"));
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }, WAIT));
    EXPECT_EQ(m_view->Url(), navigating);
    EXPECT_EQ(Run(*m_view, "document.title"), "navigate");
    // The cancelled navigation finishes no load, so only the first page's finish is counted.
    EXPECT_EQ(m_finished.size(), 1u);

    // So does the client's own navigation there.
    m_view->Navigate(Page("blank.html?title=gone"));
    // The client's own Navigate also passes through onNavigationRequested and is cancelled the
    // same way.
    ASSERT_TRUE(Pump([&] { return requested.size() == 3; }, WAIT));
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }, WAIT));
    EXPECT_EQ(m_view->Url(), navigating);
    EXPECT_EQ(Run(*m_view, "document.title"), "navigate");
    EXPECT_EQ(m_finished.size(), 1u);

    // The same navigation, allowed, leaves.
    cancel = false;
    ASSERT_TRUE(Load(navigating));
    EXPECT_TRUE(WaitForTitle("gone"));
}

TEST_F(WebViewTest, NewWindowRequestsCarryTheirAddressAndTarget) {
    std::vector<std::pair<std::string, std::string>> requests;
    // Every new-window request is refused after its address and target are recorded.
    m_view->onNewWindowRequested = [&](platform::NewWindowRequest& request) {
        requests.emplace_back(request.url, request.targetFrame);
        request.cancel = true;
    };
    ASSERT_TRUE(Load(Page("links.html?click=blank,named,open,plain")));
    // The link without a target navigates the page itself.
    ASSERT_TRUE(WaitForTitle("from-plain"));
    // The plain link makes no new-window request, so at most three arrive; their order is not
    // fixed, so they are sorted before comparing.
    ASSERT_TRUE(Pump([&] { return requests.size() >= 3; }, WAIT));
    std::sort(requests.begin(), requests.end());
    const std::vector<std::pair<std::string, std::string>> expected {
        { Page("blank.html?title=from-blank"), "_blank" },
        { Page("blank.html?title=from-named"), "help" },
        { Page("blank.html?title=from-open"), "" },
    };
    EXPECT_EQ(requests, expected);
}

TEST_F(WebViewTest, AllowedNewWindowLoadsInTheViewTheOwnerProvides) {
    std::unique_ptr<platform::Window> popupWindow;
    std::unique_ptr<WebView> popup;
    std::vector<std::string> popupFinished;
    std::vector<std::string> created;
    bool readyToShow = false;
    // The view returned here is where the new page loads; CreateRelated ties it to the opener.
    m_view->onCreateWindow = [&](const std::string& url) -> WebView* {
        created.push_back(url);
        popupWindow = OpenWindow(WindowRect { 600, 40, 920, 280 });
        popup = WebView::CreateRelated(*popupWindow, WindowRect { 0, 0, 320, 240 }, *m_view);
        Watch(*popup, popupFinished);
        popup->onReadyToShow = [&] { readyToShow = true; };
        return popup.get();
    };
    ASSERT_TRUE(Load(Page("links.html?click=named")));
    ASSERT_TRUE(Pump([&] { return !popupFinished.empty() && !popup->IsLoading(); }, WAIT));
    EXPECT_EQ(created, std::vector<std::string> { Page("blank.html?title=from-named") });
    EXPECT_EQ(popup->Url(), Page("blank.html?title=from-named"));
    EXPECT_TRUE(Pump([&] { return popup->Title() == "from-named"; }, WAIT));
    EXPECT_TRUE(readyToShow);
    // The opener keeps its page.
    EXPECT_EQ(Run(*m_view, "document.title"), "links");
}

// ---- events and content ----

TEST_F(WebViewTest, CommitTitleProgressAndFinishArrive) {
    std::vector<std::string> events;
    std::vector<double> progress;
    m_view->onNavigationCommitted = [&](const std::string& url) { events.push_back("commit " + url); };
    m_view->onTitleChanged = [&](const std::string& title) {
        // Empty titles are skipped, so only the document's two titles are counted.
        if (!title.empty()) events.push_back("title " + title);
    };
    m_view->onProgressChanged = [&](double value) { progress.push_back(value); };
    m_view->onLoadFinished = [&](const std::string& url) { events.push_back("finish " + url); };
    const std::string url = Page("title.html");
    m_view->Navigate(url);
    ASSERT_TRUE(Pump([&] { return std::count(events.begin(), events.end(), "title second") == 1; }, WAIT));

    // The title may come before or after the finish: it is the document's, not the load's.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "commit " + url);
    EXPECT_EQ(std::count(events.begin(), events.end(), "finish " + url), 1);
    const auto first = std::find(events.begin(), events.end(), "title first");
    // "title first" must come within the first three events, before the final "title second".
    EXPECT_LT(first - events.begin(), 3);
    EXPECT_EQ(events.back(), "title second");
    ASSERT_FALSE(progress.empty());
    // Progress never goes back, and ends at 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(WebViewTest, BodyHtmlScriptCallsAndSnapshot) {
    ASSERT_TRUE(Load(Page("blank.html?title=content")));
    EXPECT_TRUE(WaitForTitle("content"));

    bool replaced = false, answered = false;
    m_view->SetBodyHtml("<div id=\"fill\" style=\"position: fixed; inset: 0; background: #ff0000\">新</div>",
                        [&](bool ok) {
                            replaced = ok;
                            answered = true;
                        });
    ASSERT_TRUE(Pump([&] { return answered; }, WAIT));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(Run(*m_view, "document.getElementById('fill').textContent"), "新");

    // A page function called by name with text arguments, and one that does not exist.
    ASSERT_TRUE(Run(*m_view, "window.joinAll = function () { return [].join.call(arguments, '|'); }; ''"));
    std::optional<std::string> joined;
    bool missingFailed = false, missingAnswered = false;
    // Arguments with quotes, spaces and non-ASCII text must reach the function unchanged.
    m_view->CallScript("joinAll", { "a", "b c", "'\"", "末" },
                       [&](bool ok, const std::string& result) { joined = ok ? result : "failed"; });
    // A missing function is reported through ok being false, not by leaving the callback
    // unanswered.
    m_view->CallScript("noSuchFunction", {}, [&](bool ok, const std::string&) {
        missingFailed = !ok;
        missingAnswered = true;
    });
    ASSERT_TRUE(Pump([&] { return joined && missingAnswered; }, WAIT));
    EXPECT_EQ(*joined, "a|b c|'\"|末");
    EXPECT_TRUE(missingFailed);

    // The page shows its new body at one of its next frames.
    constexpr std::uint32_t RED = 0xFFFF0000u;
    std::optional<platform::WebSnapshot> shot;
    // Each outer pass asks for one snapshot and waits up to 5 s for it, repeating until the
    // bottom-right pixel of the fixed red div is red or 15 s pass.
    ASSERT_TRUE(Pump(
        [&] {
            bool answered = false;
            m_view->Snapshot([&](std::optional<platform::WebSnapshot> taken) {
                shot = std::move(taken);
                answered = true;
            });
            return Pump([&] { return answered; }, 5s) && shot && shot->Pixel(VIEW_WIDTH - 5, VIEW_HEIGHT - 5) == RED;
        },
        15s));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, VIEW_WIDTH);
    EXPECT_EQ(shot->height, VIEW_HEIGHT);
}

TEST_F(WebViewTest, ANewViewLoadsItsPagesInTheProcessAlreadyRunning) {
    ASSERT_TRUE(Load(Page("blank.html?title=first")));
    const std::set<int> running = PageProcesses();
    ASSERT_FALSE(running.empty());

    std::unique_ptr<platform::Window> window = OpenWindow(WindowRect { 600, 40, 920, 280 });
    std::unique_ptr<WebView> second = WebView::Create(*window, WindowRect { 0, 0, 320, 240 });
    ASSERT_TRUE(second);
    second->Navigate(Page("blank.html?title=second"));
    ASSERT_TRUE(Pump([&] { return second->Title() == "second"; }, WAIT));
    // Every page process seen now must already have been running before the second view loaded.
    for (int pid : PageProcesses()) EXPECT_EQ(running.count(pid), 1u) << "page process " << pid << " started";
    EXPECT_EQ(Run(*m_view, "document.title"), "first");

    // With the oldest view gone, the next view goes on with the one that is left.
    m_view.reset();
    // The third view reuses the second view's window, while the second view is still alive.
    std::unique_ptr<WebView> third = WebView::Create(*window, WindowRect { 0, 0, 320, 240 });
    ASSERT_TRUE(third);
    third->Navigate(Page("blank.html?title=third"));
    ASSERT_TRUE(Pump([&] { return third->Title() == "third"; }, WAIT));
    for (int pid : PageProcesses()) EXPECT_EQ(running.count(pid), 1u) << "page process " << pid << " started";
}

TEST_F(WebViewTest, ViewDestroyedInItsOwnCallbackHearsNothingMore) {
    bool scriptAnswered = false;
    // Destroys the view from inside its own callback, just after asking it for a script result.
    m_view->onLoadFinished = [&](const std::string&) {
        m_view->RunScript("document.title", [&](bool, const std::string&) { scriptAnswered = true; });
        m_view.reset();
    };
    m_view->Navigate(Page("blank.html"));
    ASSERT_TRUE(Pump([&] { return !m_view; }, WAIT));
    // Keeps the loop turning 300 ms so that an answer still pending would have had time to arrive.
    test::TurnLoop(300ms);
    EXPECT_FALSE(scriptAnswered);
}

}  // namespace
