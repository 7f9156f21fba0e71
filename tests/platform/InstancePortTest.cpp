#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/InstancePort.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "tests/support/PortSquatter.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
using platform::InstancePort;
using platform::InstancePortClient;
using platform::PortHoldResult;
using platform::PortPostResult;
using test::PumpMessages;
using test::ScopedVariable;

namespace {

constexpr const char* CLIENT_TITLE = "Talvane微端";
constexpr std::uint32_t WM_RELAY = 5054;

// Port names of this test run only, so that no other run (or a real client) is ever reached.
std::string PortName(const std::string& what) {
    return "Tlvc - HostWnd test " + what + " " + std::to_string(platform::CurrentProcessId());
}

// A directory only its owner may enter, as the user's runtime directory is.
std::string PrivateDirectory(const test::TempDir& dir, const std::string& name) {
    const std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return path.string();
}

// How long the holder may take to answer (from its loop: the waits deliver this thread's messages).
constexpr std::chrono::milliseconds WAIT = 10s;

// The helper process that holds a port (tests/platform/PortHolder.cpp).
class PortHolder {
public:
    PortHolder(const test::TempDir& dir, const std::string& name, platform::EnvironmentVariables environment = {})
        : m_record(dir / ("record-" + std::to_string(++s_count) + ".txt")) {
        m_pid = platform::StartProcess(TLV_PORT_HOLDER, { name, CLIENT_TITLE, m_record.string() }, environment);
    }
    ~PortHolder() {
        if (m_pid > 0 && !m_exited) platform::StopProcess(m_pid, 2000);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // Waits until the process ends; its exit status, or nothing on time-out.
    std::optional<int> WaitForExit() {
        int status = -1;
        if (!PumpMessages([&] { return m_exited = platform::TryWaitForProcess(m_pid, &status); }, WAIT))
            return std::nullopt;
        return status;
    }
    // Ends it the hard way: no destructor runs, as when a client crashes.
    void Kill() {
        platform::StopProcess(m_pid, 0);
        m_exited = true;
    }
    std::string Record() const {
        std::ifstream file(m_record);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_record;
    int m_pid { -1 };
    bool m_exited { false };
};

class InstancePortTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MessageQueue::Instance().BindToCurrentThread(); }
    test::TempDir m_dir;
};

TEST_F(InstancePortTest, PostsToTheHoldersWindowByTitleAndSaysWhenThereIsNone) {
    const std::string name = PortName("post");
    InstancePortClient client;
    EXPECT_FALSE(client.Connect(name));  // nobody holds it yet

    PortHolder holder(m_dir, name);
    ASSERT_TRUE(PumpMessages([&] { return client.Connect(name); }, WAIT));

    // Several requests on one connection; only the exact title reaches the window.
    EXPECT_EQ(client.PostToWindow(CLIENT_TITLE, WM_RELAY, 3, 0), PortPostResult::Posted);
    EXPECT_EQ(client.PostToWindow("Talvane", WM_RELAY, 4, 0), PortPostResult::NoWindow);
    EXPECT_EQ(client.PostToWindow(std::string(CLIENT_TITLE) + " ", WM_RELAY, 5, 0), PortPostResult::NoWindow);
    EXPECT_EQ(client.PostToWindow(CLIENT_TITLE, platform::WM_CLOSE, 1336, -7), PortPostResult::Posted);

    // The close message ends the holder, as it ends the client, and the port goes with it.
    EXPECT_EQ(holder.WaitForExit(), 0);
    EXPECT_EQ(holder.Record(), "5054 3 0\n16 1336 -7\n");
    EXPECT_EQ(client.PostToWindow(CLIENT_TITLE, WM_RELAY, 6, 0), PortPostResult::NoAnswer);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(InstancePortClient().Connect(name));
}

TEST_F(InstancePortTest, OneHolderPerNameAndACrashedHolderLeavesNoLock) {
    const std::string name = PortName("single");
    PortHolder first(m_dir, name);
    ASSERT_TRUE(PumpMessages([&] { return InstancePortClient().Connect(name); }, WAIT));

    PortHolder second(m_dir, name);
    EXPECT_EQ(second.WaitForExit(), 3);
    InstancePort port;
    EXPECT_FALSE(port.Hold(name));
    EXPECT_TRUE(port.Hold(PortName("other")));  // other names are free
    port.Release();

    first.Kill();
    EXPECT_TRUE(PumpMessages([&] { return port.Hold(name); }, WAIT));
    InstancePortClient client;
    EXPECT_TRUE(client.Connect(name));
}

// Programs started with another runtime directory belong to another session and never meet.
TEST_F(InstancePortTest, SessionsAreToldApartByTheRuntimeDirectory) {
    const std::string name = PortName("session");
    const std::string mine = (m_dir / "run-mine").string();
    PortHolder holder(m_dir, name, { { "XDG_RUNTIME_DIR", mine } });
    {
        ScopedVariable session("XDG_RUNTIME_DIR", mine);
        ASSERT_TRUE(PumpMessages([&] { return InstancePortClient().Connect(name); }, WAIT));
    }
    ScopedVariable other("XDG_RUNTIME_DIR", (m_dir / "run-other").string());
    EXPECT_FALSE(InstancePortClient().Connect(name));
    InstancePort port;
    EXPECT_TRUE(port.Hold(name));
}

// In the user's private runtime directory the port is a socket file guarded by a lock: a holder
// that is killed leaves the file, never the lock, and the next holder takes the port over.
TEST_F(InstancePortTest, APrivateRuntimeDirectoryHoldsThePortAndADeadHoldersFileIsNoLock) {
    const std::string name = PortName("runtime");
    const std::string runtime = PrivateDirectory(m_dir, "run");
    ScopedVariable session("XDG_RUNTIME_DIR", runtime);
    const std::string location = platform::InstancePortLocation(name);
    EXPECT_EQ(location, runtime + "/tlv-port." + name);

    PortHolder holder(m_dir, name, { { "XDG_RUNTIME_DIR", runtime } });
    InstancePortClient client;
    ASSERT_TRUE(PumpMessages([&] { return client.Connect(name); }, WAIT));
    EXPECT_EQ(client.PostToWindow(CLIENT_TITLE, WM_RELAY, 2, 0), PortPostResult::Posted);
    InstancePort port;
    EXPECT_EQ(port.TryHold(name), PortHoldResult::InUse);

    ASSERT_TRUE(PumpMessages([&] { return holder.Record() == "5054 2 0\n"; }, WAIT));
    holder.Kill();
    EXPECT_TRUE(std::filesystem::exists(location));
    EXPECT_FALSE(InstancePortClient().Connect(name));
    EXPECT_EQ(port.TryHold(name), PortHoldResult::Held);
    EXPECT_TRUE(InstancePortClient().Connect(name));
    port.Release();
    EXPECT_FALSE(std::filesystem::exists(location));
    EXPECT_FALSE(InstancePortClient().Connect(name));

    // A runtime directory that others may enter is no place for it.
    std::filesystem::permissions(runtime, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(platform::InstancePortLocation(name).substr(0, 1), "@");
}

// Without a private runtime directory the port is an abstract name, which any user of the machine
// may bind first. Such a port is nobody's instance: it is told apart from a running instance, and
// a private runtime directory takes the port out of the squatter's reach.
TEST_F(InstancePortTest, AnotherUsersProcessOnTheNameIsNoInstance) {
    const std::string name = PortName("squat");
    ScopedVariable session("XDG_RUNTIME_DIR", (m_dir / "no-runtime").string());
    test::PortSquatter squatter;
    const auto status = squatter.Start(m_dir, platform::InstancePortLocation(name), test::PortSquatter::Mode::Accept);
    if (status == test::PortSquatter::Status::NotRoot) GTEST_SKIP() << "becoming another user needs root";
    ASSERT_EQ(status, test::PortSquatter::Status::Ready);

    InstancePort port;
    EXPECT_EQ(port.TryHold(name), PortHoldResult::InUseByOtherUser);
    EXPECT_FALSE(port.IsHeld());
    EXPECT_FALSE(InstancePortClient().Connect(name));

    ScopedVariable privateSession("XDG_RUNTIME_DIR", PrivateDirectory(m_dir, "run"));
    EXPECT_EQ(port.TryHold(name), PortHoldResult::Held);
    EXPECT_TRUE(InstancePortClient().Connect(name));
}

// A squatter that never accepts fills its queue; neither side waits for it beyond a moment, and
// it never counts as a running instance.
TEST_F(InstancePortTest, ASquatterThatNeverAcceptsHoldsNobodyUp) {
    const std::string name = PortName("stall");
    ScopedVariable session("XDG_RUNTIME_DIR", (m_dir / "no-runtime").string());
    test::PortSquatter squatter;
    const auto status = squatter.Start(m_dir, platform::InstancePortLocation(name), test::PortSquatter::Mode::Stall);
    if (status == test::PortSquatter::Status::NotRoot) GTEST_SKIP() << "becoming another user needs root";
    ASSERT_EQ(status, test::PortSquatter::Status::Ready);
    for (int round = 0; round < 2; ++round) {
        InstancePort port;
        const PortHoldResult result = port.TryHold(name);
        EXPECT_TRUE(result == PortHoldResult::InUseByOtherUser || result == PortHoldResult::Failed)
            << "round " << round;
        EXPECT_FALSE(InstancePortClient().Connect(name)) << "round " << round;
    }
}

class RecordingTarget : public platform::MessageTarget {
public:
    std::vector<platform::Message> received;

protected:
    // Overridden from MessageTarget:
    void OnMessage(platform::Message& message) override { received.push_back(std::move(message)); }
};

// The holder answers on its user-interface thread: a busy thread means no answer, and a later
// request is answered once the thread runs its queue again.
TEST_F(InstancePortTest, TheHolderAnswersFromItsUserInterfaceThread) {
    const std::string name = PortName("ui");
    RecordingTarget window;
    InstancePort port;
    ASSERT_TRUE(port.Hold(name, [&](const std::string& title) { return title == "w" ? window.Id() : 0; }));

    std::optional<PortPostResult> late;
    std::thread asker([&] {
        InstancePortClient client;
        late = client.Connect(name) ? client.PostToWindow("w", 77, 1, 2, 200) : PortPostResult::NoWindow;
    });
    asker.join();  // this thread runs no queue meanwhile
    EXPECT_EQ(late, PortPostResult::NoAnswer);

    std::atomic<bool> done { false };
    PortPostResult result = PortPostResult::NoAnswer;
    std::thread second([&] {
        InstancePortClient client;
        if (client.Connect(name)) result = client.PostToWindow("w", 78, 3, 4);
        done = true;
    });
    EXPECT_TRUE(PumpMessages([&] { return done.load(); }, WAIT));
    second.join();
    EXPECT_EQ(result, PortPostResult::Posted);
    ASSERT_TRUE(PumpMessages([&] { return !window.received.empty() && window.received.back().id == 78; }, WAIT));
    EXPECT_EQ(window.received.back().wParam, 3u);
    EXPECT_EQ(window.received.back().lParam, 4);

    port.Release();
    EXPECT_FALSE(InstancePortClient().Connect(name));
    EXPECT_TRUE(port.Hold(name));
}

// A holder that lets go of the port as soon as the posted message arrives, as a client does on
// a close message, still tells the asker that the message was posted.
class ReleasingTarget : public platform::MessageTarget {
public:
    InstancePort* port { nullptr };

protected:
    // Overridden from MessageTarget:
    void OnMessage(platform::Message&) override { port->Release(); }
};

TEST_F(InstancePortTest, AHolderThatEndsOnThePostedMessageStillAnswersPosted) {
    const std::string name = PortName("release");
    for (int round = 0; round < 30; ++round) {
        ReleasingTarget window;
        InstancePort port;
        window.port = &port;
        ASSERT_TRUE(port.Hold(name, [&](const std::string&) { return window.Id(); }));
        std::atomic<bool> done { false };
        PortPostResult result = PortPostResult::NoWindow;
        std::thread asker([&] {
            InstancePortClient client;
            if (client.Connect(name)) result = client.PostToWindow("w", platform::WM_CLOSE, 0, 0);
            done = true;
        });
        EXPECT_TRUE(PumpMessages([&] { return done.load() && !port.IsHeld(); }, WAIT));
        asker.join();
        ASSERT_EQ(result, PortPostResult::Posted) << "round " << round;
    }
}

}  // namespace
