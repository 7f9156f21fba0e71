#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "game/GameFrameSchedule.h"

namespace gametest {

// Window timers on a virtual clock, with the platform's rules: setting a running id restarts it
// from now, a timer fires every period until it is killed. Timers due at the same moment fire in
// the order they were set.
class VirtualTimers : public GameTimerHost {
public:
    void SetTimer(std::uint32_t id, std::uint32_t milliseconds) override {
        m_timers[id] = Timer { m_now + milliseconds, milliseconds, m_sequence++ };
    }
    void KillTimer(std::uint32_t id) override { m_timers.erase(id); }

    bool IsRunning(std::uint32_t id) const { return m_timers.count(id) != 0; }
    std::uint64_t Now() const { return m_now; }

    // Moves the clock to `until`, firing every timer that falls due on the way, in time order.
    void RunUntil(std::uint64_t until, const std::function<void(std::uint32_t id)>& fire) {
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due > until) continue;
                if (next == m_timers.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.sequence < next->second.sequence))
                    next = it;
            }
            if (next == m_timers.end()) break;
            const std::uint32_t id = next->first;
            m_now = next->second.due;
            next->second.due += next->second.period;
            next->second.sequence = m_sequence++;
            fire(id);
        }
        m_now = until;
    }

private:
    struct Timer {
        std::uint64_t due;
        std::uint32_t period;
        std::uint64_t sequence;
    };
    std::map<std::uint32_t, Timer> m_timers;
    std::uint64_t m_now { 0 };
    std::uint64_t m_sequence { 0 };
};

}  // namespace gametest
