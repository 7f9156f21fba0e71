/*
 * Reads the current wall-clock time in the local time zone, as separate fields or as an ISO 8601
 * timestamp with milliseconds and the UTC offset.
 */
#include "platform/LocalTime.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace platform {

LocalTime CurrentLocalTime() {
    const time_t now = time(nullptr);
    struct tm parts {};
    if (!localtime_r(&now, &parts)) return LocalTime {};
    return LocalTime {
        parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec
    };
}

std::string CurrentTimestamp() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts {};
    if (!localtime_r(&now.tv_sec, &parts)) return "0000-00-00T00:00:00.000+00:00";
    // tm_gmtoff is in seconds east of UTC, so -19800 becomes -330 minutes and prints as "-05:30";
    // milliseconds are truncated, not rounded.
    const long offset = parts.tm_gmtoff / 60;
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld", parts.tm_year + 1900,
             parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, now.tv_nsec / 1000000,
             offset < 0 ? '-' : '+', labs(offset) / 60, labs(offset) % 60);
    return text;
}

}  // namespace platform
