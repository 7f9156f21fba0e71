#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ExternalAPIDispatch.h"
#include "gt/GTResourceManager.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/LauncherCommands.h"
#include "launcher/LoginLayout.h"
#include "launcher/LoginWindowOwner.h"
#include "platform/ExecutablePath.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/WebView.h"
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;
using test::Pump;

namespace {

// The launcher's side: it records what the login window asks of it.
class FakeLauncher : public platform::MessageTarget, public LoginWindowOwner {
public:
    // Overridden from LoginWindowOwner:
    void OnLoginSuccess(const std::string& account) override {
        logins.push_back(account);
        if (onLogin) onLogin();
    }
    platform::TargetId LauncherTarget() const override { return Id(); }
    void OpenPopup(const PopupRequest& popup) override { popups.push_back(popup); }
    void OnNewWindow(NewWindowTarget&, bool& cancel, const std::string& url) override {
        newWindows.push_back(url);
        cancel = true;
    }

    std::vector<std::string> logins;
    std::function<void()> onLogin;
    std::vector<PopupRequest> popups;
    std::vector<std::string> newWindows;
    int closes { 0 };

protected:
    void OnMessage(platform::Message& message) override {
        if (message.id == platform::WM_CLOSE) ++closes;
    }
};

// The shell, keeping the system commands it gets before handling them.
class RecordingShell : public CDlgLoginFrame {
public:
    using CDlgLoginFrame::CDlgLoginFrame;
    void OnSysCommand(std::uint32_t command) override {
        commands.push_back(command);
        CDlgLoginFrame::OnSysCommand(command);
    }
    std::vector<std::uint32_t> commands;
};

// How long the login window and its page may take to answer.
constexpr std::chrono::milliseconds WAIT = 10s;

// The login window as the launcher opens it, on the default skin, with the simulator's pages.
// urls.config names the simulator, so its pages on 127.0.0.1 are the operator's and may sign in.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<synthetic::ExclusiveUse>();
        platform::MessageQueue::Instance().BindToCurrentThread();
        platform::OverrideExecutablePath((m_dir / "Tlvc").string());
        m_dir.Write("www/index.html", "");
        m_server = std::make_unique<test::OperatorSimulator>(m_dir / "www");
        // The window icon, as the build draws it beside the program.
        std::filesystem::create_directories(m_dir / "skin/default");
        std::filesystem::copy_file(TLV_DEFAULT_SKIN_DIR "/app_icon.png", m_dir / "skin/default/app_icon.png");
        m_dir.Write("urls.config", "[URLS]\r\nloginurl=" + Page("login.html") + "\r\n");
        ASSERT_TRUE(GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema"));
        ASSERT_TRUE(m_shell.Create());
        m_shell.ShowLogin();
        m_shell.BringLoginToFront();
        ASSERT_TRUE(Load(Page("login.html")));
    }
    void TearDown() override {
        if (!m_display) return;
        synthetic::Release(1);
        m_shell.DestroyWindow();
        GTResourceManager::Instance().Clear();
        platform::OverrideExecutablePath("");
    }

