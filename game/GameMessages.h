#pragma once

#include <cstdint>

// Message numbers, timer ids and resource ids of the game window and its secondary dialogs.

// Posted by the hint overlay to the window it lies over when its last step is dismissed; that
// window destroys the overlay and remembers that the hint was seen. No payload.
constexpr std::uint32_t WM_HINT_DISMISSED = 5055;
