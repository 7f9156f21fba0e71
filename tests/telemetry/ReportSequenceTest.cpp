// Going on after a report without blocking the user-interface thread: the step runs from the main
// loop once the report has ended or its bound has passed, while the loop keeps turning.
#include "telemetry/ReportSequence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/ClientVersion.h"
#include "platform/MainLoopTimer.h"
#include "telemetry/ReportTask.h"
#include "telemetry/StatReports.h"
#include "tests/support/ReportFixture.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::MainLoopTimer;
using platform::RunMainLoopUntil;

namespace {

class ReportSequenceTest : public test::ReportFixture {
protected:
    ReportSequenceTest() : ReportFixture({ { "logstat", "mc_log" } }) {}
    void SetUp() override {
        ReportFixture::SetUp();
        ASSERT_TRUE(CreateReportEvent(m_task));
    }

    void SendStartReport() { ASSERT_TRUE(SendStatReport(m_task, STAT_START, REPORT_VERSION_TEXT, "a", "")); }
};

// Whichever comes first, the report's end or the bound, the step runs once. While it waits, a
// timer of the loop keeps ticking. A report that ended in time leaves the task idle; one that
// outlives the bound stays recorded until a later wait sees it end.
TEST_F(ReportSequenceTest, TheStepRunsOnceWhenTheReportEndsOrItsBoundPassesAndTheLoopKeepsTurning) {
    struct Case {
        const char* name;
        int hostDelayMs;  // the statistics host's silence before its answer; 0 answers at once
        std::uint32_t boundMs;
        std::chrono::milliseconds earliest, latest;  // when the step may run
        int minTicks;                                // of a 10 ms loop timer while the step waits
        bool workerStays;                            // the step ran while the report was still being sent
    } cases[] = {
        { "fast host", 0, REPORT_WAIT_MS, 0ms, 3s, 0, false },
        { "slow host, answer within the bound", 1200, REPORT_WAIT_MS, 1200ms, 5s, 20, false },
        { "host answers after the bound", 2500, 400, 400ms, 2000ms, 10, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.ClearFaults();
        if (c.hostDelayMs) m_sim.SetDelay("/mc_log", c.hostDelayMs);
        ReportSequence sequence;
        MainLoopTimer busy;
        int ticks = 0;
        const auto countTick = [&] { ++ticks; };
        busy.Start(10, countTick, true);

        SendStartReport();
        int runs = 0;
        std::optional<int> ticksWhenRun;
        bool stillSending = false;
        const auto start = Clock::now();
        std::chrono::milliseconds ranAfter { 0 };
        sequence.AfterReport(m_task, c.boundMs, [&] {
            ++runs;
            ticksWhenRun = ticks;
            stillSending = WatchReport(m_task, [] {});
            ranAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        });
        EXPECT_EQ(runs, 0) << "the step ran inside the call";
        EXPECT_EQ(sequence.Pending(), 1u);
        ASSERT_TRUE(RunMainLoopUntil([&] { return runs > 0; }, 15s));
        EXPECT_GE(ranAfter, c.earliest);
        EXPECT_LE(ranAfter, c.latest);
        EXPECT_GE(*ticksWhenRun, c.minTicks);
        EXPECT_EQ(sequence.Pending(), 0u);
        EXPECT_EQ(stillSending, c.workerStays);
        EXPECT_EQ(m_task.HasWorker(), c.workerStays);
        EXPECT_EQ(m_sim.RequestCount("/mc_log"), 1u);

        // The report's late end, if any, brings nothing more.
        std::atomic<bool> ended { false };
        if (WatchReport(m_task, [&] { ended = true; })) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return ended.load(); }, 15s));
        }
        // A step that would run twice, or late, shows meanwhile.
        ASSERT_TRUE(test::TurnLoop(50ms));
        EXPECT_EQ(runs, 1);

        // A wait that finds the report over goes on at the next turn and clears its worker.
        int laterRuns = 0;
        sequence.AfterReport(m_task, REPORT_WAIT_MS, [&] { ++laterRuns; });
        EXPECT_EQ(laterRuns, 0);
        ASSERT_TRUE(RunMainLoopUntil([&] { return laterRuns > 0; }, 1s));
        EXPECT_FALSE(m_task.HasWorker());
    }
}

// A sequence that goes, or drops its steps, never calls them: neither when the report ends nor
// when the bound passes. Another sequence waiting on the same report goes on as usual.
TEST_F(ReportSequenceTest, ASequenceThatGoesNeverRunsItsSteps) {
    m_sim.SetDelay("/mc_log", 800);
    SendStartReport();
    bool goneRan = false;
    bool cancelledRan = false;
    bool witnessRan = false;
    auto gone = std::make_unique<ReportSequence>();
    ReportSequence cancelled;
    ReportSequence witness;
    gone->AfterReport(m_task, 300, [&] { goneRan = true; });
    cancelled.AfterReport(m_task, 300, [&] { cancelledRan = true; });
    witness.AfterReport(m_task, REPORT_WAIT_MS, [&] { witnessRan = true; });
    gone.reset();
    cancelled.Cancel();
    EXPECT_EQ(cancelled.Pending(), 0u);

    ASSERT_TRUE(RunMainLoopUntil([&] { return witnessRan; }, 15s));
    // A step that would run late shows meanwhile.
    ASSERT_TRUE(test::TurnLoop(50ms));
    EXPECT_FALSE(goneRan);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(m_task.HasWorker());
}

// A step may send the next report and wait again, or end its own sequence. Each step runs once its
// report has been answered.
TEST_F(ReportSequenceTest, AStepMayWaitAgainOrDestroyItsSequence) {
    m_sim.SetDelay("/mc_log", 300);
    auto sequence = std::make_unique<ReportSequence>();
    std::vector<std::string> steps;
    sequence->SendClientReportThen(m_task, STAT_START, "", [&] {
        steps.push_back("after start report " + std::to_string(m_sim.RequestCount("/mc_log")));
        EXPECT_FALSE(WatchReport(m_task, [] {}));
        sequence->SendClientReportThen(m_task, STAT_LOGIN, "abc", [&] {
            steps.push_back("after login report " + std::to_string(m_sim.RequestCount("/mc_log")));
            EXPECT_FALSE(WatchReport(m_task, [] {}));
            sequence.reset();
        });
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return !sequence; }, 15s));
    EXPECT_EQ(steps, (std::vector<std::string> { "after start report 1", "after login report 2" }));
    auto requests = m_sim.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].query.starts_with("&statcode=4&")) << requests[0].query;
    EXPECT_TRUE(requests[1].query.starts_with("&statcode=3&")) << requests[1].query;
    EXPECT_NE(requests[1].query.find("&user=abc&"), std::string::npos) << requests[1].query;
    EXPECT_FALSE(m_task.HasWorker());
}

}  // namespace
