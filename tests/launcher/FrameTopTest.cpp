/*
 * Tests the launcher's top bar, CDlgFrameTop, in two settings. Without a desktop, FakeFrame takes
 * the launcher's place and records each page, move and menu request and each posted WM_SYSCOMMAND.
 * Meanwhile the fixture resizes the bar, clicks its widgets through a mouse builder and delivers
 * posted messages, to check layout, hit testing, tabs, the maximise and restore swap, links and
 * caption clicks. With a real display, OwnerWindow hosts the bar, keeps it placed by calling
 * FollowFrame on each move and size, and records system commands instead of obeying them. Every
 * fixture first loads a plain-colour skin whose picture sizes decide the layout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "launcher/CDlgFrameTop.h"
#include "platform/ShellOpen.h"
#include "tests/support/MouseInputBuilder.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;

namespace {

// The bar's background colour, as the skin below paints it.
constexpr std::uint32_t BAR_BACKGROUND = 0x282830;

// The bar's pictures in plain colours. The window buttons and the link buttons each have a width
// of their own, so the layout shows whose width places which button.
std::vector<gttest::SkinBlock> Skin() {
    // Appends the normal-state suffix to a skin name; the page buttons need separate checked and
    // unchecked pictures instead.
    auto normal = [](const char* name) { return std::string(name) + skin::STATE_NORMAL; };
    // Each block names a picture, then gives its red, green and blue, then its width and height.
    // The background's 40, 40, 48 matches BAR_BACKGROUND, and close at 20 by 20 becomes the
    // 20-wide, 20-high close rectangle of the layout test.
    return {
        { skin::FRAME_TOP_BKG, 40, 40, 48, 600, 71 },
        { normal(skin::LOGIN_ICON_BTNCLOSE), 200, 0, 0, 20, 20 },
        { normal(skin::LOGIN_ICON_BTNMAX), 0, 200, 0, 22, 20 },
        { normal(skin::LOGIN_ICON_BTNRESTORE), 0, 0, 200, 22, 20 },
        { normal(skin::LOGIN_ICON_BTNMIN), 200, 200, 0, 24, 20 },
        { normal(skin::BNFRAME_BTN_CUSTOMS), 0, 200, 200, 60, 26 },
        { normal(skin::BNFRAME_BTN_FORUM), 200, 0, 200, 62, 26 },
        { normal(skin::BNFRAME_BTN_NEWS), 100, 100, 100, 64, 26 },
        { std::string(skin::BNFRAME_BTN_GAME) + skin::STATE_NORMAL_CHECKED, 250, 150, 0, 112, 43 },
        { std::string(skin::BNFRAME_BTN_GAME) + skin::STATE_NORMAL_UNCHECKED, 120, 70, 0, 112, 43 },
        { std::string(skin::BNFRAME_BTN_KX) + skin::STATE_NORMAL_CHECKED, 0, 150, 250, 100, 43 },
        { std::string(skin::BNFRAME_BTN_KX) + skin::STATE_NORMAL_UNCHECKED, 0, 70, 120, 100, 43 },
        { normal(skin::NAME_BTNNAME), 60, 60, 60, 150, 24 },
    };
}

// The bar's width in the windowless tests, 2 less than the 1024-wide launcher of the real-display
// tests, where the bar sits 1 pixel in on each side.
constexpr int WIDTH = 1022;
// Where the bar's client origin lies on the (imagined) screen.
constexpr int SCREEN_LEFT = 101, SCREEN_TOP = 101;

// The launcher's side, without a window: it records what the bar asks of it.
class FakeFrame : public platform::MessageTarget, public CDlgFrameTopOwner {
public:
    // Page requests are recorded as 1 for the hall page and 2 for the platform page; the tab test
    // compares against these numbers.
    void ShowHallPage() override { pages.push_back(1); }
    void ShowPlatformPage() override { pages.push_back(2); }
    // The bar posts its system commands to this target, so they arrive through OnMessage once
    // delivered.
    platform::TargetId FrameTarget() const override { return Id(); }
    // The bar reads this at click time; tests set it directly.
    bool IsFrameMaximized() const override { return maximized; }
    void MoveFrameTo(int x, int y) override { moves.push_back(GTPoint { x, y }); }
    void ShowAccountMenu(const GTRect& button) override { menus.push_back(button); }

    bool maximized { false };
    std::vector<int> pages;
    std::vector<std::uintptr_t> commands;  // WM_SYSCOMMAND's wParam, in posting order
    std::vector<GTPoint> moves;
    std::vector<GTRect> menus;

protected:
    // Only WM_SYSCOMMAND is kept; other messages are ignored.
    void OnMessage(platform::Message& message) override {
        if (message.id == WM_SYSCOMMAND) commands.push_back(message.wParam);
    }
};

class FrameTopTest : public ::testing::Test {
protected:
    // The skin must be loaded before the bar is built, because the bar takes its pictures and
    // sizes from it. BuildWithoutDesktop then lays the bar out at WIDTH by HEIGHT.
    void SetUp() override {
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), Skin()));
        test::BuildWithoutDesktop(m_bar, WIDTH, CDlgFrameTop::HEIGHT);
    }
    // Clearing the resource manager drops this test's skin, so the next test loads its own into an
    // empty manager.
    void TearDown() override { GTResourceManager::Instance().Clear(); }

    // Clicks the centre of the widget's window rectangle through the mouse builder, then delivers
    // posted messages so the fake frame has seen them before the test checks.
    void Click(GTWidget& widget) {
        const GTRect r = widget.WindowRect();
        m_mouse.Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
        test::Deliver();
    }

    // Declaration order matters: the bar is built with the frame and the mouse builder with the
    // bar, so each is constructed after what it uses.
    test::TempDir m_dir;
    FakeFrame m_frame;
    CDlgFrameTop m_bar { m_frame };
    test::MouseInputBuilder m_mouse { m_bar, SCREEN_LEFT, SCREEN_TOP };
};

}  // namespace

TEST_F(FrameTopTest, ButtonsHangFromTheRightEdgeAndThePageButtonsSitAfterTheName) {
    // Window buttons: close at W - 20 - its width, each other one 5 pixels left of its
    // neighbour, restore in maximise's place. Link buttons likewise from W - 60, 33 down.
    struct Case {
        int width;
        GTRect close, maximize, minimize, customs, forum, news;
    };
    // At width 1022, close's right edge is 1022 - 20 = 1002 and its left 1002 - 20 = 982; maximise
    // runs 977 - 22 = 955 to 977; minimise runs 926 to 950. Links start at 1022 - 60 = 962:
    // customer service 902 to 962, forum 835 to 897, news 766 to 830. Bottoms are 8 + 20 = 28 and
    // 33 + 26 = 59.
    const Case cases[] = {
        { 1022,
          { 982, 8, 1002, 28 },
          { 955, 8, 977, 28 },
          { 926, 8, 950, 28 },
          { 902, 33, 962, 59 },
          { 835, 33, 897, 59 },
          { 766, 33, 830, 59 } },
        { 800,
          { 760, 8, 780, 28 },
          { 733, 8, 755, 28 },
          { 704, 8, 728, 28 },
          { 680, 33, 740, 59 },
          { 613, 33, 675, 59 },
          { 544, 33, 608, 59 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        // OnSize alone lays the bar out again with no window needed; the second width reuses the
        // same bar.
        m_bar.OnSize(SIZE_RESTORED, c.width, CDlgFrameTop::HEIGHT);
        EXPECT_EQ(m_bar.CloseButton().Geometry(), c.close);
        EXPECT_EQ(m_bar.MaximizeButton().Geometry(), c.maximize);
        // Restore is laid out in maximise's place whether or not it is shown.
        EXPECT_EQ(m_bar.RestoreButton().Geometry(), c.maximize);
        EXPECT_EQ(m_bar.MinimizeButton().Geometry(), c.minimize);
        EXPECT_EQ(m_bar.CustomerServiceButton().Geometry(), c.customs);
        EXPECT_EQ(m_bar.ForumButton().Geometry(), c.forum);
        EXPECT_EQ(m_bar.NewsButton().Geometry(), c.news);
        // The left side does not move with the width.
        EXPECT_EQ(m_bar.Background().Geometry(), (GTRect { 0, 0, c.width, 71 }));
        EXPECT_EQ(m_bar.Greeting().Geometry(), (GTRect { 20, 12, 160, 32 }));
        EXPECT_EQ(m_bar.NameButton().Geometry(), (GTRect { 20, 33, 170, 57 }));
        // The game and platform buttons keep their pictures' 112 and 100 widths, sit 10 apart and
        // reach the bottom edge at 71.
        EXPECT_EQ(m_bar.GameButton().Geometry(), (GTRect { 240, 28, 352, 71 }));
        EXPECT_EQ(m_bar.PlatformButton().Geometry(), (GTRect { 362, 28, 462, 71 }));
    }
}

TEST_F(FrameTopTest, ButtonsAreClientAreaAndEveryOtherPointIsCaption) {
    struct Case {
        int width, x, y;
        int zone;
        const char* what;
    };
    // Rectangles exclude their right and bottom edges: close spans 982 to 1002, so x 1001 is on it
    // and x 1002 is caption. Any point on no button, the greeting text included, is caption.
    const Case cases[] = {
        { 1022, 990, 15, HTCLIENT, "close" },
        { 1022, 1001, 27, HTCLIENT, "close, last pixel" },
        { 1022, 1002, 15, HTCAPTION, "right of close" },
        { 1022, 980, 15, HTCAPTION, "between maximise and close" },
        { 1022, 960, 15, HTCLIENT, "maximise" },
        { 1022, 930, 15, HTCLIENT, "minimise" },
        { 1022, 940, 30, HTCAPTION, "below minimise" },
        { 1022, 910, 40, HTCLIENT, "customer service" },
        { 1022, 850, 40, HTCLIENT, "forum" },
        { 1022, 770, 40, HTCLIENT, "news" },
        { 1022, 800, 62, HTCAPTION, "below news" },
        { 1022, 250, 70, HTCLIENT, "game, bottom row" },
        { 1022, 356, 50, HTCAPTION, "between the page buttons" },
        { 1022, 400, 50, HTCLIENT, "platform" },
        { 1022, 600, 40, HTCAPTION, "the middle of the bar" },
        { 1022, 60, 20, HTCAPTION, "greeting" },
        { 1022, 100, 45, HTCLIENT, "name button" },
        { 1022, 170, 45, HTCAPTION, "right of the name button" },
        { 1022, 0, 0, HTCAPTION, "top-left corner" },
        // Narrower: the right-hand buttons moved, the left side did not.
        { 800, 990, 15, HTCAPTION, "where close was" },
        { 800, 770, 15, HTCLIENT, "close" },
        { 800, 690, 40, HTCLIENT, "customer service" },
        { 800, 400, 50, HTCLIENT, "platform" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << c.x << "," << c.y << ", width " << c.width);
        // Each case resizes first, so the 800-wide cases test against the moved right-hand
        // buttons.
        m_bar.OnSize(SIZE_RESTORED, c.width, CDlgFrameTop::HEIGHT);
        EXPECT_EQ(m_bar.OnHitTest(c.x, c.y), c.zone);
    }
}

TEST_F(FrameTopTest, PageButtonsAreTabsThatAlwaysAskTheLauncherForTheirPage) {
    // Neither tab is checked before any click or launcher call.
    EXPECT_FALSE(m_bar.GameButton().IsChecked());
    EXPECT_FALSE(m_bar.PlatformButton().IsChecked());
    struct Step {
        const char* what;
        std::function<void()> act;
        bool gameChecked;
        int page;
    };
    // The launcher's own calls (login, restore, relay) do what a click does.
    const Step steps[] = {
        { "click game", [&] { Click(m_bar.GameButton()); }, true, 1 },
        { "click platform", [&] { Click(m_bar.PlatformButton()); }, false, 2 },
        { "click platform again", [&] { Click(m_bar.PlatformButton()); }, false, 2 },
        { "launcher selects game", [&] { m_bar.SelectGamePage(); }, true, 1 },
        { "launcher selects platform", [&] { m_bar.SelectPlatformPage(); }, false, 2 },
        { "click game again", [&] { Click(m_bar.GameButton()); }, true, 1 },
    };
    // Each step must produce exactly one page request, even when its tab was already checked, and
    // the other tab always ends unchecked.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_frame.pages.clear();
        s.act();
        EXPECT_EQ(m_bar.GameButton().IsChecked(), s.gameChecked);
        EXPECT_EQ(m_bar.PlatformButton().IsChecked(), !s.gameChecked);
        EXPECT_EQ(m_frame.pages, std::vector<int> { s.page });
    }
    // Tabs never post a system command.
    EXPECT_TRUE(m_frame.commands.empty());
}

TEST_F(FrameTopTest, MaximisingTheLauncherSwapsMaximiseForRestoreAtTheSamePlace) {
    EXPECT_TRUE(m_bar.MaximizeButton().IsVisible());
    EXPECT_FALSE(m_bar.RestoreButton().IsVisible());
    // Maximise's place, which restore must take when it replaces it.
    const GTRect place = m_bar.MaximizeButton().Geometry();

    // Maximise reads the launcher's state when clicked, not the button's.
    struct Step {
        bool maximized;
        std::uintptr_t command;
    };
    // The third step returns to the first state, so the swap is checked both ways.
    for (const Step& s : { Step { false, SC_MAXIMIZE }, Step { true, SC_RESTORE }, Step { false, SC_MAXIMIZE } }) {
        SCOPED_TRACE(testing::Message() << "maximised " << s.maximized);
        m_frame.maximized = s.maximized;
        // The launcher's size change resizes the bar, which shows the button that fits.
        m_bar.OnSize(SIZE_RESTORED, s.maximized ? 1600 : WIDTH, CDlgFrameTop::HEIGHT);
        GTButton& shown = s.maximized ? m_bar.RestoreButton() : m_bar.MaximizeButton();
        GTButton& hidden = s.maximized ? m_bar.MaximizeButton() : m_bar.RestoreButton();
        EXPECT_TRUE(shown.IsVisible());
        EXPECT_FALSE(hidden.IsVisible());
        EXPECT_EQ(shown.Geometry().top, place.top);
        // Whichever button is shown sits 5 pixels left of close at any width.
        EXPECT_EQ(shown.Geometry().right, m_bar.CloseButton().Geometry().left - 5);
        m_frame.commands.clear();
        Click(shown);
        // The command follows m_frame.maximized at click time: SC_MAXIMIZE when not maximised,
        // SC_RESTORE when maximised.
        EXPECT_EQ(m_frame.commands, std::vector<std::uintptr_t> { s.command });
    }

    // The launcher's state may change without the bar's width changing.
    m_frame.maximized = true;
    // Reads IsFrameMaximized again and swaps the buttons without a resize.
    m_bar.UpdateMaximizeButton();
    EXPECT_TRUE(m_bar.RestoreButton().IsVisible());
    EXPECT_FALSE(m_bar.MaximizeButton().IsVisible());
}

TEST_F(FrameTopTest, EachButtonAsksTheLauncherOrTheBrowserForItsOwnThing) {
    std::vector<std::string> opened;
    // For this scope, replaces the shell opener with one that records the target and reports
    // success, so nothing is really opened.
    platform::ScopedShellOpener opener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    struct Case {
        const char* what;
        GTWidget* widget;
        std::vector<std::uintptr_t> commands;
        std::vector<std::string> opened;
    };
    // Window buttons post exactly one system command and open nothing; link buttons open exactly
    // one address and post nothing; the greeting does neither.
    const Case cases[] = {
        { "minimise", &m_bar.MinimizeButton(), { SC_MINIMIZE }, {} },
        { "close", &m_bar.CloseButton(), { SC_CLOSE }, {} },
        { "maximise", &m_bar.MaximizeButton(), { SC_MAXIMIZE }, {} },
        { "news", &m_bar.NewsButton(), {}, { "http://www.talvane.example/news/index" } },
        { "forum", &m_bar.ForumButton(), {}, { "http://bbs.talvane.example/" } },
        { "customer service", &m_bar.CustomerServiceButton(), {}, { "http://kf.talvane.example/kf" } },
        { "greeting", &m_bar.Greeting(), {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_frame.commands.clear();
        opened.clear();
        Click(*c.widget);
        EXPECT_EQ(m_frame.commands, c.commands);
        EXPECT_EQ(opened, c.opened);
        // No button here asks for a page or the account menu.
        EXPECT_TRUE(m_frame.pages.empty());
        EXPECT_TRUE(m_frame.menus.empty());
    }

    // A close request addressed to the bar closes the launcher; the bar stays.
    m_frame.commands.clear();
    // Like the close button, OnClose posts its command, so the command shows only after Deliver.
    m_bar.OnClose();
    test::Deliver();
    EXPECT_EQ(m_frame.commands, std::vector<std::uintptr_t> { SC_CLOSE });
}

TEST_F(FrameTopTest, NameButtonShowsTheAccountAndOpensTheAccountMenuBelowIt) {
    // The caption starts empty; SetAccount sets both the caption and what Account returns.
    EXPECT_EQ(m_bar.NameButton().Caption(), "");
    m_bar.SetAccount("abc");
    EXPECT_EQ(m_bar.NameButton().Caption(), "abc");
    EXPECT_EQ(m_bar.Account(), "abc");

    // The button spans (20, 33)-(170, 57) of the bar, which lies at (1, 1) of the launcher.
    Click(m_bar.NameButton());
    // The menu gets the button's rectangle in launcher coordinates, not bar coordinates.
    EXPECT_EQ(m_frame.menus, std::vector<GTRect> { (GTRect { 21, 34, 171, 58 }) });
    EXPECT_TRUE(m_frame.commands.empty());
}

TEST_F(FrameTopTest, CaptionDoubleClickMaximisesOrRestoresAndAMaximisedLauncherIsNotDragged) {
    struct Case {
        bool maximized;
        bool doubleClick;
        platform::MouseButton button;
        bool swallowed;
        std::vector<std::uintptr_t> commands;
    };
    // A single left press is swallowed only when the launcher is maximised. A double left click is
    // always swallowed and posts maximise or restore by the launcher's state. A right press is
    // never swallowed.
    const Case cases[] = {
        { false, false, platform::MouseButton::Left, false, {} },  // the desktop drags the bar
        { true, false, platform::MouseButton::Left, true, {} },
        { false, true, platform::MouseButton::Left, true, { SC_MAXIMIZE } },
        { true, true, platform::MouseButton::Left, true, { SC_RESTORE } },
        { false, false, platform::MouseButton::Right, false, {} },
        { true, false, platform::MouseButton::Right, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maximised " << c.maximized << ", double " << c.doubleClick << ", button "
                                        << static_cast<int>(c.button));
        m_frame.maximized = c.maximized;
        m_frame.commands.clear();
        // (600, 20) lies on no button, so it is a caption point.
        platform::MouseInput input = m_mouse.At(600, 20, c.button);
        input.doubleClick = c.doubleClick;
        EXPECT_EQ(m_bar.OnNcMouseDown(HTCAPTION, input), c.swallowed);
        test::Deliver();
        EXPECT_EQ(m_frame.commands, c.commands);
    }
    // No caption press here makes the bar move the launcher itself.
    EXPECT_TRUE(m_frame.moves.empty());
}

namespace {

// A launcher with a real window: it keeps the bar on its top edge and moves when asked.
class OwnerWindow : public GTWindow, public CDlgFrameTopOwner {
public:
    // Overridden from CDlgFrameTopOwner:
    void ShowHallPage() override {}
    void ShowPlatformPage() override {}
    // The bar posts system commands to the owner's own window id, where OnSysCommand below records
    // them.
    platform::TargetId FrameTarget() const override { return Id(); }
    bool IsFrameMaximized() const override { return maximized; }
    // Keeps the current size and changes only the position, so a drag moves the launcher without
    // resizing it.
    void MoveFrameTo(int x, int y) override {
        const GTRect r = GetWindowRect();
        MoveWindow(x, y, r.Width(), r.Height());
    }
    void ShowAccountMenu(const GTRect&) override {}

    // Overridden from GTWindow:
    void OnMove(int, int) override {
        // bar stays null until SetUp links it, and the IsWindow check skips moves made while the
        // bar has no window.
        if (bar && bar->IsWindow()) bar->FollowFrame(GetWindowRect());
    }
    void OnSize(int type, int width, int height) override {
        // The base class handles the size first, then the bar is placed again over the new
        // rectangle, so the bar's width follows the launcher's.
        GTWindow::OnSize(type, width, height);
        if (bar && bar->IsWindow()) bar->FollowFrame(GetWindowRect());
    }
    // Records instead of acting, so close, minimise and restore leave both windows in place for
    // the checks that follow.
    void OnSysCommand(std::uint32_t command) override { commands.push_back(command); }
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        GTWindow::OnPaint(surface, area);
    }

    CDlgFrameTop* bar { nullptr };
    int paints { 0 };
    bool maximized { false };
    std::vector<std::uint32_t> commands;
};

// Counts the bar's own paints, to tell a real repaint of the bar from its picture being shown
// again over a repainted launcher.
class PaintCounting : public CDlgFrameTop {
public:
    using CDlgFrameTop::CDlgFrameTop;
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        CDlgFrameTop::OnPaint(surface, area);
    }
    int paints { 0 };
};

class RealFrameTopTest : public test::RealDisplayTest {
protected:
    // When no display is available the test is skipped and the rest of SetUp does not run.
    void SetUp() override {
        test::RealDisplayTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), Skin()));
        // Owner at (100, 120), 1024 by 600, which puts the bar at (101, 121), 1022 by 71.
        ASSERT_TRUE(m_owner.CreateHostWindow(GTRect::FromSize(100, 120, 1024, 600), "launcher", 0,
                                             WS_POPUP | WS_VISIBLE, nullptr));
        // As the launcher creates it: after its own window, at a place of its choosing.
        ASSERT_TRUE(m_bar.CreateOver(m_owner));
        // Linked only once the bar exists, so from now on the owner's moves and sizes keep the bar
        // placed.
        m_owner.bar = &m_bar;
        m_bar.ShowWindow(SW_SHOW);
        m_bar.BringToFront();
        // Waits for the first paint, so each test starts from a shown bar.
        ASSERT_TRUE(synthetic::PumpUntil([&] { return m_bar.paints > 0; }, 10s));
    }

    // Presses the left button at a bar point, moves by (dx, dy) in steps and lets go.
    void Drag(int x, int y, int dx, int dy) {
        m_bar.ClientToScreen(x, y);
        synthetic::MoveTo(x, y);
        synthetic::Press(1);
        // Four steps of a quarter each. At step 4, dx * 4 / 4 is exactly dx, so integer division
        // leaves no drift: for 80 the pointer goes 20, 40, 60, 80 to the right.
        for (int step = 1; step <= 4; ++step) synthetic::MoveTo(x + dx * step / 4, y + dy * step / 4);
        synthetic::Release(1);
    }

    // True when the bar sits exactly where PlaceFor puts it for the owner's current rectangle: for
    // an owner at (100, 120), 1024 wide, that is (101, 121), 1022 wide.
    bool Glued() const { return m_bar.GetWindowRect() == CDlgFrameTop::PlaceFor(m_owner.GetWindowRect()); }

    OwnerWindow m_owner;
    PaintCounting m_bar { m_owner };
};

}  // namespace

TEST_F(RealFrameTopTest, TheBarSitsOnTheLauncherAndFollowsItsMovesAndSizes) {
    EXPECT_EQ(m_owner.GetWindowRect(), GTRect::FromSize(100, 120, 1024, 600));
    EXPECT_EQ(m_bar.GetWindowRect(), GTRect::FromSize(101, 121, 1022, 71));
    // Where a bar is created is the launcher's choice, not a drag: it does not pull the launcher.
    CDlgFrameTop elsewhere(m_owner);
    // A second bar created at (0, 0), owned by the launcher, must leave the owner where it was.
    ASSERT_TRUE(elsewhere.CreateHostWindow(GTRect::FromSize(0, 0, 300, 71), GT_HOST_WINDOW_CLASS,
                                           CDlgFrameTop::EX_STYLE, CDlgFrameTop::STYLE, &m_owner));
    EXPECT_EQ(m_owner.GetWindowRect(), GTRect::FromSize(100, 120, 1024, 600));
    elsewhere.DestroyWindow();
    EXPECT_TRUE(m_bar.GetExStyle() & WS_EX_LAYERED);
    EXPECT_TRUE(m_bar.GetExStyle() & WS_EX_TOOLWINDOW);
    // The bar is drawn in the launcher's own window, everything at alpha 180 of 255 over it.
    EXPECT_TRUE(m_bar.Host()->IsPartOfOwner());
    EXPECT_TRUE(test::ShowsTranslucentlyOverItsOwner(m_bar, 600, 40, BAR_BACKGROUND, CDlgFrameTop::ALPHA));

    // Each owner move places the bar again: (180, 90) puts it at (181, 91). A width of 900 gives a
    // bar 898 wide, with close ending 20 pixels before its right edge, at 878.
    m_owner.MoveWindow(180, 90, 1024, 600);
    EXPECT_EQ(m_bar.GetWindowRect(), GTRect::FromSize(181, 91, 1022, 71));
    m_owner.MoveWindow(180, 90, 900, 640);
    EXPECT_EQ(m_bar.GetWindowRect(), GTRect::FromSize(181, 91, 898, 71));
    EXPECT_EQ(m_bar.CloseButton().Geometry().right, 898 - 20);
    // The desktop confirms the places asked for; nothing pulls either window elsewhere.
    const GTRect placed = GTRect::FromSize(180, 90, 900, 640);
    // PumpUntil returning false means that for 300 ms the owner stayed at its place and the bar
    // stayed over it.
    EXPECT_FALSE(synthetic::PumpUntil([&] { return m_owner.GetWindowRect() != placed || !Glued(); }, 300ms));
}

TEST_F(RealFrameTopTest, ThePageRepaintingBelowTheBarDoesNotRepaintTheBar) {
    // Both windows must have painted once before counting starts.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return m_bar.paints > 0 && m_owner.paints > 0; }, 5s));
    // The launcher repaints below the bar (as a page loading under it does): the bar is shown
    // again from its picture, without painting it afresh.
    const int barPaints = m_bar.paints;
    const int ownerPaints = m_owner.paints;
    m_owner.InvalidateWindow();
    ASSERT_TRUE(synthetic::PumpUntil([&] { return m_owner.paints > ownerPaints; }, 5s));
    EXPECT_EQ(m_bar.paints, barPaints);
    EXPECT_TRUE(test::ShowsTranslucentlyOverItsOwner(m_bar, 600, 40, BAR_BACKGROUND, CDlgFrameTop::ALPHA));
    // Its own change is painted.
    m_bar.InvalidateWindow();
    // Invalidating the bar itself must bring a new paint of the bar.
    EXPECT_TRUE(synthetic::PumpUntil([&] { return m_bar.paints > barPaints; }, 5s));
}

TEST_F(RealFrameTopTest, DraggingTheBarWithTheMouseMovesTheLauncherUnlessItIsMaximised) {
    const GTRect start = m_owner.GetWindowRect();
    // Presses at (600, 15), on the caption, and drags 80 right and 60 down; the launcher must end
    // offset by the same amount with the bar still placed over it.
    Drag(600, 15, 80, 60);
    const GTRect expected = start.Offset(80, 60);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return m_owner.GetWindowRect() == expected && Glued(); }, 5s))
        << "launcher at " << m_owner.GetWindowRect().left << "," << m_owner.GetWindowRect().top << ", expected "
        << expected.left << "," << expected.top;
    // A drag posts no system command.
    EXPECT_TRUE(m_owner.commands.empty());

    // Maximised, the press on the caption is swallowed: neither window moves.
    m_owner.maximized = true;
    Drag(600, 15, -70, 40);
    // ASSERT_FALSE: neither window may move within 500 ms, because the maximised press is
    // swallowed.
    ASSERT_FALSE(synthetic::PumpUntil([&] { return m_owner.GetWindowRect() != expected || !Glued(); }, 500ms));
}

TEST_F(RealFrameTopTest, DoubleClickOnTheCaptionAndTheWindowButtonsPostTheLauncherItsCommands) {
    // Maximised, so the first press starts no drag of the bar: the second one is the double click.
    m_owner.maximized = true;
    // Shows restore in place of maximise; the button loop below clicks restore.
    m_bar.UpdateMaximizeButton();
    int x = 600, y = 15;
    m_bar.ClientToScreen(x, y);
    synthetic::MoveTo(x, y);
    // Two press and release pairs at one spot with no move between them form the double click.
    for (int i = 0; i < 2; ++i) {
        synthetic::Press(1);
        synthetic::Release(1);
    }
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !m_owner.commands.empty(); }, 5s));
    EXPECT_EQ(m_owner.commands, std::vector<std::uint32_t> { SC_RESTORE });

    // Each window button, clicked 5 pixels in from its top-left corner, posts exactly its own
    // command to the owner.
    for (auto [button, command] :
         { std::pair { &m_bar.RestoreButton(), SC_RESTORE }, std::pair { &m_bar.MinimizeButton(), SC_MINIMIZE },
           std::pair { &m_bar.CloseButton(), SC_CLOSE } }) {
        SCOPED_TRACE(button->SkinName());
        m_owner.commands.clear();
        const GTRect r = button->Geometry();
        ClickAt(m_bar, r.left + 5, r.top + 5);
        ASSERT_TRUE(synthetic::PumpUntil([&] { return !m_owner.commands.empty(); }, 5s));
        EXPECT_EQ(m_owner.commands, std::vector<std::uint32_t> { command });
    }
    // The launcher decides what its commands do; the bar is still there.
    EXPECT_TRUE(m_bar.IsWindow());
}
