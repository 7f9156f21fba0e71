#include "app/InstanceRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "launcher/LauncherMessages.h"
#include "launcher/RelayRequest.h"
#include "platform/InstancePort.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "tests/support/PortSquatter.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
using platform::InstancePort;
using platform::InstancePortClient;
using test::PumpMessages;

namespace {

// How long the client and the port's other side may take to answer.
constexpr std::chrono::milliseconds WAIT = 10s;

constexpr const char* LAUNCHER_TITLE = "Talvane微端";

class RecordingTarget : public platform::MessageTarget {
public:
    std::vector<platform::Message> received;

protected:
    // Overridden from MessageTarget:
    void OnMessage(platform::Message& message) override { received.push_back(std::move(message)); }
};

// Every test runs in a session of its own (a private runtime directory), so it never meets the
// user's own client or another test's.
class InstanceRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MessageQueue::Instance().BindToCurrentThread();
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    // Starts the real client without a display, in this test's session. A client that is to run
    // gets as far as the display and ends with status 1, saying so on its error output; one that
    // hands its request over ends with status 0 and says nothing.
    struct Run {
        int status;
        std::string errors;
    };
    Run StartClient(const std::string& arguments, const std::string& runtime, int* processId = nullptr,
                    const std::string& client = TLVC_PATH) {
        const std::string errors = (m_dir / ("errors-" + std::to_string(++m_runs))).string();
        const int pid = platform::StartProcess(
            "/bin/sh", { "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$0\" " + arguments + " 2> \"$ERRORS\"", client },
            { { "ERRORS", errors }, { "XDG_RUNTIME_DIR", runtime } });
        if (processId) *processId = pid;
        int status = -1;
        EXPECT_TRUE(PumpMessages([&] { return platform::TryWaitForProcess(pid, &status); }, WAIT));
        return { status, m_dir.Read(std::filesystem::path(errors).filename().string()) };
    }

    test::TempDir m_dir;
    const std::string m_runtime = (m_dir / "run").string();
    test::ScopedVariable m_session { "XDG_RUNTIME_DIR", m_runtime };
    int m_runs { 0 };
};

TEST_F(InstanceRelayTest, TheFirstStartHoldsThePortAndASecondStartIsTurnedAway) {
    InstancePort port;
    EXPECT_TRUE(RelayToRunningInstance("/opt/tlv/Tlvc #kx#", port));
    EXPECT_TRUE(port.IsHeld());
    EXPECT_TRUE(InstancePortClient().Connect(INSTANCE_PORT_NAME));

    // The second start, on another thread: the holder answers on this one. This process has no
    // launcher window, so nothing is posted, and the second start ends all the same.
    InstancePort second;
    std::atomic<bool> done { false };
    bool runs = true;
    std::thread start([&] {
        runs = RelayToRunningInstance("/opt/tlv/Tlvc #kx#", second);
        done = true;
    });
    EXPECT_TRUE(PumpMessages([&] { return done.load(); }, WAIT));
    start.join();
    EXPECT_FALSE(runs);
    EXPECT_FALSE(second.IsHeld());

    // Without a client, the client program runs on to the display.
    port.Release();
    const Run run = StartClient("'#kx#'", m_runtime);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no graphical display"), std::string::npos);
}

// The real program, started while a client runs, posts the request its markers name to the
// running client's launcher and ends at once, before the display is even looked for.
TEST_F(InstanceRelayTest, ASecondClientProgramPostsItsRequestToTheLauncherAndEnds) {
    RecordingTarget launcher;
    InstancePort port;
    ASSERT_TRUE(port.Hold(INSTANCE_PORT_NAME, [&](const std::string& title) {
        return title == LAUNCHER_TITLE ? launcher.Id() : platform::TargetId(0);
    }));
    struct Case {
        const char* arguments;
        std::uintptr_t code;
    } cases[] = {
        { "'#kx#'", RELAY_PLATFORM },
        { "'#AccountInfo#' '#game#'", RELAY_GAME },
        { "auto min", RELAY_BRING_TO_FRONT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        launcher.received.clear();
        const Run run = StartClient(c.arguments, m_runtime);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        ASSERT_TRUE(PumpMessages([&] { return !launcher.received.empty(); }, WAIT));
        ASSERT_EQ(launcher.received.size(), 1u);
        EXPECT_EQ(launcher.received[0].id, WM_RELAY_REQUEST);
        EXPECT_EQ(launcher.received[0].wParam, c.code);
        EXPECT_EQ(launcher.received[0].lParam, 0);
    }
}

// Step 2 of the real program: with an upgrade program waiting beside it, the client starts it
// with "silence", its installation and its own process id, clears the record and ends before the
// display is looked for. While another client runs, step 1 ends the start first and the upgrade
// keeps waiting.
TEST_F(InstanceRelayTest, AWaitingUpgradeIsHandedOverOnlyWhenNoClientRuns) {
    namespace fs = std::filesystem;
    const fs::path installation = m_dir / "installation";
    fs::create_directories(installation);
    fs::copy_file(TLVC_PATH, installation / "Tlvc");
    const std::string upgrade =
        "#!/bin/sh\n"
        "{ echo \"$*\"; echo \"$INSTALLPATH\"; echo \"$CALLPROCESSID\"; } > \"$0.tmp\" && "
        "mv \"$0.tmp\" \"$0.record\"\n";
    m_dir.Write("installation/update/upgrade_2.exe", upgrade);
    const std::string waiting = "[UPGRADE]\nneed=1\nupgrade-exe=upgrade_2.exe\n";
    m_dir.Write("installation/update/upgrade.ini", waiting);
    const fs::path record = installation / "update/upgrade_2.exe.record";

    {
        InstancePort running;
        ASSERT_TRUE(running.Hold(INSTANCE_PORT_NAME, [](const std::string&) { return platform::TargetId(0); }));
        const Run run = StartClient("", m_runtime, nullptr, (installation / "Tlvc").string());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(m_dir.Read("installation/update/upgrade.ini"), waiting);
        EXPECT_FALSE(fs::exists(record));
    }

    int pid = -1;
    const Run run = StartClient("", m_runtime, &pid, (installation / "Tlvc").string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(PumpMessages([&] { return fs::exists(record); }, WAIT));
    EXPECT_EQ(m_dir.Read("installation/update/upgrade_2.exe.record"),
              "silence\n" + installation.string() + "/\n" + std::to_string(pid) + "\n");
    EXPECT_EQ(m_dir.Read("installation/update/upgrade.ini"), "[UPGRADE]\nneed=0\nupgrade-exe=\n");
}

// Without a private runtime directory the port is an abstract name that another user of the
// machine may have bound first. That is no client of ours: the client runs, without the port,
// rather than end for good.
TEST_F(InstanceRelayTest, APortTakenByAnotherUserIsNoRunningClient) {
    const std::string shared = (m_dir / "no-runtime").string();
    test::ScopedVariable session("XDG_RUNTIME_DIR", shared);
    test::PortSquatter squatter;
    const auto status =
        squatter.Start(m_dir, platform::InstancePortLocation(INSTANCE_PORT_NAME), test::PortSquatter::Mode::Accept);
    if (status == test::PortSquatter::Status::NotRoot) GTEST_SKIP() << "becoming another user needs root";
    ASSERT_EQ(status, test::PortSquatter::Status::Ready);

    InstancePort port;
    EXPECT_TRUE(RelayToRunningInstance("/opt/tlv/Tlvc #kx#", port));
    EXPECT_FALSE(port.IsHeld());
    const Run run = StartClient("'#kx#'", shared);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no graphical display"), std::string::npos);
}

}  // namespace
