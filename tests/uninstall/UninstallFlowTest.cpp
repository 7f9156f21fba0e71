// The uninstaller's four steps, driven by notifications to its named controls, against the
// operator simulator and scratch installations made by the real installer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gt/GTMessages.h"
#include "platform/InstancePort.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/ReportFixture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"
#include "tests/uninstall/ScratchHome.h"
#include "uninstall/CUnInstallFrameWnd.h"
#include "uninstall/CompletionReport.h"
#include "uninstall/Relocation.h"
#include "uninstall/UninstallMessages.h"
#include "uninstall/UninstallResources.h"
#include "uninstall/ui/UIControls.h"
#include "uninstall/ui/UIRichEdit.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::PumpMessages;
using test::ScopedVariable;

namespace {

// The adapter address the reports are expected to carry, in the form it appears in their query
// strings.
constexpr const char* MAC = "001A2B3C4D5E";

// How long a step of the uninstaller may take.
constexpr std::chrono::milliseconds WAIT = 10s;

// Each test gets its own scratch home, operator simulator and reporting program, and at most one
// uninstaller window at a time.
class UninstallFlowTest : public ::testing::Test {
protected:
    // The queue is bound first because the window and the waits post and pump messages on this
    // thread. The flag is cleared so that a completed removal from an earlier test cannot show
    // through.
    void SetUp() override {
        platform::MessageQueue::Instance().BindToCurrentThread();
        // The uninstaller's own directory (a relocated copy's) with the simulator's addresses.
        m_reporting.emplace(
            m_sim, m_program,
            std::vector<test::SimulatorUrl> { { "logstat", "mc_log" }, { "loguninstallreson", "mc_rea" } },
            std::vector<platform::HardwareAddress> { test::TEST_ADAPTER }, "~uninstTEST");
        SetUninstallCompleted(false);
    }
    // The window goes first, while the reporting program it was built against still exists. The
    // flag is cleared again so that the next test starts with it off.
    void TearDown() override {
        m_frame.reset();
        SetUninstallCompleted(false);
        m_reporting.reset();
    }

    // A fresh window for the installation at `installPath`, loaded without a desktop window.
    CUnInstallFrameWnd& Open(const std::string& installPath) {
        // Assigning a new window destroys the previous one, so the loops in the tests can call
        // Open repeatedly without overlap.
        m_frame = std::make_unique<CUnInstallFrameWnd>(m_resources);
        m_frame->SetInstallPath(installPath);
        // This is a non-fatal check, so the reference is still returned and the test carries on if
        // loading fails.
        EXPECT_TRUE(m_frame->LoadWithoutWindow());
        return *m_frame;
    }
    // An installation laid out by the installer in the scratch home.
    std::string Install() {
        std::string errors;
        EXPECT_EQ(m_home.Install({}, &errors), 0) << errors;
        // The trailing slash is part of the contract: ReadInstallationChannel accepts paths both
        // with and without it.
        return m_home.DefaultInstallation().string() + "/";
    }

    // In a void helper, a failed ASSERT returns only from Click, not from the test, so later
    // checks in the test still run.
    void Click(const char* name) {
        UIControl* control = m_frame->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->Activate();
    }
    // Returns 0 when no step container is visible, the step number when exactly one is, and -1
    // when more than one is. For example, with steps 2 and 3 both visible, shown becomes 2 and
    // then -1, and it stays -1 after that.
    int VisibleStep() const {
        int shown = 0;
        for (int step = 1; step <= 4; ++step) {
            UIControl* container = m_frame->FindControl("uninstStep_" + std::to_string(step));
            if (container && container->IsVisible()) shown = shown ? -1 : step;  // -1: more than one
        }
        return shown;
    }
    // "<missing>" makes a comparison fail with a readable value instead of dereferencing null.
    std::string ButtonText(const char* name) const {
        auto* button = m_frame->Find<UIButton>(name);
        return button ? button->Text() : "<missing>";
    }

