/*
 * Tests KXSetupDlg, the confirmation dialog, using a skin of plain-coloured pictures so that
 * layout and painting can be checked by geometry and pixel colour. The fixture loads the skin,
 * builds the dialog without a desktop, and drives it with synthetic clicks. The Owner double
 * counts the owner callbacks and records what reaches the main window, so each test can tell which
 * callbacks the buttons and modes trigger. The final test repeats the key paths on real windows,
 * where hiding, redrawing and closing the owner happen through the message loop. TearDown clears
 * the resource manager so that each test starts with a fresh skin.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "launcher/KXSetupDlg.h"
#include "tests/support/MouseInputBuilder.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
using gttest::Stored;
namespace synthetic = platform::synthetic;

namespace {

// The confirmation's pictures in plain colours; OK and cancel differ in size, so the layout shows
// which width places the cancel button.
const std::vector<gttest::SkinBlock> SKIN = {
    { skin::TIPS_BKG, 30, 60, 40, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT },
    { skin::TIPS_MSG_EXIT, 200, 0, 0, 190, 45 },
    { skin::TIPS_MSG_SWITCH, 0, 0, 200, 190, 45 },
    { std::string(skin::TIPS_BTN_OK) + skin::STATE_NORMAL, 0, 200, 0, 100, 32 },
    { std::string(skin::TIPS_BTN_CANCEL) + skin::STATE_NORMAL, 200, 200, 0, 90, 30 },
    { std::string(skin::LOGIN_ICON_BTNCLOSE) + skin::STATE_NORMAL, 200, 0, 200, 20, 18 },
};
// The pixel colours that the exit and switch message pictures paint, used to tell which question
// is on show.
constexpr std::uint32_t EXIT_COLOUR = Stored(200, 0, 0);
constexpr std::uint32_t SWITCH_COLOUR = Stored(0, 0, 200);

// The owner: records logouts; its main window is a recording target.
class Owner : public KXSetupDlgOwner {
public:
    // The dialog sends its close request to this target, so the test can see a WM_CLOSE in the
    // recorded messages instead of a real window closing.
    platform::TargetId MainWindowTarget() const override { return mainWindow.Id(); }
    void Logout() override { ++logouts; }
    void ConfirmationDeclined() override { ++declines; }

    // Holds the message ids posted to the owner's main window, in arrival order; tests clear it
    // between cases.
    test::RecordingTarget mainWindow;
    int logouts { 0 };
    int declines { 0 };
};

class SetupDlgTest : public ::testing::Test {
protected:
    // The skin is loaded before the dialog is built, and an ASSERT failure here stops the test
    // before any dialog code runs.
    void SetUp() override {
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN));
        test::BuildWithoutDesktop(m_dialog, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT);
    }
    // Empties the resource manager's global cache, so that pictures loaded by one test do not
    // carry over into the next one.
    void TearDown() override { GTResourceManager::Instance().Clear(); }

    // Clicks the centre of the button's window rectangle and then delivers the queued input, so
    // the click has been handled before the caller checks any counters.
    void Click(GTButton& button) {
        const GTRect r = button.WindowRect();
        m_mouse.Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
        test::Deliver();
    }
    // The colour in the middle of the message picture.
    std::uint32_t MessageColour() { return test::PaintWhole(m_dialog)->At(195, 92); }

    // The directory that holds the skin files written by LoadSolidSkin.
    test::TempDir m_dir;
    Owner m_owner;
    // Declared after m_owner because members are built in declaration order, and the dialog takes
    // a reference to the owner.
    KXSetupDlg m_dialog { m_owner };
    test::MouseInputBuilder m_mouse { m_dialog, 500, 400 };
};

}  // namespace

// The cases are derived from the skin sizes, for example at 322 wide: close spans 322 - 5 - 20 =
// 297 to 317; OK spans 30 to 130 with its bottom at 209 - 12 = 197; cancel starts at 322 - 30 -
// 100 = 192 and is 90 wide, so it ends at 282.
TEST_F(SetupDlgTest, LayoutFollowsTheWindowSizeAndButtonsKeepTheirSizes) {
    struct Case {
        int width, height;
        GTRect close, ok, cancel;
    };
    // Close: right edge W - 5, top 5. OK: left 30, bottom H - 12. Cancel: left W - 30 - (OK's
    // width), bottom H - 12. The message picture stays at (100, 70).
    const Case cases[] = {
        { 322, 209, { 297, 5, 317, 23 }, { 30, 165, 130, 197 }, { 192, 167, 282, 197 } },
        { 400, 300, { 375, 5, 395, 23 }, { 30, 256, 130, 288 }, { 270, 258, 360, 288 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        m_dialog.OnSize(SIZE_RESTORED, c.width, c.height);
        EXPECT_EQ(m_dialog.CloseButton().Geometry(), c.close);
        EXPECT_EQ(m_dialog.OkButton().Geometry(), c.ok);
        EXPECT_EQ(m_dialog.CancelButton().Geometry(), c.cancel);
        // The message picture is 190 × 45, so the pixel that MessageColour reads at (195, 92)
        // falls in its middle.
        EXPECT_EQ(m_dialog.MessagePicture().Geometry(), (GTRect { 100, 70, 290, 115 }));
    }
}

TEST_F(SetupDlgTest, ModeZeroAndOneChooseTheQuestionAndOtherModesKeepIt) {
    // Before any SetMode call, a newly built dialog shows the exit question.
    EXPECT_EQ(MessageColour(), EXIT_COLOUR);
    struct Step {
        std::int32_t mode;
        std::uint32_t shown;
    };
    // Mode 2 and -1 keep whichever question was on show before.
    const Step steps[] = { { 1, SWITCH_COLOUR }, { 2, SWITCH_COLOUR }, { 0, EXIT_COLOUR },
                           { 2, EXIT_COLOUR },   { -1, EXIT_COLOUR },  { 1, SWITCH_COLOUR } };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode);
        m_dialog.SetMode("ignored text", s.mode);
        // GetMode returns the stored value even for modes that do not switch the picture, such as
        // 2 and -1.
        EXPECT_EQ(m_dialog.GetMode(), s.mode);
        EXPECT_EQ(MessageColour(), s.shown);
    }
}

TEST_F(SetupDlgTest, OkClosesTheMainWindowInModeZeroAndLogsOutInEveryOtherMode) {
    struct Case {
        std::int32_t mode;
        bool closes;
    };
    const Case cases[] = { { 0, true }, { 1, false }, { 2, false }, { -1, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Both records are reset for each case, so each case checks only the effect of its own
        // click.
        m_owner.logouts = 0;
        m_owner.mainWindow.messages.clear();
        m_dialog.SetMode("", c.mode);
        Click(m_dialog.OkButton());
        EXPECT_EQ(m_owner.logouts, c.closes ? 0 : 1);
        EXPECT_EQ(m_owner.mainWindow.messages,
                  c.closes ? std::vector<std::uint32_t> { WM_CLOSE } : std::vector<std::uint32_t> {});
    }
}

// Two modes, each with a cancel click and a close click, give four declines; the OnClose call
// makes five.
TEST_F(SetupDlgTest, CancelAndCloseOnlyHideAndDecline) {
    for (int mode : { 0, 1 }) {
        m_dialog.SetMode("", mode);
        Click(m_dialog.CancelButton());
        Click(m_dialog.CloseButton());
    }
    m_dialog.OnClose();
    // Neither cancel nor close calls Logout or posts anything to the main window.
    EXPECT_EQ(m_owner.declines, 5);
    EXPECT_EQ(m_owner.logouts, 0);
    EXPECT_TRUE(m_owner.mainWindow.messages.empty());
    // OK declines nothing.
    Click(m_dialog.OkButton());
    EXPECT_EQ(m_owner.declines, 5);
}

namespace {

// The application's main window in the real-window test: a plain window that closes on request.
class MainWindow : public GTWindow, public KXSetupDlgOwner {
public:
    platform::TargetId MainWindowTarget() const override { return Id(); }
    void Logout() override { ++logouts; }
    void ConfirmationDeclined() override {}
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        GTWindow::OnPaint(surface, area);
    }
    int logouts { 0 };
    int paints { 0 };
};

class PaintCounting : public KXSetupDlg {
public:
    using KXSetupDlg::KXSetupDlg;
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        KXSetupDlg::OnPaint(surface, area);
    }
    int paints { 0 };
};

class RealSetupDlgTest : public test::RealDisplayTest {};

}  // namespace

// Runs on a real display. The dialog is owned by a real main window, so an OK click in exit mode
// must actually destroy that window.
TEST_F(RealSetupDlgTest, OkInExitModeClosesTheOwnerWhileCancelAndCloseRequestsOnlyHide) {
    ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN));
    MainWindow owner;
    ASSERT_TRUE(
        owner.CreateHostWindow(GTRect::FromSize(100, 100, 600, 400), "main", 0, WS_POPUP | WS_VISIBLE, nullptr));
    PaintCounting dialog(owner);
    ASSERT_TRUE(
        dialog.CreateHostWindow(GTRect::FromSize(240, 180, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT), WS_POPUP, &owner));
    // Rounded by a 4 × 4 ellipse: the corner pixel is outside the window, the next one in.
    ASSERT_NE(dialog.Host(), nullptr);
    // The corner pixel lies outside the 4 × 4 rounding while (2, 2) lies inside it; (160, 100) is
    // a point in the body of the window.
    EXPECT_FALSE(dialog.Host()->Region().Contains(0, 0));
    EXPECT_TRUE(dialog.Host()->Region().Contains(2, 2));
    EXPECT_TRUE(dialog.Host()->Region().Contains(160, 100));

    // Shows the dialog and waits for a new paint and then for the exit picture's colour on screen,
    // so that the button clicks land on a drawn dialog.
    auto showAndWait = [&] {
        dialog.ShowWindow(SW_SHOW);
        dialog.BringToFront();
        // The paint count is taken before pumping, so only a paint that follows this show
        // satisfies the wait.
        const int before = dialog.paints;
        ASSERT_TRUE(synthetic::PumpUntil([&] { return dialog.paints > before; }, 10s));
        ASSERT_TRUE(synthetic::PumpUntil(
            [&] { return synthetic::ReadWindowPixel(*dialog.Host(), 195, 92) == Stored(200, 0, 0); }, 5s));
    };

    dialog.SetMode("", KXSetupDlg::MODE_EXIT);
    showAndWait();
    const GTRect cancel = dialog.CancelButton().Geometry();
    ClickAt(dialog, cancel.left + 10, cancel.top + 10);
    // Cancel only hides the dialog; the owner window still exists afterwards.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !dialog.IsWindowVisible(); }, 5s));
    EXPECT_TRUE(owner.IsWindow());

    // A close request hides it too: the owner shows it again later.
    showAndWait();
    // The close request goes through the queue like a real one, yet afterwards the window still
    // exists and is only hidden.
    dialog.Post(WM_CLOSE);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !dialog.IsWindowVisible(); }, 5s));
    EXPECT_TRUE(dialog.IsWindow());

    showAndWait();
    const GTRect ok = dialog.OkButton().Geometry();
    ClickAt(dialog, ok.left + 10, ok.top + 10);
    // In exit mode OK closes the owner window without calling Logout, so the logout count stays at
    // zero.
    EXPECT_TRUE(synthetic::PumpUntil([&] { return !owner.IsWindow(); }, 5s));
    EXPECT_EQ(owner.logouts, 0);
}
