#pragma once

#include <string>

namespace platform {

// A moment on the user's clock, in the desktop's time zone.
struct LocalTime {
    int year { 0 };
    int month { 0 };  // 1 to 12
    int day { 0 };    // 1 to 31
    int hour { 0 };
    int minute { 0 };
    int second { 0 };  // 0 to 60 (a leap second)
};

LocalTime CurrentLocalTime();

// The present moment as ISO 8601 local time with its offset from UTC, to the millisecond:
// "2026-12-13T03:04:05.678+01:00".
std::string CurrentTimestamp();

}  // namespace platform
