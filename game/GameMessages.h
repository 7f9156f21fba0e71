#pragma once

#include <cstdint>

// Message numbers, timer ids and resource ids of the game window and its secondary dialogs.

// Posted by the hint overlay to the window it lies over when its last step is dismissed; that
// window destroys the overlay and remembers that the hint was seen. No payload.
constexpr std::uint32_t WM_HINT_DISMISSED = 5055;

// The animated picture's frame timer.
constexpr std::uint32_t TIMER_PICTURE_FRAME = 1;

// Pictures the program carries (see PictureResources.h): the browser views' loading animation.
constexpr int IDR_GIF_LOADING = 134;

// The game window's timers (see GameFrameSchedule.h for their periods).
constexpr std::uint32_t TIMER_LOAD_PAGE = 2359;
constexpr std::uint32_t TIMER_NOTICE_ROTATE = 2400;
constexpr std::uint32_t TIMER_CAPTURE_HINT = 2401;
constexpr std::uint32_t TIMER_NOTICE_REFRESH = 2402;
