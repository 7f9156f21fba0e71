#pragma once

#include <cstdint>

namespace platform {

// One press of a mouse button as the desktop reported it: the button's number, the desktop's
// time stamp in milliseconds (it wraps around) and the screen position.
struct PointerPress {
    unsigned button { 0 };
    std::uint32_t time { 0 };
    double screenX { 0 };
    double screenY { 0 };
};

// Pairs presses into double clicks. A press is the second of a pair when the one before it was
// made with the same button, no longer than `doubleTime` ms before and no farther than
// `doubleDistance` pixels away in either direction, and was not itself the second of a pair:
// a third quick press starts a new pair. Needs no display.
class ClickPairing {
public:
    // Records `press` and tells whether it completes a double click.
    bool Pair(const PointerPress& press, std::uint32_t doubleTime, int doubleDistance);
    // Forgets the last press (the window lost the mouse, say).
    void Reset() { m_hasLast = false; }

private:
    bool m_hasLast { false };
    bool m_lastWasDouble { false };
    PointerPress m_last;
};

}  // namespace platform
