/*
 * Checks MainLoopTimer using RunMainLoopUntil, which runs the main loop until a predicate holds or
 * a time-out passes. A one-shot timer ticks once and turns inactive; a repeating one ticks until
 * Stop. A tick callback may stop, destroy or restart its own timer. After each phase a marker
 * timer with a longer interval is run, so any tick that should not happen gets a chance to show
 * before the counts are checked.
 */
#include "platform/MainLoopTimer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using platform::MainLoopTimer;
using platform::RunMainLoopUntil;

namespace {

TEST(MainLoopTimer, AOneShotTicksOnceAndARepeatingOneUntilStopped) {
    MainLoopTimer once;
    MainLoopTimer repeating;
    int onceTicks = 0;
    int repeatingTicks = 0;
    once.Start(1, [&] { ++onceTicks; });
    // The third argument makes the timer repeat; without it Start arms a one-shot.
    repeating.Start(
        1, [&] { ++repeatingTicks; }, true);
    EXPECT_TRUE(once.Active());
    ASSERT_TRUE(RunMainLoopUntil([&] { return repeatingTicks >= 5; }, 10s));
    EXPECT_EQ(onceTicks, 1);
    EXPECT_FALSE(once.Active());
    EXPECT_TRUE(repeating.Active());

    repeating.Stop();
    const int stoppedAt = repeatingTicks;
    MainLoopTimer marker;
    bool markerTicked = false;
    // The marker's interval, 30 against 1, gives the stopped timer many chances to tick wrongly
    // before the loop ends.
    marker.Start(30, [&] { markerTicked = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return markerTicked; }, 10s));
    EXPECT_EQ(repeatingTicks, stoppedAt);
    EXPECT_EQ(onceTicks, 1);
}

// A tick may end its own timer: stop it, destroy it, or start it anew.
TEST(MainLoopTimer, ATickMayStopDestroyOrRestartItsTimer) {
    int stoppedTicks = 0;
    MainLoopTimer stopping;
    stopping.Start(
        1,
        [&] {
            ++stoppedTicks;
            stopping.Stop();
        },
        true);

    int destroyedTicks = 0;
    auto destroyed = std::make_unique<MainLoopTimer>();
    destroyed->Start(
        1,
        [&] {
            ++destroyedTicks;
            // The timer is destroyed from inside its own tick; this must neither crash nor tick
            // again.
            destroyed.reset();
        },
        true);

    int restartedTicks = 0;
    MainLoopTimer restarting;
    std::function<void()> again = [&] {
        // A one-shot that starts itself again from its own tick: it ticks three times, then stays
        // inactive.
        if (++restartedTicks < 3) restarting.Start(1, again);
    };
    restarting.Start(1, again);

    // A timer stopped before its time never ticks.
    bool early = false;
    MainLoopTimer never;
    never.Start(1, [&] { early = true; });
    never.Stop();

    // The loop waits on the restarting and destroyed timers; the self-stopping timer's single tick
    // is checked afterwards.
    ASSERT_TRUE(RunMainLoopUntil([&] { return restartedTicks == 3 && !destroyed; }, 10s));
    MainLoopTimer marker;
    bool markerTicked = false;
    marker.Start(30, [&] { markerTicked = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return markerTicked; }, 10s));
    EXPECT_EQ(stoppedTicks, 1);
    EXPECT_EQ(destroyedTicks, 1);
    EXPECT_EQ(restartedTicks, 3);
    EXPECT_FALSE(restarting.Active());
    EXPECT_FALSE(early);
}

}  // namespace
