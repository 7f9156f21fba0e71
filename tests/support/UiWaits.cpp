#include "tests/support/UiWaits.h"

#include <cstdint>

#include "platform/MainLoopTimer.h"
#include "platform/MessageQueue.h"
#include "platform/SyntheticInput.h"

namespace test {

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return platform::synthetic::PumpUntil(done, timeout);
}

bool TurnLoop(std::chrono::milliseconds period) {
    // The period is measured by a timer of the loop itself, so that it also shows the loop ran.
    platform::MainLoopTimer marker;
    bool passed = false;
    marker.Start(static_cast<std::uint32_t>(period.count()), [&] { passed = true; });
    return Pump([&] { return passed; }, period + std::chrono::seconds(10));
}

bool PumpMessages(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return platform::MessageQueue::Instance().PumpUntil(done, timeout);
}

void ClickAt(int x, int y) {
    platform::synthetic::MoveTo(x, y);
    platform::synthetic::Press(1);
    platform::synthetic::Release(1);
}

}  // namespace test
