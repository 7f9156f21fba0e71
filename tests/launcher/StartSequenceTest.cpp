// The launcher's start: the start report, then the version request, without holding up the main
// loop while the statistics host is slow; a newer client is queued and shown in the status label.
#include "launcher/StartSequence.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Config.h"
#include "cache/UpdateRun.h"
#include "cache/UpdateScheduler.h"
#include "launcher/ClientUpgrade.h"
#include "platform/MainLoopTimer.h"
#include "telemetry/ReportTask.h"
#include "tests/support/ReportFixture.h"
#include "tests/support/UiWaits.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MainLoopTimer;
using platform::RunMainLoopUntil;

namespace {

// The start sequence creates its report task's event itself, and its reports name the
// machine's own adapters.
class StartSequenceTest : public test::ReportFixture {
protected:
    StartSequenceTest()
        : ReportFixture({ { "logstat", "mc_log" }, { "version", "mc_version" }, { "resourceurl", "220_9/" } }, {}) {}

    // A reply that offers client 9.0 (the test program runs as 1.0.0.0), or one that offers
    // nothing newer.
    void OfferUpgrade() {
        m_sim.SetVersionReply(R"({"version":"9.0","up_url":")" + m_sim.UpgradeProgramUrl() + R"(","msg":""})");
    }
    void OfferNothingNewer() { m_sim.SetVersionReply(R"({"version":"1.0.0.0","up_url":"http://h/u.exe","msg":""})"); }

    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : m_sim.Requests()) paths.push_back(request.path);
        return paths;
    }
    bool ReportBeingSent() {
        return WatchReport(m_task, [] {});
    }

    UpdateRun m_run;  // the launcher's engine, signed in
};

// A slow statistics host: the loop keeps turning while the report is out and the version request
// waits for its answer; then the reply's newer client is fetched and the status label says so.
// Repeated ticks of the start-up timer send nothing more.
TEST_F(StartSequenceTest, TheVersionRequestFollowsTheStartReportWhileTheLoopKeepsTurning) {
    m_sim.SetDelay("/mc_log", 1200);
    OfferUpgrade();
    StartSequence sequence(m_run.Updater(), m_run.Scheduler(), m_task);
    std::vector<std::string> shown;
    sequence.SetStatusHandler([&](const std::string& text) { shown.push_back(text); });
    MainLoopTimer busy;
    int ticks = 0;
    const auto countTick = [&] { ++ticks; };
    busy.Start(10, countTick, true);

    sequence.OnStartTimer();
    sequence.OnStartTimer();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_sim.RequestCount("/mc_log") == 1 && ticks >= 30; }, 10s));
    EXPECT_TRUE(ReportBeingSent());
    EXPECT_FALSE(sequence.VersionRequested());
    EXPECT_EQ(m_sim.RequestCount("/mc_version"), 0u);

    ASSERT_TRUE(RunMainLoopUntil([&] { return ReadConfigInt(config::UPGRADE_NEED) == 1; }, 15s));
    // Signed in, the engine starts a new run with the upgrade program and the manifests.
    const auto paths = RequestedPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/mc_log");
    EXPECT_EQ(paths[1], "/mc_version");
    EXPECT_EQ(m_sim.RequestCount("/mc_log"), 1u);
    EXPECT_EQ(m_sim.RequestCount("/mc_upgrade/upgrade.exe"), 1u);
    const auto report = m_sim.Requests().front();
    EXPECT_TRUE(report.query.starts_with("&statcode=4&")) << report.query;
    EXPECT_NE(report.query.find("&version=1.1.6.0.0&lumtype=a&user=&key="), std::string::npos) << report.query;
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "upgrade_9.0.exe");
    EXPECT_EQ(shown, (std::vector<std::string> { UPGRADE_STATUS_TEXT }));
    EXPECT_EQ(sequence.StatusText(), UPGRADE_STATUS_TEXT);
    EXPECT_FALSE(m_task.HasWorker());
}

// A statistics host that does not answer within the bound holds the version request up no longer
// than the bound. A reply that offers nothing newer queues nothing and leaves the label alone.
TEST_F(StartSequenceTest, AReportPastItsBoundNoLongerHoldsTheVersionRequest) {
    m_sim.SetDelay("/mc_log", 4000);
    OfferNothingNewer();
    StartSequence sequence(m_run.Updater(), m_run.Scheduler(), m_task);
    sequence.SetReportWaitMs(300);
    bool shown = false;
    sequence.SetStatusHandler([&](const std::string&) { shown = true; });

    sequence.OnStartTimer();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_sim.RequestCount("/mc_version") == 1; }, 10s));
    EXPECT_TRUE(ReportBeingSent());
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string> { "/mc_log", "/mc_version" }));
    ASSERT_TRUE(test::TurnLoop(200ms));
    EXPECT_FALSE(shown);
    EXPECT_EQ(sequence.StatusText(), "");
    EXPECT_EQ(m_run.Updater().TaskCount(), 0u);
    EXPECT_EQ(m_run.Scheduler().InFlight(), 0);
}

// A launcher that goes while its start is under way is never called back: neither for the version
// request after the report nor with the reply to it.
TEST_F(StartSequenceTest, ASequenceThatGoesMidwayLeavesNoTrace) {
    struct Case {
        const char* name;
        const char* delayedPath;
        std::size_t versionRequests;  // made before the sequence went
    } cases[] = {
        { "while the report is out", "/mc_log", 0 },
        { "while the version reply is on its way", "/mc_version", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.ClearFaults();
        m_sim.SetDelay(c.delayedPath, 600);
        OfferUpgrade();
        auto sequence = std::make_unique<StartSequence>(m_run.Updater(), m_run.Scheduler(), m_task);
        bool shown = false;
        sequence->SetStatusHandler([&](const std::string&) { shown = true; });
        sequence->OnStartTimer();
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_sim.RequestCount(c.delayedPath) == 1; }, 10s));
        sequence.reset();

        // Past the report's end and the reply's arrival.
        std::atomic<bool> reportEnded { !ReportBeingSent() };
        WatchReport(m_task, [&] { reportEnded = true; });
        ASSERT_TRUE(RunMainLoopUntil([&] { return reportEnded.load(); }, 10s));
        ASSERT_TRUE(test::TurnLoop(900ms));
        EXPECT_EQ(m_sim.RequestCount("/mc_version"), c.versionRequests);
        EXPECT_FALSE(shown);
        EXPECT_EQ(m_run.Updater().TaskCount(), 0u);
        EXPECT_FALSE(fs::exists(m_program / "update/upgrade_9.0.exe"));
    }
}

}  // namespace