    // Declared first because members are built in declaration order and m_runtime reads
    // m_home.Root().
    uninstalltest::ScratchHome m_home;  // HOME, XDG_* and TMPDIR point into it
    // Nothing here ever meets the user's own running client.
    ScopedVariable m_runtime { "XDG_RUNTIME_DIR", (m_home.Root() / "run").string() };
    // This must come before m_sim, which is built from its path.
    test::TempDir m_root;
    test::OperatorSimulator m_sim { m_root.Path() };
    test::TempDir m_program;
    // Optional so that SetUp can build it after the simulator exists and TearDown can end it
    // before the other members are destroyed.
    std::optional<test::ReportingProgram> m_reporting;
    // Declared before m_frame so that the window, which is built from these resources, is
    // destroyed before them.
    UIResources m_resources { UninstallResourceTable() };
    std::unique_ptr<CUnInstallFrameWnd> m_frame;
};

}  // namespace

TEST_F(UninstallFlowTest, WindowInitSetsTheProgressAndTheReasonLimitAndStepOneShows) {
    // An empty installation path is enough to load the layout and initialise the steps.
    Open("");
    EXPECT_EQ(VisibleStep(), 1);
    auto* progress = m_frame->Find<UIProgress>("progress");
    auto* reason = m_frame->Find<UIRichEdit>("reasonText");
    ASSERT_TRUE(progress && reason);
    EXPECT_EQ(progress->MinValue(), 0);
    EXPECT_EQ(progress->MaxValue(), 100);
    EXPECT_EQ(progress->Value(), 0);
    // The reason box accepts at most 70 characters.
    EXPECT_EQ(reason->LimitText(), 70);
    EXPECT_TRUE(m_frame->Find<UICheckBox>("ask")->IsSelected());
    for (const char* name : { "col1", "col2", "col3" }) EXPECT_FALSE(m_frame->Find<UICheckBox>(name)->IsSelected());
    // Every control the flow names is in the layout, with its look.
    for (const char* name :
         { "next", "next1", "close1Btn", "uninstall", "close2Btn", "finishBtn", "progress", "uninstStep_1",
           "uninstStep_2", "uninstStep_3", "uninstStep_4", "col1", "col2", "col3", "ask", "reasonText" })
        EXPECT_NE(m_frame->FindControl(name), nullptr) << name;
    EXPECT_EQ(m_frame->FindControl("next")->WindowRect(), GTRect::FromSize(300, 360, 119, 39));
    EXPECT_EQ(m_frame->FindControl("ask")->WindowRect(), GTRect::FromSize(290, 160, 27, 19));
    EXPECT_EQ(m_frame->FindControl("progress")->WindowRect(), GTRect::FromSize(2, 343, 538, 11));
    // This rectangle is given directly rather than through FromSize.
    EXPECT_EQ(m_frame->FindControl("reasonText")->WindowRect(), (GTRect { 291, 251, 519, 324 }));
}

TEST_F(UninstallFlowTest, AskTogglesTheThreeTextsAndBothFirstButtonsOpenTheSurvey) {
    Open("");
    auto* ask = m_frame->Find<UICheckBox>("ask");
    Click("ask");
    EXPECT_FALSE(ask->IsSelected());
    EXPECT_EQ(ButtonText("next1"), "跳过");
    EXPECT_EQ(ButtonText("next"), "下一步");
    EXPECT_EQ(ButtonText("close1Btn"), "取消");
    Click("ask");
    EXPECT_TRUE(ask->IsSelected());
    EXPECT_EQ(ButtonText("next1"), "曾经爱过");
    EXPECT_EQ(ButtonText("next"), "累觉不爱");
    EXPECT_EQ(ButtonText("close1Btn"), "继续爱");

    // Four fresh windows, one for each combination of button and tick state. Both first-step
    // buttons lead to the survey whether or not "ask" is ticked.
    for (const char* button : { "next", "next1" }) {
        for (bool untick : { false, true }) {
            Open("");
            if (untick) Click("ask");
            Click(button);
            EXPECT_EQ(VisibleStep(), 2) << button << (untick ? " after unticking" : "");
        }
    }
    // Nothing has been removed yet, so nothing may reach the simulator.
    EXPECT_TRUE(m_sim.Requests().empty());
}