    std::string Page(const std::string& pathAndQuery) const { return m_server->BaseUrl() + "pages/" + pathAndQuery; }
    bool Load(const std::string& url) {
        return test::LoadAndWait(
            View(), [&] { m_shell.Navigate(url); }, 15s);
    }
    GTHtmlView& View() { return m_shell.Panel().View(); }
    // Runs a script in the login page and gives back its value as text.
    std::string Script(const std::string& source) {
        const test::ScriptOutcome outcome = test::RunScriptAndWait(*View().Browser(), source, WAIT);
        EXPECT_TRUE(outcome.finished);
        return outcome.value;
    }
    // The screen point at the middle of a page element.
    GTPoint ElementCentre(const std::string& id) {
        const std::string rect = Script("(function () { var r = document.getElementById('" + id +
                                        "').getBoundingClientRect();"
                                        " return Math.round(r.left + r.width / 2) + ',' +"
                                        " Math.round(r.top + r.height / 2); })()");
        int x = 0, y = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%d,%d", &x, &y), 2) << rect;
        const GTRect browser = View().GetRect();
        x += browser.left;
        y += browser.top;
        m_shell.Panel().ClientToScreen(x, y);
        return GTPoint { x, y };
    }
    // Clicks into a field of the page and waits until it has the keyboard: the page takes the
    // click after the display has delivered it, and keys typed before then would go elsewhere.
    void Focus(const std::string& id) {
        ClickAt(ElementCentre(id));
        ASSERT_TRUE(Pump([&] { return Script("document.activeElement.id") == id; }, WAIT));
    }
    static void ClickAt(GTPoint p) { test::ClickAt(p.x, p.y); }
    void ClickPanel(int x, int y) {
        m_shell.Panel().ClientToScreen(x, y);
        ClickAt(GTPoint { x, y });
    }
    // Presses the left button at a screen point, moves by (dx, dy) in steps and lets go.
    static void Drag(GTPoint from, int dx, int dy) {
        synthetic::MoveTo(from.x, from.y);
        synthetic::Press(1);
        for (int step = 1; step <= 4; ++step) synthetic::MoveTo(from.x + dx * step / 4, from.y + dy * step / 4);
        synthetic::Release(1);
    }
    bool PanelOnShell() const {
        const GTRect shell = m_shell.GetWindowRect();
        return m_shell.Panel().GetWindowRect() == LoginPanelPlace(shell.left, shell.top);
    }
    std::optional<std::uint32_t> PanelPixel(int x, int y) const {
        m_shell.Panel().ClientToScreen(x, y);
        return synthetic::ReadScreenPixel(x, y);
    }
    // With TLV_LOGIN_SCREENSHOTS set, the screen as it is once the login page shows its button.
    void Screenshot(const char* name) {
        const char* folder = std::getenv("TLV_LOGIN_SCREENSHOTS");
        if (!folder) return;
        const GTPoint button = ElementCentre("submit");
        EXPECT_TRUE(Pump(
            [&] {
                std::optional<std::uint32_t> pixel = synthetic::ReadScreenPixel(button.x, button.y);
                return pixel && ((*pixel >> 16) & 0xFF) > 0xC0 && (*pixel & 0xFF) < 0x90;  // the button's gold
            },
            WAIT));
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(synthetic::SaveScreenshot((std::filesystem::path(folder) / name).string()));
    }

    test::TempDir m_dir;
    std::unique_ptr<synthetic::ExclusiveUse> m_display;
    std::unique_ptr<test::OperatorSimulator> m_server;
    FakeLauncher m_launcher;
    RecordingShell m_shell { m_launcher };
};

constexpr std::uint32_t RED = 0xFFFF0000;

}  // namespace

