#pragma once

#include <cstdint>

// Message numbers and timer ids of the launcher frame and the login window.

// A second start of the client hands its request to the running client's launcher through the
// single-instance port: wParam is the relay code (RelayRequest.h), lParam 0. No payload.
inline constexpr std::uint32_t WM_RELAY_REQUEST = 5054;

// The login panel to itself: the login page reported a login. The payload (a LoginReport,
// DlgLogin.cpp) holds the account; the queue owns it until the panel takes it.
inline constexpr std::uint32_t WM_LOGIN_REPORTED = 5056;

// The local server to the launcher, from its own thread: requests found no file in the cache; the
// names wait in ResourceServer::TakeMisses. No payload.
inline constexpr std::uint32_t WM_CACHE_MISS = 5057;

// One-shot timers: each handler kills its timer when it fires.
// The start-up timer, set when the frame is created: its first tick, START_UP_DELAY_MS later,
// starts the StartSequence (the start report, then the version check).
inline constexpr std::uint32_t TIMER_START_UP = 2390;
inline constexpr std::uint32_t START_UP_DELAY_MS = 1000;
// Half a second after the platform page finished loading: the first-run hint (LauncherPages.h).
inline constexpr std::uint32_t TIMER_HINT_OVERLAY = 2490;
inline constexpr std::uint32_t HINT_OVERLAY_DELAY_MS = 500;
