#pragma once

namespace platform {

// Opens the display and starts the window toolkit, once per process; false without a display.
// Every program of the client starts it here, so that they all meet the desktop the same way.
bool StartToolkit();

}  // namespace platform
