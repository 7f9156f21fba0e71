/*
 * Tests KXPopupFrame in two parts. First come rules checked without a display: layout from the
 * client size, hit-test zones, the caption made from a page title, and when load progress reveals
 * the view. Then real pop-ups are opened on the display with the program's skin, fed pages by an
 * operator simulator. An Owner target records each WM_POPUP_CLOSED, so the tests can check that a
 * pop-up reports its closing exactly once, and never when it is merely deleted. The fixture points
 * the executable path at a temporary directory, so that directory's skin and urls.config are what
 * the pop-ups read.
 */
#include "game/KXPopupFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/GameMessages.h"
#include "gt/GTResourceManager.h"
#include "gt/GTSkinNames.h"
#include "platform/ExecutablePath.h"
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
using namespace platform;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// ---- rules that need no display ----

TEST(PopupFrameRules, LayoutFollowsTheClientSize) {
    // Each skin entry is a name, an RGB colour, then width and height. The close (20 × 16) and
    // minimise (22 × 18) image sizes fix the button rectangles expected below.
    test::TempDir dir;
    ASSERT_TRUE(gttest::LoadSolidSkin(
        dir.Path(), {
                        { skin::MAINFRAME_BKG, 20, 40, 60, 600, 120 },
                        { skin::CHATPANEL_CTRLFRAME, 90, 90, 90, 12, 12 },
                        { std::string(skin::LOGIN_ICON_BTNMIN) + skin::STATE_NORMAL, 200, 0, 0, 22, 18 },
                        { std::string(skin::LOGIN_ICON_BTNCLOSE) + skin::STATE_NORMAL, 0, 200, 0, 20, 16 },
                    }));
    KXPopupFrame popup;
    // Only 700 × 535 is given at build time. Each case below calls OnSize directly, so layout is
    // checked with no window on the desktop.
    test::BuildWithoutDesktop(popup, 700, 535);
    struct Case {
        int width, height;
        // Worked for 700 wide: close right = 700 − 8 = 692, left = 692 − 20 = 672, bottom = 10 +
        // 16 = 26. Minimise right = 672 − 5 = 667, left = 667 − 22 = 645, bottom = 10 + 18 = 28.
        GTRect close, minimize, frame, view;
    };
    // Close: right edge W - 8, top 10; minimise: right edge 5 left of close. Frame: (2, 35) to
    // (W - 2, H - 2); the page one row below the frame's top line.
    const Case cases[] = {
        { 700, 535, { 672, 10, 692, 26 }, { 645, 10, 667, 28 }, { 2, 35, 698, 533 }, { 2, 36, 698, 533 } },
        { 1038, 631, { 1010, 10, 1030, 26 }, { 983, 10, 1005, 28 }, { 2, 35, 1036, 629 }, { 2, 36, 1036, 629 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The same pop-up is resized from one case to the next, so each layout must follow only
        // the current size and not the previous one.
        popup.OnSize(SIZE_RESTORED, c.width, c.height);
        EXPECT_EQ(popup.Background().Geometry(), (GTRect { 0, 0, c.width, c.height }));
        // The caption's rectangle is the same at both widths; it does not stretch with the window.
        EXPECT_EQ(popup.CaptionLabel().Geometry(), (GTRect { 33, 7, 363, 27 }));
        EXPECT_EQ(popup.CloseButton().Geometry(), c.close);
        EXPECT_EQ(popup.MinimizeButton().Geometry(), c.minimize);
        EXPECT_EQ(popup.InnerFrame().Geometry(), c.frame);
        EXPECT_EQ(popup.View().GetRect(), c.view);
    }
    // Background, frame, minimise, close, caption: the painting order.
    const std::vector<GTWidget*> order { &popup.Background(), &popup.InnerFrame(), &popup.MinimizeButton(),
                                         &popup.CloseButton(), &popup.CaptionLabel() };
    EXPECT_EQ(popup.Root().Children(), order);
    // The resource manager is a process-wide instance, so the solid skin is cleared here before
    // other tests run.
    GTResourceManager::Instance().Clear();
}

// HitTestAt is static and takes the point and the client size, so the zones are checked with no
// window. Offsets are measured from an edge, which lets one table serve both sizes.
TEST(PopupFrameRules, HitTestZones) {
    // A point as an offset from the left or right edge and from the top or bottom edge.
    struct Case {
        const char* what;
        int x;
        bool fromRight;
        int y;
        bool fromBottom;
        int zone;
    };
    // Bands, from the cases: left edge x ≤ 7, right edge within 8 of the right, bottom within 8 of
    // the bottom. Caption rows run from y 8 to 52, and the top edge stops 102 short of the right.
    // Above y 26 and within 117 of the right lies the buttons' strip, which is client area. At 700
    // wide, "buttons' strip" is (583, 25) → HTCLIENT.
    const Case cases[] = {
        { "top-left corner", 5, false, 5, false, HTTOPLEFT },
        { "top edge", 6, false, 7, false, HTTOP },
        { "top edge ends 102 short of the right", 103, true, 0, false, HTTOP },
        { "past the top edge: the buttons' strip", 102, true, 0, false, HTCLIENT },
        { "top-right corner", 1, true, 0, false, HTTOPRIGHT },
        { "right edge", 8, true, 100, false, HTRIGHT },
        { "inside the right edge", 9, true, 100, false, HTCLIENT },
        { "bottom-right corner", 1, true, 1, true, HTBOTTOMRIGHT },
        { "bottom edge", 100, false, 8, true, HTBOTTOM },
        { "above the bottom edge", 100, false, 9, true, HTCLIENT },
        { "bottom-left corner", 0, false, 1, true, HTBOTTOMLEFT },
        { "left edge", 7, false, 100, false, HTLEFT },
        { "inside the left edge", 8, false, 100, false, HTCLIENT },
        { "caption below the top edge", 100, false, 8, false, HTCAPTION },
        { "last caption row", 100, false, 52, false, HTCAPTION },
        { "below the caption", 100, false, 53, false, HTCLIENT },
        { "buttons' strip", 117, true, 25, false, HTCLIENT },
        { "left of the strip", 118, true, 25, false, HTCAPTION },
        { "below the strip", 117, true, 26, false, HTCAPTION },
    };
    for (auto [width, height] : { std::pair { 700, 535 }, std::pair { 1038, 631 } }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << width << " x " << height);
            // At 1038 × 631, "bottom edge" becomes (100, 631 − 8 = 623).
            const int x = c.fromRight ? width - c.x : c.x;
            const int y = c.fromBottom ? height - c.y : c.y;
            EXPECT_EQ(KXPopupFrame::HitTestAt(x, y, width, height), c.zone);
        }
    }
}