TEST_F(UninstallFlowTest, TheReasonReportCarriesTheTicksAndTheFormEncodedGbkText) {
    struct Case {
        bool cols[3];
        const char* text;
        const char* params;
    };
    // Worked examples of the encoding: ticks on col1 and col3 give "101"; a space becomes "+"; "&"
    // and "%" become %26 and %25; a newline becomes %0A; the characters -_.!~*'() pass unchanged.
    // The Chinese text is expected as GBK bytes, percent-encoded.
    const Case cases[] = {
        { { false, false, false }, "", "col=000&text=" },
        { { true, false, true }, "a b", "col=101&text=a+b" },
        { { false, true, false }, "R&D 100%", "col=010&text=R%26D+100%25" },
        { { true, true, true }, "界面 卡", "col=111&text=%BD%E7%C3%E6+%BF%A8" },
        { { false, false, false }, "-_.!~*'()\nok", "col=000&text=-_.!~*'()%0Aok" },
    };
    // Installations that hold no client: the removal deletes nothing there.
    const std::string nowhere = (m_root.Path() / "not-an-installation").string();
    // The simulator keeps queries from every earlier case, so each case waits for the count to
    // grow by one and then reads the last query.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        Open(nowhere);
        Click("next");
        for (int i = 0; i < 3; ++i) {
            // Only the ticked boxes are clicked, because every case starts from a fresh window
            // where all three boxes are clear.
            if (c.cols[i]) Click(("col" + std::to_string(i + 1)).c_str());
        }
        m_frame->Find<UIRichEdit>("reasonText")->SetText(c.text);
        Click("uninstall");
        EXPECT_EQ(VisibleStep(), 3);
        ++sent;
        ASSERT_TRUE(PumpMessages([&] { return m_sim.Queries("/mc_rea").size() == sent; }, WAIT)) << c.text;
        // The address is appended after the form fields.
        EXPECT_EQ(m_sim.Queries("/mc_rea").back(), std::string(c.params) + "&mac=" + MAC);
        // The removal still ends, and the window reaches its last step.
        EXPECT_TRUE(PumpMessages([&] { return VisibleStep() == 4; }, WAIT)) << c.text;
    }
}

// The client file, every entry the installer made, and the simulator's empty request list together
// show that cancelling left everything untouched.
TEST_F(UninstallFlowTest, CancellingInStepOneOrTwoRemovesAndReportsNothing) {
    const std::string installation = Install();
    const std::string channel = ReadInstallationChannel(installation);
    for (const char* cancel : { "close1Btn", "close2Btn" }) {
        Open(installation);
        // The cancel from step two happens after a tick and some reason text, to show that even a
        // filled-in survey is not sent.
        if (std::string(cancel) == "close2Btn") {
            Click("next");
            Click("col2");
            m_frame->Find<UIRichEdit>("reasonText")->SetText("bye");
        }
        Click(cancel);
        EXPECT_TRUE(m_frame->QuitRequested()) << cancel;
        // The window is destroyed before the flag is checked, so that nothing it does while
        // closing can set the flag unnoticed.
        m_frame.reset();
        EXPECT_FALSE(IsUninstallCompleted()) << cancel;
        // Without a completed removal, the completion statistic is refused.
        EXPECT_FALSE(SendCompletionStatistic(channel)) << cancel;
    }
    EXPECT_TRUE(fs::exists(m_home.DefaultInstallation() / "Tlvc"));
    for (const fs::path& entry : m_home.Entries()) EXPECT_TRUE(fs::exists(entry)) << entry;
    EXPECT_TRUE(m_sim.Requests().empty());
}

