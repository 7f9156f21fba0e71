/*
 * Stamps each event with the local time and hands it, with both log paths and the size cap, to
 * AppendLogLine.
 */
#include "base/ClientLog.h"

#include "base/GameLog.h"
#include "base/PathUtils.h"
#include "platform/LocalTime.h"

void LogClientEvent(const std::string& text) {
    AppendLogLine(AppPath(CLIENT_LOG_FILE), AppPath(CLIENT_LOG_OLD_FILE), platform::CurrentTimestamp() + " " + text,
                  CLIENT_LOG_MAX_BYTES);
}
