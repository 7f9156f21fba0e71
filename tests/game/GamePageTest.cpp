/*
 * Checks the game page's address and the game window's timer rules. GamePageUrl builds the address
 * from the launch data, the configured main page and a tick count. The timer tests drive
 * GameFrameSchedule on gametest::VirtualTimers through ScheduleRun. ScheduleRun hands every fired
 * timer to OnTimer and records the virtual time at which each kind of action came back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameFrameSchedule.h"
#include "game/GameMessages.h"
#include "game/GamePageUrl.h"
#include "tests/game/VirtualTimers.h"

// The game page's address and the timer rules of the game window, on a virtual clock.

namespace {

using Action = GameFrameSchedule::Action;

// The base is the launch's game URL when it is marked as given, even if empty, and the main page
// otherwise. Then come client=1051, rpid as the port, ipid as the address, and v as the tick read
// as a signed 32-bit number.
TEST(GamePageUrlTest, BaseThenClientPortAddressAndTickInThatOrder) {
    struct Case {
        const char* name;
        GameLaunch launch;
        std::uint32_t tick;
        const char* expected;
    };
    const char* mainPage = "http://www.talvane.example/game.php?from=client";
    const std::vector<Case> cases = {
        { "configured main page",
          { false, "", 8800, "127.0.0.1" },
          123456,
          "http://www.talvane.example/game.php?from=client&client=1051&rpid=8800&ipid=127.0.0.1&v=123456" },
        { "given game URL",
          { true, "http://g.talvane.example/play?s=3", 41234, "127.0.0.1" },
          7,
          "http://g.talvane.example/play?s=3&client=1051&rpid=41234&ipid=127.0.0.1&v=7" },
        { "a game URL not marked as given is not used",
          { false, "http://g.talvane.example/?s=3", 1, "127.0.0.1" },
          0,
          "http://www.talvane.example/game.php?from=client&client=1051&rpid=1&ipid=127.0.0.1&v=0" },
        { "given but empty: no base at all",
          { true, "", 80, "127.0.0.1" },
          5,
          "&client=1051&rpid=80&ipid=127.0.0.1&v=5" },
        { "tick count past 2^31 is written as a signed number",
          { false, "", 8800, "127.0.0.1" },
          0x80000000u,
          "http://www.talvane.example/game.php?from=client&client=1051&rpid=8800&ipid=127.0.0.1&v=-2147483648" },
        { "tick count just before wrapping",
          { false, "", 8800, "127.0.0.1" },
          0xFFFFFFFFu,
          "http://www.talvane.example/game.php?from=client&client=1051&rpid=8800&ipid=127.0.0.1&v=-1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GamePageUrl(c.launch, mainPage, c.tick), c.expected);
    }
}

// A game window's timers as the window would run them, with what each action did.
struct ScheduleRun {
    // `timers` is declared before `schedule` because members are initialised in declaration order
    // and the schedule is constructed with the timers.
    gametest::VirtualTimers timers;
    GameFrameSchedule schedule { timers };
    std::vector<std::uint64_t> loads, fetches, hides, ticks;

    // The clock advances to `until`, calling back with the id of each timer as it fires. An action
    // of NONE means the schedule did not claim that timer.
    void RunUntil(std::uint64_t until) {
        timers.RunUntil(until, [this](std::uint32_t id) {
            switch (schedule.OnTimer(id)) {
                case Action::LOAD_PAGE: loads.push_back(timers.Now()); break;
                case Action::FETCH_NOTICES: fetches.push_back(timers.Now()); break;
                case Action::HIDE_CAPTURE_FOLDER: hides.push_back(timers.Now()); break;
                case Action::SHOW_NEXT_NOTICE: ticks.push_back(timers.Now()); break;
                case Action::NONE: ADD_FAILURE() << "timer " << id << " is none of the game window's"; break;
            }
        });
    }
};

// Each refresh press restarts a one-second load timer, so presses at 5000 and 5600 give a single
// load at 6600. The timer no longer runs once it has fired.
TEST(GameFrameScheduleTest, PageLoadsOnceASecondAfterCreationAndAfterTheLastRefreshPress) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> presses;  // refresh presses, ms after creation
        std::vector<std::uint64_t> loads;
    };
    const std::vector<Case> cases = {
        { "no press: one load", {}, { 1000 } },
        { "one press", { 5000 }, { 1000, 6000 } },
        { "two presses within a second load once", { 5000, 5600 }, { 1000, 6600 } },
        { "a press before the first load postpones it", { 400 }, { 1400 } },
        { "presses a second apart load twice", { 5000, 6000 }, { 1000, 6000, 7000 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleRun run;
        run.schedule.Start();
        // The clock runs to each press time before the press, so the restart happens at that
        // virtual moment.
        for (std::uint64_t press : c.presses) {
            run.RunUntil(press);
            run.schedule.RestartPageLoad();
        }
        run.RunUntil(60000);
        EXPECT_EQ(run.loads, c.loads);
        EXPECT_FALSE(run.timers.IsRunning(TIMER_LOAD_PAGE));
    }
}

// Ticks come at 10000 + 20000·k, and up to 660000 that is k = 0…32, so 33 ticks. Notices are
// fetched at 300000 and 600000, with no fetch at the start on this clock.
TEST(GameFrameScheduleTest, TickerFirstAfterTenSecondsThenEveryTwentyAndNoticesEveryFiveMinutes) {
    ScheduleRun run;
    run.schedule.Start();
    run.RunUntil(660000);
    ASSERT_GE(run.ticks.size(), 3u);
    EXPECT_EQ(run.ticks[0], 10000u);
    EXPECT_EQ(run.ticks[1], 30000u);
    EXPECT_EQ(run.ticks[2], 50000u);
    EXPECT_EQ(run.ticks.size(), 33u);  // 10 s, then every 20 s up to 650 s
    EXPECT_EQ(run.fetches, (std::vector<std::uint64_t> { 300000, 600000 }));
}

// Each capture shows the folder button and starts five seconds anew. The second capture at 23000
// moves the hide from 25000 to 28000, so the button is still shown at 27999 and one hide is
// recorded.
TEST(GameFrameScheduleTest, ScreenshotFolderButtonStaysFiveSecondsAfterTheLastCapture) {
    ScheduleRun run;
    run.schedule.Start();
    EXPECT_FALSE(run.schedule.CaptureFolderShown());
    run.RunUntil(20000);
    run.schedule.CaptureTaken();
    run.RunUntil(23000);
    EXPECT_TRUE(run.schedule.CaptureFolderShown());
    run.schedule.CaptureTaken();  // a second capture restarts the five seconds
    run.RunUntil(27999);
    EXPECT_TRUE(run.schedule.CaptureFolderShown());
    run.RunUntil(40000);
    EXPECT_FALSE(run.schedule.CaptureFolderShown());
    EXPECT_EQ(run.hides, (std::vector<std::uint64_t> { 28000 }));
}

// Ids outside the game window's set, including 0, give NONE even on a schedule that was never
// started.
TEST(GameFrameScheduleTest, OtherTimersAreNotTheGameWindows) {
    gametest::VirtualTimers timers;
    GameFrameSchedule schedule(timers);
    EXPECT_EQ(schedule.OnTimer(TIMER_PICTURE_FRAME), Action::NONE);
    EXPECT_EQ(schedule.OnTimer(0), Action::NONE);
}

}  // namespace