TEST_F(UninstallFlowTest, ClosingInStepFourStillSendsTheCompletionStatistic) {
    const std::string installation = Install();
    // The channel comes from myupgradetype; the key is lower case here and mixed case in the later
    // upgrade-file test.
    uninstalltest::ScratchHome::Write(m_home.DefaultInstallation() / "update/upgrade.ini",
                                      "[UPGRADE]\nneed=0\nmyupgradetype=qq\n");
    const std::string channel = ReadInstallationChannel(installation);
    EXPECT_EQ(channel, "qq");
    Open(installation);
    Click("next1");
    Click("uninstall");
    // This wait is longer than WAIT because it covers the real removal of a full installation.
    ASSERT_TRUE(PumpMessages([&] { return VisibleStep() == 4; }, 20s));
    EXPECT_EQ(m_frame->Find<UIProgress>("progress")->Value(), 100);
    EXPECT_TRUE(IsUninstallCompleted());
    // The last file's share reaches 100 just before that file goes.
    EXPECT_TRUE(PumpMessages([&] { return !fs::exists(m_home.DefaultInstallation()); }, WAIT));
    for (const fs::path& entry : m_home.Entries()) EXPECT_FALSE(fs::exists(entry)) << entry;

    // The desktop's close, not "finishBtn".
    m_frame->Post(WM_CLOSE);
    ASSERT_TRUE(PumpMessages([&] { return m_frame->QuitRequested(); }, WAIT));
    m_frame.reset();
    // The statistic is sent only after the window has gone, and only because the removal set the
    // completion flag.
    EXPECT_TRUE(SendCompletionStatistic(channel));
    ASSERT_TRUE(PumpMessages([&] { return m_sim.Queries("/mc_log").size() == 1; }, WAIT));
    EXPECT_EQ(m_sim.Queries("/mc_log")[0],
              std::string("&statcode=2&macaddr=") + MAC +
                  "&version=1.1.6.0.0&lumtype=qq&user=&key=d43ef691d079d47150ad4fc9f0b48746");
    // The survey was skipped with "next1", so the reason report has no ticks and empty text.
    ASSERT_TRUE(PumpMessages([&] { return m_sim.Queries("/mc_rea").size() == 1; }, WAIT));
    EXPECT_EQ(m_sim.Queries("/mc_rea")[0], std::string("col=000&text=&mac=") + MAC);
}

TEST_F(UninstallFlowTest, ProgressMovesTheBarAndPastNinetyNineShowsTheLastStep) {
    Open("");
    Click("next");
    // As if the removal had started.
    m_frame->FindControl("uninstStep_2")->Show(false);
    m_frame->FindControl("uninstStep_3")->Show(true);
    auto* progress = m_frame->Find<UIProgress>("progress");
    // A message whose second parameter is nonzero does not come from the removal and must not move
    // the bar. Posting it first shows that it is skipped before the real messages are handled.
    m_frame->Post(WM_REMOVAL_PROGRESS, 100, 1);  // not the removal's: ignored
    m_frame->Post(WM_REMOVAL_PROGRESS, 40, 0);
    ASSERT_TRUE(PumpMessages([&] { return progress->Value() == 40; }, WAIT));
    EXPECT_EQ(VisibleStep(), 3);
    EXPECT_FALSE(IsUninstallCompleted());
    // Ninety-nine still leaves step three showing; only a value above 99 moves the window on.
    m_frame->Post(WM_REMOVAL_PROGRESS, 99, 0);
    ASSERT_TRUE(PumpMessages([&] { return progress->Value() == 99; }, WAIT));
    EXPECT_EQ(VisibleStep(), 3);
    m_frame->Post(WM_REMOVAL_PROGRESS, 100, 0);
    ASSERT_TRUE(PumpMessages([&] { return VisibleStep() == 4; }, WAIT));
    EXPECT_TRUE(IsUninstallCompleted());

    // "finishBtn" sets the flag too, and ends the window.
    SetUninstallCompleted(false);
    Click("finishBtn");
    EXPECT_TRUE(IsUninstallCompleted());
    EXPECT_TRUE(m_frame->QuitRequested());
}

