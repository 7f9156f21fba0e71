#include "platform/ClickPairing.h"

#include <cmath>

namespace platform {

bool ClickPairing::Pair(const PointerPress& press, std::uint32_t doubleTime, int doubleDistance) {
    // Unsigned subtraction keeps the interval right across the time stamp's wrap; a stamp older
    // than the last one makes a huge interval, so no pair.
    const bool paired = m_hasLast && !m_lastWasDouble && m_last.button == press.button &&
                        static_cast<std::uint32_t>(press.time - m_last.time) <= doubleTime &&
                        std::abs(press.screenX - m_last.screenX) <= doubleDistance &&
                        std::abs(press.screenY - m_last.screenY) <= doubleDistance;
    m_hasLast = true;
    m_lastWasDouble = paired;
    m_last = press;
    return paired;
}

}  // namespace platform
