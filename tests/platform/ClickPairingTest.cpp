#include "platform/ClickPairing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::ClickPairing;
using platform::PointerPress;

constexpr std::uint32_t DOUBLE_TIME = 400;
constexpr int DOUBLE_DISTANCE = 5;

TEST(ClickPairingTest, PressesPairByButtonTimeAndDistance) {
    // Each case is a run of presses and which of them complete a double click.
    struct Case {
        const char* name;
        std::vector<PointerPress> presses;
        std::vector<bool> doubles;
    };
    const Case cases[] = {
        { "one press", { { 1, 1000, 10, 10 } }, { false } },
        { "two quick presses", { { 1, 1000, 10, 10 }, { 1, 1300, 10, 10 } }, { false, true } },
        { "exactly the double-click time", { { 1, 1000, 10, 10 }, { 1, 1400, 10, 10 } }, { false, true } },
        { "too slow", { { 1, 1000, 10, 10 }, { 1, 1401, 10, 10 } }, { false, false } },
        { "moved exactly the distance", { { 1, 1000, 10, 10 }, { 1, 1100, 15, 5 } }, { false, true } },
        { "moved too far", { { 1, 1000, 10, 10 }, { 1, 1100, 16, 10 } }, { false, false } },
        { "another button", { { 1, 1000, 10, 10 }, { 3, 1100, 10, 10 } }, { false, false } },
        // The third press of a quick run starts a new pair, which the fourth completes.
        { "four quick presses",
          { { 1, 1000, 10, 10 }, { 1, 1100, 10, 10 }, { 1, 1200, 10, 10 }, { 1, 1300, 10, 10 } },
          { false, true, false, true } },
        // The desktop's millisecond stamp wraps after 49 days.
        { "across the stamp's wrap", { { 1, 0xFFFFFF00u, 10, 10 }, { 1, 0x40, 10, 10 } }, { false, true } },
        // A stamp from before the last press (another device's clock) pairs with nothing.
        { "an older stamp", { { 1, 5000, 10, 10 }, { 1, 4900, 10, 10 } }, { false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickPairing pairing;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pairing.Pair(c.presses[i], DOUBLE_TIME, DOUBLE_DISTANCE), c.doubles[i]);
        }
    }
}

TEST(ClickPairingTest, ResetForgetsTheFirstPress) {
    ClickPairing pairing;
    pairing.Pair({ 1, 1000, 10, 10 }, DOUBLE_TIME, DOUBLE_DISTANCE);
    pairing.Reset();
    EXPECT_FALSE(pairing.Pair({ 1, 1100, 10, 10 }, DOUBLE_TIME, DOUBLE_DISTANCE));
    EXPECT_TRUE(pairing.Pair({ 1, 1200, 10, 10 }, DOUBLE_TIME, DOUBLE_DISTANCE));
}

}  // namespace