TEST_F(UninstallFlowTest, StartingTheRemovalAsksARunningClientToClose) {
    const fs::path record = m_root.Path() / "client-record.txt";
    // A helper process registers under the client's port name with the client's window title, and
    // writes what it receives to the record file.
    const int client =
        platform::StartProcess(TLV_PORT_HOLDER, { "Tlvc - HostWnd", CLIENT_WINDOW_TITLE, record.string() }, {});
    ASSERT_GT(client, 0);
    // The stand-in client holds the port once it answers; until then the uninstaller would not
    // find it.
    platform::InstancePortClient probe;
    ASSERT_TRUE(PumpMessages([&] { return probe.Connect("Tlvc - HostWnd"); }, WAIT));
    // The probe lets go at once so that it does not hold the connection the uninstaller will need.
    probe.Disconnect();

    Open((m_root.Path() / "not-an-installation").string());
    Click("next");
    Click("uninstall");
    int status = -1;
    const bool ended = PumpMessages([&] { return platform::TryWaitForProcess(client, &status); }, WAIT);
    // On timeout the helper is stopped before the assertion, because the failed ASSERT would
    // return from the test and leave the process running.
    if (!ended) platform::StopProcess(client, 1000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(status, 0);
    std::ifstream file(record);
    const std::string seen((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // This is the exact record the helper writes when it is asked to close by the uninstaller.
    EXPECT_EQ(seen, "16 1336 0\n");
    EXPECT_TRUE(PumpMessages([&] { return VisibleStep() == 4; }, WAIT));
}

TEST(UninstallStartTest, OnlyAProgramBesideTheClientRelocatesAndAFailedCopyLeavesNothing) {
    test::TempDir dir;
    dir.Write("installation/Tlvc", "client");
    dir.Write("elsewhere/readme.txt", "");
    fs::create_directories(dir / "folder-named/Tlvc");
    // Only a directory that holds a file named Tlvc counts. A directory called Tlvc, an unrelated
    // directory, and an empty path do not.
    EXPECT_TRUE(IsInsideInstallation((dir / "installation").string()));
    EXPECT_FALSE(IsInsideInstallation((dir / "elsewhere").string()));
    EXPECT_FALSE(IsInsideInstallation((dir / "folder-named").string()));
    EXPECT_FALSE(IsInsideInstallation(""));
    // A copy never relocates again, wherever it runs.
    EXPECT_TRUE(IsRelocatedCopy((dir / "installation/~uninstAb12Cd").string()));
    EXPECT_FALSE(IsRelocatedCopy((dir / "installation/TLVUninstall").string()));

    // No temporary directory to copy into: nothing is started and nothing is left.
    ScopedVariable tmp("TMPDIR", (dir / "missing").string());
    // With TMPDIR pointing at a directory that does not exist, the copy fails, returns -1, and
    // creates nothing there.
    EXPECT_EQ(StartRelocatedCopy((dir / "installation/Tlvc").string(), (dir / "installation").string()), -1);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(UninstallStartTest, TheChannelComesFromTheInstallationsUpgradeFile) {
    test::TempDir dir;
    dir.Write("with/update/upgrade.ini", "[upgrade]\nMyUpgradeType=qq\n");
    dir.Write("without-key/update/upgrade.ini", "[UPGRADE]\nneed=0\n");
    // "a" is the channel whenever no key is found: no key in the file, no file, or an empty path.
    // A path to the client with a trailing backslash resolves to the same installation as the
    // directory itself.
    const std::pair<std::string, std::string> cases[] = {
        { (dir / "with").string() + "/", "qq" },         { (dir / "with").string(), "qq" },
        { test::ClientPath(dir / "with") + "\\", "qq" }, { (dir / "without-key").string(), "a" },
        { (dir / "nothing-here").string(), "a" },        { "", "a" },  // never the working directory's file
    };
    for (const auto& [path, channel] : cases) EXPECT_EQ(ReadInstallationChannel(path), channel) << path;
}
