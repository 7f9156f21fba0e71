/*
 * Tests the client application's start-up sequence in two ways: by recording each step in turn,
 * and by running the built client program. RecordingApp overrides every start-up step so that it
 * appends its name to a list. Three flags decide what the relay, upgrade-handoff and toolkit steps
 * return. Start calls the protected InitInstance, so a test can see both the order of the steps
 * and where start-up stops. The process test first starts the client with no display. Then, on a
 * synthetic desktop, it checks the login window, the hand-over from a second start, and closing
 * through the instance port.
 */
#include "app/CTlvcApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/InstanceRelay.h"
#include "platform/InstancePort.h"
#include "platform/Process.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "platform/Window.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Records the start-up steps instead of doing them.
class RecordingApp : public CTlvcApp {
public:
    // What RelayToRunningClient returns; true stands for a running client that took the request,
    // and the table below shows start-up ending with false right after "relay".
    bool relay = false;
    // What HandOffPendingUpgrade returns; true makes InitInstance stop with false after the
    // "upgrade" step.
    bool upgrade = false;
    // What StartToolkit returns; false stands for no display. It is true by default, so a
    // default-built app runs every step.
    bool display = true;
    // Names of the overridden steps, in the order InitInstance called them.
    std::vector<std::string> steps;
    // The text last passed to the relay step, kept so a test can compare the exact quoting.
    std::string relayedCommandLine;

    // Exposes the protected InitInstance so a test can run the whole sequence and check its
    // result.
    bool Start() { return InitInstance(); }

protected:
    bool RelayToRunningClient(const std::string& commandLine) override {
        steps.push_back("relay");
        relayedCommandLine = commandLine;
        return relay;
    }
    bool HandOffPendingUpgrade() override {
        steps.push_back("upgrade");
        return upgrade;
    }
    bool StartToolkit() override {
        steps.push_back("toolkit");
        return display;
    }
    void NameApplication() override { steps.push_back("name"); }
    void LoadSkin() override { steps.push_back("skin"); }
    void PrepareShadows() override { steps.push_back("shadows"); }
    void SetDesktopClass() override { steps.push_back("class"); }
    void CreateLauncherFrame() override { steps.push_back("launcher"); }
};

using Steps = std::vector<std::string>;

TEST(Startup, StepsRunInTheirFixedOrderAndStopWhereTheProcessMustEnd) {
    // Each row sets the three step results and lists the steps expected. Relay runs first, so a
    // true relay cuts everything after it, even when an upgrade is also waiting.
    struct Case {
        const char* name;
        bool relay, upgrade, display;
        bool result;
        Steps steps;
    } cases[] = {
        { "a normal start",
          false,
          false,
          true,
          true,
          { "relay", "upgrade", "toolkit", "name", "skin", "shadows", "class", "launcher" } },
        { "another client runs", true, false, true, false, { "relay" } },
        { "an upgrade program was started", false, true, true, false, { "relay", "upgrade" } },
        { "another client runs and an upgrade waits", true, true, true, false, { "relay" } },
        { "no display", false, false, false, false, { "relay", "upgrade", "toolkit" } },
    };
    for (const auto& c : cases) {
        // A fresh app for each row, so steps recorded in one case never carry into the next.
        RecordingApp app;
        app.relay = c.relay;
        app.upgrade = c.upgrade;
        app.display = c.display;
        EXPECT_EQ(app.Start(), c.result) << c.name;
        EXPECT_EQ(app.steps, c.steps) << c.name;
    }
}

TEST(Startup, TheWholeCommandLineReachesTheRelayAsOneText) {
    // The first argument holds a space and the last is empty; in the expected relay text both come
    // out wrapped in double quotes.
    const char* argv[] = { "/opt/tlv client/Tlvc", "auto", "#game#", "min", "" };
    RecordingApp app;
    // The joined text given here is what InitInstance hands to the relay step unchanged.
    app.SetCommandLine(platform::JoinCommandLine(5, argv));
    EXPECT_TRUE(app.Start());
    EXPECT_EQ(app.relayedCommandLine, "\"/opt/tlv client/Tlvc\" auto #game# min \"\"");
    // Text other than the markers changes nothing: every step still runs.
    EXPECT_EQ(app.steps.size(), 8u);
}

