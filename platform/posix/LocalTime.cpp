#include "platform/LocalTime.h"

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

}  // namespace platform
