#pragma once

#include <functional>

namespace platform {

// Whether the screen is composited, i.e. whether a window can show per-pixel alpha over what lies
// behind it. False without a display. The drop shadow is shown exactly when this is true: no
// compositor here draws a shadow for an undecorated window, and a shadow window with alpha only
// shows on a composited screen.
bool IsCompositionEnabled();

// Calls `changed` on the user-interface thread each time a compositor starts or stops on the
// screen. Returns the watch's id for UnwatchComposition; 0 (and nothing watched) without a
// display.
unsigned WatchComposition(std::function<void()> changed);
void UnwatchComposition(unsigned id);

}  // namespace platform
