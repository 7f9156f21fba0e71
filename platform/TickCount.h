#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since boot as a 32-bit value, wrapping after about 49.7 days: addresses and
// reports carry it as a signed 32-bit number. Compare two readings by their unsigned difference.
std::uint32_t GetTickCount();

}  // namespace platform