TEST_F(LoginWindowTest, TheShellIsCentredWithThePanelOnItAndTheLoginPageBelowThePanelsHeader) {
    const platform::WindowRect area = platform::Window::PrimaryWorkArea();
    const GTRect shell = m_shell.GetWindowRect();
    EXPECT_EQ(shell,
              GTRect::FromSize(area.left + (area.Width() - 371) / 2, area.top + (area.Height() - 520) / 2, 371, 520));
    EXPECT_EQ(m_shell.GetWindowText(), "Talvane微端登录");
    EXPECT_TRUE(m_shell.GetExStyle() & WS_EX_LAYERED);
    EXPECT_TRUE(m_shell.GetExStyle() & WS_EX_APPWINDOW);
    EXPECT_TRUE(m_shell.Panel().GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(m_shell.Panel().Host()->Parent(), m_shell.Host());
    EXPECT_TRUE(PanelOnShell());
    EXPECT_EQ(View().GetRect(), (GTRect { 0, 151, 364, 451 }));
    EXPECT_EQ(View().GetUrl(), Page("login.html"));
    Screenshot("login-window.png");

    // A page of one colour fills exactly the browser's place on the screen (the window's rounded
    // shape leaves out its last column).
    ASSERT_TRUE(Load(Page("color.html?c=ff0000")));
    ASSERT_TRUE(Pump([&] { return PanelPixel(5, 155) == RED; }, WAIT));
    for (auto [x, y, red] :
         { std::tuple { 0, 151, true }, std::tuple { 362, 450, true }, std::tuple { 180, 300, true },
           std::tuple { 180, 150, false }, std::tuple { 180, 451, false }, std::tuple { 180, 20, false } }) {
        SCOPED_TRACE(testing::Message() << "panel point " << x << "," << y);
        EXPECT_EQ(PanelPixel(x, y) == RED, red);
    }
}

TEST_F(LoginWindowTest, AnAccountTypedIntoTheLoginPageReachesTheLauncher) {
    // The input method of the test display: the toolkit's own, which composes any character
    // from its code (Ctrl+Shift+U, hexadecimal digits, space), as input methods hand over text.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    // The page takes each composed character before the next composition starts.
    auto compose = [&](const char* hex, const std::string& after) {
        synthetic::TypeKey("u", { "Control_L", "Shift_L" });
        for (const char* c = hex; *c; ++c) synthetic::TypeKey(std::string(1, *c));
        synthetic::TypeKey("space");
        EXPECT_TRUE(Pump([&] { return Script("document.getElementById('account').value") == after; }, WAIT));
    };
    struct Case {
        const char* account;
        std::function<void()> type;
    } const cases[] = {
        { "ann7",
          [] {
              for (const char* key : { "a", "n", "n", "7" }) synthetic::TypeKey(key);
          } },
        { "牌友",
          [&] {
              compose("724c", "牌");
              compose("53cb", "牌友");
          } },
    };
    // As the launcher does at login: the login window goes away from inside the call.
    m_launcher.onLogin = [&] { m_shell.HideLogin(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        m_launcher.logins.clear();
        m_shell.ShowLogin();
        m_shell.BringLoginToFront();
        ASSERT_TRUE(Load(Page("login.html")));
        Focus("account");
        c.type();
        ASSERT_TRUE(Pump([&] { return Script("document.getElementById('account').value") == c.account; }, WAIT))
            << Script("document.getElementById('account').value");
        Focus("password");
        for (const char* key : { "s", "e", "c", "r", "e", "t" }) synthetic::TypeKey(key);
        ASSERT_TRUE(Pump([&] { return Script("document.getElementById('password').value") == "secret"; }, WAIT));
        ClickAt(ElementCentre("submit"));
        ASSERT_TRUE(Pump([&] { return !m_launcher.logins.empty(); }, WAIT));
        EXPECT_EQ(m_launcher.logins, std::vector<std::string> { c.account });
        EXPECT_FALSE(m_shell.IsWindowVisible());
        EXPECT_FALSE(m_shell.Panel().IsWindowVisible());
    }
    unsetenv("GTK_IM_MODULE");
}

TEST_F(LoginWindowTest, LinksGoToTheLauncherAndTheLoginPageStays) {
    struct Case {
        const char* link;
        std::vector<std::string> popups;
        std::vector<std::string> newWindows;
    } const cases[] = {
        // The login service's own page is stopped and opened in a pop-up instead.
        { "ekey", { "http://login.passport.example/sdo/Login/LoginEkey.php" }, {} },
        // A page for a new window is the launcher's to place.
        { "register", {}, { "http://www.talvane.example/register" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        m_launcher.popups.clear();
        m_launcher.newWindows.clear();
        ClickAt(ElementCentre(c.link));
        ASSERT_TRUE(Pump([&] { return !m_launcher.popups.empty() || !m_launcher.newWindows.empty(); }, WAIT));
        std::vector<std::string> popups;
        for (const PopupRequest& popup : m_launcher.popups) {
            popups.push_back(popup.url);
            EXPECT_EQ(popup.width, 700);
            EXPECT_EQ(popup.height, 535);
            EXPECT_TRUE(popup.resizable);
        }
        EXPECT_EQ(popups, c.popups);
        EXPECT_EQ(m_launcher.newWindows, c.newWindows);
        // Nothing else loads: the login page is still there.
        EXPECT_FALSE(Pump([&] { return View().GetUrl() != Page("login.html"); }, 300ms));
    }
    EXPECT_TRUE(m_launcher.logins.empty());
}

TEST_F(LoginWindowTest, DraggingTheShellOrThePanelsHeaderMovesBoth) {
    struct Case {
        const char* what;
        bool onPanel;
        int x, y;  // in the shell's or the panel's client coordinates
        int dx, dy;
    } const cases[] = {
        { "the shell's header", false, 60, 20, 70, 40 },
        { "the shell's shadow below the panel", false, 200, 516, -50, -30 },
        { "the panel's header", true, 150, 30, -40, 25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GTRect start = m_shell.GetWindowRect();
        int x = c.x, y = c.y;
        (c.onPanel ? static_cast<GTWindow&>(m_shell.Panel()) : m_shell).ClientToScreen(x, y);
        Drag(GTPoint { x, y }, c.dx, c.dy);
        const GTRect expected = start.Offset(c.dx, c.dy);
        EXPECT_TRUE(Pump([&] { return m_shell.GetWindowRect() == expected && PanelOnShell(); }, 5s))
            << "shell at " << m_shell.GetWindowRect().left << "," << m_shell.GetWindowRect().top << ", expected "
            << expected.left << "," << expected.top;
    }
    // The login page itself is no handle.
    const GTRect before = m_shell.GetWindowRect();
    int x = 180, y = 420;
    m_shell.Panel().ClientToScreen(x, y);
    Drag(GTPoint { x, y }, 50, 50);
    EXPECT_FALSE(Pump([&] { return m_shell.GetWindowRect() != before; }, 300ms));
    EXPECT_TRUE(m_shell.commands.empty());
}

TEST_F(LoginWindowTest, MinimiseActsOnTheShellAndThePanelFollowsIt) {
    ClickPanel(325, 15);
    ASSERT_TRUE(Pump([&] { return !m_shell.commands.empty(); }, WAIT));
    EXPECT_EQ(m_shell.commands, std::vector<std::uint32_t> { SC_MINIMIZE });
    // The test display has no window manager to minimise windows; the shell hears of it as the
    // desktop would tell it.
    const GTRect shell = m_shell.GetWindowRect();
    m_shell.OnSize(SIZE_MINIMIZED, shell.Width(), shell.Height());
    EXPECT_FALSE(m_shell.Panel().IsWindowVisible());
    m_shell.OnSize(SIZE_RESTORED, shell.Width(), shell.Height());
    EXPECT_TRUE(m_shell.Panel().IsWindowVisible());
    EXPECT_TRUE(PanelOnShell());
    EXPECT_EQ(m_launcher.closes, 0);
}

TEST_F(LoginWindowTest, ClosingTheLoginWindowByAnyMeansClosesTheLauncher) {
    struct Case {
        const char* what;
        std::function<void()> close;
    } const cases[] = {
        { "close button", [&] { ClickPanel(345, 15); } },
        { "the desktop's close on the panel", [&] { m_shell.Panel().OnClose(); } },
        { "the desktop's close on the shell", [&] { m_shell.OnClose(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_launcher.closes = 0;
        if (!m_shell.IsWindow()) {
            ASSERT_TRUE(m_shell.Create());
            m_shell.ShowLogin();
            m_shell.BringLoginToFront();
            ASSERT_TRUE(Load(Page("login.html")));
        }
        c.close();
        ASSERT_TRUE(Pump([&] { return m_launcher.closes > 0; }, WAIT));
        EXPECT_FALSE(m_shell.IsWindow());
        EXPECT_FALSE(m_shell.Panel().IsWindow());
        // The login slot went with the panel: the operator's page can no longer sign in.
        TheBridge().CallFromPage("OnUserLoginSuccess", { "late" }, BridgeCaller { nullptr, Page("login.html") });
        EXPECT_FALSE(Pump([&] { return !m_launcher.logins.empty(); }, 100ms));
    }
}

TEST_F(LoginWindowTest, ShownAgainTheLoginWindowComesCentredWithThePanelOnTop) {
    m_shell.MoveWindow(GTRect::FromSize(20, 30, 371, 520));
    ASSERT_TRUE(PanelOnShell());
    ASSERT_TRUE(Load(Page("color.html?c=ff0000")));
    m_shell.HideLogin();
    EXPECT_FALSE(m_shell.IsWindowVisible());
    EXPECT_FALSE(m_shell.Panel().IsWindowVisible());
    // What logout does: centred, shown, in front.
    m_shell.CentreOnScreen();
    m_shell.ShowLogin();
    m_shell.BringLoginToFront();
    const platform::WindowRect area = platform::Window::PrimaryWorkArea();
    EXPECT_EQ(m_shell.GetWindowRect().left, area.left + (area.Width() - 371) / 2);
    EXPECT_TRUE(PanelOnShell());
    EXPECT_TRUE(Pump([&] { return PanelPixel(180, 300) == RED; }, WAIT));
}