TEST(PopupFrameRules, CaptionForTitle) {
    std::string longChinese = "Talvane-";
    for (int i = 0; i < 600; ++i) longChinese += "中";
    // After the "Talvane-" prefix (8 bytes) is stripped, this title is 600 three-byte characters,
    // 1800 bytes, so it must be cut.
    const std::optional<std::string> longCaption = KXPopupFrame::CaptionForTitle(longChinese);
    struct Case {
        std::string title;
        std::optional<std::string> caption;
    };
    // Only an exact, case-sensitive "Talvane-" at the very start is stripped. Other titles pass
    // through unchanged, and any over 1024 bytes are cut to 1024. about:blank gives nullopt,
    // meaning the current caption is kept, as the display test below shows.
    const Case cases[] = {
        { "Talvane-充值中心", "充值中心" },
        { "Talvane 充值中心", "Talvane 充值中心" },
        { "talvane-x", "talvane-x" },
        { "x Talvane-y", "x Talvane-y" },
        { "Talvane-", "" },
        { "", "" },
        { "about:blank", std::nullopt },
        { std::string(5000, 'a'), std::string(1024, 'a') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 40));
        EXPECT_EQ(KXPopupFrame::CaptionForTitle(c.title), c.caption);
    }
    // A long title is cut at a character boundary.
    ASSERT_TRUE(longCaption);
    // 1024 / 3 = 341 whole characters, which is 1023 bytes; a 342nd would end at byte 1026, past
    // the limit.
    EXPECT_EQ(longCaption->size(), 1023u);
    EXPECT_EQ(longCaption->substr(longCaption->size() - 3), "中");
}