// The real program: without a display it says so and fails. With one it shows its login window
// and holds the single-instance port: a second start hands over its request and ends at once, and
// the uninstaller's close (WM_CLOSE 1336 to the launcher, through the port) ends the client.
TEST(Startup, TheClientProgramRunsUntilItsLauncherCloses) {
    test::TempDir dir;
    auto err = dir / "stderr.txt";
    // A session of its own: no other client is met there.
    const auto runtime = dir / "run";
    std::filesystem::create_directories(runtime);
    // Owner-only rights, replacing whatever the directory was created with.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // The shell clears both display variables and then execs the client with "auto", so the client
    // sees no display of any kind. Here $0 is the client path, and stderr goes to the file named
    // by ERR.
    int pid = platform::StartProcess("/bin/sh",
                                     { "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$0\" auto 2> \"$ERR\"", TLVC_PATH },
                                     { { "ERR", err.string() }, { "XDG_RUNTIME_DIR", runtime.string() } });
    ASSERT_GT(pid, 0);
    // Without a display the client exits with status 1.
    EXPECT_EQ(platform::WaitForProcess(pid), 1);
    EXPECT_NE(dir.Read("stderr.txt").find("no graphical display"), std::string::npos);

    // The remaining checks need the synthetic desktop; where it cannot be used the test is skipped
    // here, after the no-display part has already run.
    if (const char* reason = platform::synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    platform::synthetic::ExclusiveUse display;
    // Sets the same runtime directory in this test process, so the port client below meets the
    // session the started clients use.
    test::ScopedVariable session("XDG_RUNTIME_DIR", runtime.string());
    const std::vector<std::pair<std::string, std::string>> environment { { "XDG_RUNTIME_DIR", runtime.string() },
                                                                         { "XDG_DATA_HOME", (dir / "data").string() } };
    pid = platform::StartProcess(TLVC_PATH, {}, environment);
    ASSERT_GT(pid, 0);
    int status = -1;
    bool ended = false;
    const bool shown = test::WaitFor(
        [&] {
            // Polling for an exit as well as for the window ends the wait at once if the client
            // dies, so the failure reports its status.
            if (platform::TryWaitForProcess(pid, &status)) ended = true;
            return ended || platform::synthetic::FindDesktopWindow("Talvane微端登录").has_value();
        },
        std::chrono::seconds(30));
    // Checked before shown, because the wait also returns true when the process ended; only with
    // ended false does shown mean the window appeared.
    ASSERT_FALSE(ended) << "the client ended with status " << status << " before its login window showed";
    ASSERT_TRUE(shown) << "the login window did not show";

    const int second = platform::StartProcess(TLVC_PATH, { "#kx#" }, environment);
    ASSERT_GT(second, 0);
    int secondStatus = -1;
    const bool secondEnded =
        test::WaitFor([&] { return platform::TryWaitForProcess(second, &secondStatus); }, std::chrono::seconds(20));
    // A second start still running after 20 seconds is stopped, so the test leaves no process
    // behind.
    if (!secondEnded) platform::StopProcess(second, 1000);
    EXPECT_TRUE(secondEnded) << "a second start ends at once";
    EXPECT_EQ(secondStatus, 0);
    // TryWaitForProcess returning false means the first client has not ended.
    EXPECT_FALSE(platform::TryWaitForProcess(pid, &status)) << "the first client goes on";

    platform::InstancePortClient client;
    // Reaches the first client's single-instance port, found in the runtime directory set above.
    ASSERT_TRUE(client.Connect(INSTANCE_PORT_NAME));
    EXPECT_EQ(client.PostToWindow(CTlvcApp::LAUNCHER_TITLE, platform::WM_CLOSE, 1336, 0),
              platform::PortPostResult::Posted);
    ended = test::WaitFor([&] { return platform::TryWaitForProcess(pid, &status); }, std::chrono::seconds(20));
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 0);
    // Stops the first client if it did not end, so a failed run leaves nothing running.
    if (!ended) platform::StopProcess(pid, 1000);
}

}  // namespace
