#pragma once

#include <cstdint>

// Message numbers, timer ids and resource ids of the game window and its secondary dialogs.

// Posted by the hint overlay to the window it lies over when its last step is dismissed; that
// window destroys the overlay and remembers that the hint was seen. No payload.
constexpr std::uint32_t WM_HINT_DISMISSED = 5055;

// Posted by a pop-up window to its owner when it closes (its close button, a page's closeWindow,
// its destruction): wParam is the pop-up (KXPopupFrame*), lParam 0. The owner drops the pop-up
// from its list; a pop-up it no longer holds is ignored.
constexpr std::uint32_t WM_POPUP_CLOSED = 9024;
// Posted by the game window to the application's main window (the launcher) when it is
// destroyed; both parameters 0. The launcher then releases the game window.
constexpr std::uint32_t WM_GAMEWND_CLOSED = 9025;
// Posted by the game window to the launcher when the player asks its failure page for a repair:
// the launcher checks the resource cache and fetches what differs. Both parameters 0.
constexpr std::uint32_t WM_REPAIR_CACHE = 9026;

// The animated picture's frame timer.
constexpr std::uint32_t TIMER_PICTURE_FRAME = 1;

// Pictures the program carries (see PictureResources.h): the browser views' loading animation.
constexpr int IDR_GIF_LOADING = 134;

// The game window's timers (see GameFrameSchedule.h for their periods).
constexpr std::uint32_t TIMER_LOAD_PAGE = 2359;
constexpr std::uint32_t TIMER_NOTICE_ROTATE = 2400;
constexpr std::uint32_t TIMER_CAPTURE_HINT = 2401;
constexpr std::uint32_t TIMER_NOTICE_REFRESH = 2402;
// Ends the "no browser opened" line in the notice ticker's place.
constexpr std::uint32_t TIMER_LINK_NOTICE = 2403;