// A (0, 0) report is the idle one. The first idle report belongs to the creation's blank page, so
// nothing is shown until it has passed.
TEST(PopupFrameRules, ProgressShowsTheViewOnlyAfterTheFirstIdleReport) {
    using Report = std::pair<long, long>;
    struct Case {
        const char* what;
        std::vector<std::pair<Report, bool>> reports;  // each report and whether it shows the view
    };
    const Case cases[] = {
        { "the creation's blank page, then a page",
          { { { 40, 100 }, false },
            { { 100, 100 }, false },
            { { 0, 0 }, false },
            { { 30, 100 }, false },
            { { 100, 100 }, true },
            { { 0, 0 }, true } } },
        { "a failure before the first idle report is ignored",
          { { { -1, 100 }, false }, { { 0, 0 }, false }, { { -1, 100 }, true }, { { 99, 100 }, false } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `first` is declared afresh for each case and carries the state between reports. The same
        // (100, 100) report shows nothing before the first (0, 0) and shows the view after it.
        bool first = true;
        for (const auto& [report, shows] : c.reports) {
            SCOPED_TRACE(testing::Message() << report.first << ", " << report.second);
            EXPECT_EQ(KXPopupFrame::ProgressShowsView(first, report.first, report.second), shows);
        }
    }
}

// ---- pop-ups on the display ----

// The owner: keeps the pop-ups that WM_POPUP_CLOSED names, in arrival order.
class Owner : public platform::MessageTarget {
public:
    // Addresses are only compared; a recorded pop-up may already be deleted.
    std::vector<const KXPopupFrame*> closed;

protected:
    void OnMessage(platform::Message& message) override {
        // The closing pop-up's address arrives in wParam.
        if (message.id == WM_POPUP_CLOSED) closed.push_back(reinterpret_cast<const KXPopupFrame*>(message.wParam));
    }
};

// How long a pop-up's page may take to come.
constexpr std::chrono::milliseconds WAIT = 15s;

// Pop-ups on the display with the program's skin, pages from the operator simulator, and a
// program directory whose urls.config makes the simulator's 127.0.0.1 pages the operator's.
class PopupFrameTest : public test::RealDisplayTest {
protected:
    void SetUp() override {
        test::RealDisplayTest::SetUp();
        // Without a display the base fixture skips the test, and nothing below is set up.
        if (IsSkipped()) return;
        // The program directory becomes the temporary directory, so the skin and urls.config
        // written below are the ones the pop-ups read.
        platform::OverrideExecutablePath((m_dir.Path() / "Tlvc").string());
        m_dir.Write("www/index.html", "");
        m_server = std::make_unique<test::OperatorSimulator>(m_dir.Path() / "www");
        std::ifstream gif(TLV_DEFAULT_SKIN_DIR "/loading.gif", std::ios::binary);
        ASSERT_TRUE(gif);
        m_dir.Write("skin/default/loading.gif",
                    std::string(std::istreambuf_iterator<char>(gif), std::istreambuf_iterator<char>()));
        // This needs BaseUrl, so it can only be written after the simulator above has started.
        m_dir.Write("urls.config", "[URLS]\r\nmainpage=" + m_server->BaseUrl() + "game.html\r\n");
        ASSERT_TRUE(GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema"));
    }
    void TearDown() override {
        test::RealDisplayTest::TearDown();
        // The path is reset after the base teardown so later tests see the real executable's
        // directory again.
        platform::OverrideExecutablePath("");
    }

    // A pop-up as an opener makes it: created, owned by `m_owner`, shown.
    std::unique_ptr<KXPopupFrame> Open(int x, int y, int width = 700, int height = 535,
                                       std::uint32_t style = KXPopupFrame::STYLE_RESIZABLE) {
        auto popup = std::make_unique<KXPopupFrame>();
        EXPECT_TRUE(popup->CreateHostWindow(GTRect::FromSize(x, y, width, height), KXPopupFrame::DEFAULT_CAPTION,
                                            KXPopupFrame::EX_STYLE, style, nullptr));
        // The owner is set before showing so that every close notice from this pop-up reaches
        // m_owner.
        popup->SetOwner(m_owner.Id());
        popup->ShowWindow(SW_SHOW);
        return popup;
    }
    std::string Page(const std::string& pathAndQuery) const { return m_server->BaseUrl() + "pages/" + pathAndQuery; }
    // Lets whatever is under way arrive: late messages would show up in this time.
    static void Settle() { test::TurnLoop(300ms); }
    // Navigates and waits up to WAIT for the view's load, returning false if it does not finish.
    static bool Load(KXPopupFrame& popup, const std::string& url) {
        return test::LoadAndWait(
            popup.View(), [&] { popup.Navigate(url); }, WAIT);
    }

    std::unique_ptr<test::OperatorSimulator> m_server;
    Owner m_owner;
};

TEST_F(PopupFrameTest, CaptionFollowsTheTalvanePageTitleAndTheBlankPageKeepsTheOpenersCaption) {
    std::unique_ptr<KXPopupFrame> popup = Open(60, 60);
    popup->SetTitle("意见反馈");
    // The blank page the pop-up starts with has loaded: the opener's caption stays.
    ASSERT_TRUE(
        Pump([&] { return popup->View().GetUrl() == "about:blank" && !popup->View().Browser()->IsLoading(); }, WAIT));
    Settle();
    EXPECT_EQ(popup->CaptionLabel().Text(), "意见反馈");

    struct Case {
        const char* title;
        const char* caption;
    } cases[] = { { "Talvane-充值中心", "充值中心" }, { "Talvane 账号", "Talvane 账号" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(Load(*popup, Page("blank.html?title=" + std::string(c.title))));
        // The new title comes after the load completes, so it is waited for rather than read at
        // once.
        ASSERT_TRUE(Pump([&] { return popup->Title() == c.caption; }, WAIT));
        EXPECT_EQ(popup->CaptionLabel().Text(), c.caption);
        EXPECT_EQ(popup->GetWindowText(), c.caption);
    }
}

TEST_F(PopupFrameTest, APagesCloseWindowClosesItsOwnPopupOnce) {
    // Both orders are run, so only the page's own pop-up closes whether it was opened first or
    // second.
    for (int caller : { 0, 1 }) {
        SCOPED_TRACE(testing::Message() << "pop-up " << caller << " calls closeWindow");
        m_owner.closed.clear();
        std::unique_ptr<KXPopupFrame> popups[] = { Open(40, 40), Open(160, 120) };
        KXPopupFrame& calling = *popups[caller];
        KXPopupFrame& other = *popups[1 - caller];
        ASSERT_TRUE(Load(other, Page("blank.html?title=stays")));
        ASSERT_TRUE(Load(calling, Page("bridge.html?run=close")));
        ASSERT_TRUE(Pump([&] { return !m_owner.closed.empty(); }, WAIT));
        // The owner then lets the pop-up's window go; that says nothing more.
        calling.DestroyWindow();
        Settle();
        EXPECT_EQ(m_owner.closed, std::vector<const KXPopupFrame*> { &calling });
        EXPECT_TRUE(other.IsWindowVisible());
        m_owner.closed.clear();
        // Deleting both pop-ups, the still-open one included, must send no notice at all.
        popups[caller].reset();
        popups[1 - caller].reset();
        Settle();
        EXPECT_TRUE(m_owner.closed.empty()) << "deleting a pop-up tells nobody";
    }
}

TEST_F(PopupFrameTest, TheCloseButtonDestroysThePopupAndTellsTheOwnerOnce) {
    std::unique_ptr<KXPopupFrame> popup = Open(80, 80);
    ASSERT_TRUE(Load(*popup, Page("blank.html?title=Talvane-x")));
    const GTRect close = popup->CloseButton().Geometry();
    ASSERT_FALSE(close.IsEmpty());
    // Clicks the button's centre; at 700 wide that rectangle is (672, 10)-(692, 26), giving (682,
    // 18).
    ClickAt(*popup, close.left + close.Width() / 2, close.top + close.Height() / 2);
    ASSERT_TRUE(Pump([&] { return !popup->IsWindow(); }, 5s));
    Settle();
    EXPECT_EQ(m_owner.closed, std::vector<const KXPopupFrame*> { popup.get() });
    popup.reset();
    Settle();
    EXPECT_EQ(m_owner.closed.size(), 1u);
}

TEST_F(PopupFrameTest, ANewWindowReachesTheHookAndOpensInThePopupItGives) {
    std::unique_ptr<KXPopupFrame> popup = Open(40, 40);
    std::unique_ptr<KXPopupFrame> second;
    std::vector<std::string> asked;
    // Setting target.view hands the new window to the second pop-up's view. The bool argument is
    // left untouched here.
    popup->SetNewWindowHook([&](KXPopupFrame& from, NewWindowTarget& target, bool&, const std::string& url) {
        EXPECT_EQ(&from, popup.get());
        asked.push_back(url);
        second = Open(300, 200);
        target.view = &second->View();
    });
    ASSERT_TRUE(Load(*popup, Page("links.html?click=blank")));
    ASSERT_TRUE(Pump([&] { return second && second->Title() == "from-blank"; }, WAIT));
    EXPECT_EQ(asked, std::vector<std::string> { Page("blank.html?title=from-blank") });
    // The opener itself stays on its own page; the link opened elsewhere.
    EXPECT_EQ(popup->View().GetUrl(), Page("links.html?click=blank"));
}

TEST_F(PopupFrameTest, APopupDeletedFromInsideItsPagesCallsGoesQuietly) {
    // Each case deletes the pop-up while the browser is inside one of its calls to the client.
    enum Where { InTitleSignal, InNewWindowHook, InBridgeCall };
    struct Case {
        const char* what;
        Where where;
        const char* page;
    } cases[] = {
        { "title change", InTitleSignal, "blank.html?title=going" },
        { "new-window hook", InNewWindowHook, "links.html?click=blank" },
        { "bridge call", InBridgeCall, "bridge.html?run=signin" },
    };
    // Each case deletes the pop-up inside a callback and then waits. Passing means the delete
    // caused no crash and sent the owner no close notice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_owner.closed.clear();
        std::unique_ptr<KXPopupFrame> popup = Open(60, 60);
        // The creation's blank page finishes first, so the handlers below react only to the test
        // page.
        ASSERT_TRUE(Pump([&] { return !popup->View().Browser()->IsLoading(); }, WAIT));
        // Declared outside the switch so the bridge registration lasts through the navigation and
        // the pump.
        BridgeRegistration signIn;
        switch (c.where) {
            case InTitleSignal:
                popup->View().TitleChanged.connect([&](const std::string& title) {
                    if (title == "going") popup.reset();
                });
                break;
            case InNewWindowHook:
                popup->SetNewWindowHook(
                    [&](KXPopupFrame&, NewWindowTarget&, bool&, const std::string&) { popup.reset(); });
                break;
            case InBridgeCall:
                signIn = TheBridge().Register<BridgeSlot::UserLoginSuccess>([&](const std::string&) { popup.reset(); });
                break;
        }
        popup->Navigate(Page(c.page));
        // The pump ends once a callback has reset the pointer.
        ASSERT_TRUE(Pump([&] { return !popup; }, WAIT));
        Settle();
        EXPECT_TRUE(m_owner.closed.empty());
    }
}

TEST_F(PopupFrameTest, TheUserCannotDragAResizablePopupBelowItsMinimumSize) {
    struct Case {
        const char* what;
        std::uint32_t style;
        int width, height;
        GTSize after;
    } cases[] = {
        { "resizable", KXPopupFrame::STYLE_RESIZABLE, 800, 600, { 699, 534 } },
        { "fixed, smaller than the minimum", KXPopupFrame::STYLE_FIXED, 469, 415, { 469, 415 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KXPopupFrame> popup = Open(100, 100, c.width, c.height, c.style);
        ASSERT_TRUE(Pump([&] { return popup->IsWindowVisible(); }, WAIT));
        Settle();
        ASSERT_EQ(popup->GetClientRect(), (GTRect { 0, 0, c.width, c.height }));
        // Drag the bottom-right corner far up and left.
        int x = c.width - 2, y = c.height - 2;
        popup->ClientToScreen(x, y);
        synthetic::MoveTo(x, y);
        synthetic::Press(1);
        // Eight steps of 50 px move the pointer 400 px in each direction.
        for (int step = 1; step <= 8; ++step) synthetic::MoveTo(x - 50 * step, y - 50 * step);
        synthetic::Release(1);
        Settle();
        const GTRect client = popup->GetClientRect();
        EXPECT_EQ((GTSize { client.Width(), client.Height() }), c.after) << client.Width() << " x " << client.Height();
    }
}

}  // namespace
