#pragma once

#include <cstdint>

// Message numbers of the launcher frame.

// A second start of the client hands its request to the running client's launcher through the
// single-instance port: wParam is the relay code (RelayRequest.h), lParam 0. No payload.
inline constexpr std::uint32_t WM_RELAY_REQUEST = 5054;
