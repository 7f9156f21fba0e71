/*
 * Milliseconds since boot, counting suspend where CLOCK_BOOTTIME works, cut to 32 bits so the
 * value wraps about every 49.7 days.
 */
#include "platform/TickCount.h"

#include <time.h>

namespace platform {

std::uint32_t GetTickCount() {
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t ms =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace platform
