#pragma once

#include <cstdint>

// Message numbers of the launcher frame.

// A second start of the client hands its request to the running client's launcher through the
// single-instance port: wParam is the relay code (RelayRequest.h), lParam 0. No payload.
inline constexpr std::uint32_t WM_RELAY_REQUEST = 5054;

// Timers of the launcher frame.

// The start-up timer, set when the frame is created: its first tick, START_UP_DELAY_MS later,
// starts the StartSequence (the start report, then the version check); the frame stops it there.
inline constexpr std::uint32_t TIMER_START_UP = 2390;
inline constexpr std::uint32_t START_UP_DELAY_MS = 1000;
