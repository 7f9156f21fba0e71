#pragma once

#include <cstdint>
#include <string>

// log.txt in the program directory: the lines pages pass to the bridge's LogGameInfo and the
// local server's "mg bind error". Pages may write without end, so the file is kept below a fixed
// size: when the next line would pass it, the file moves to log.old.txt (replacing the one
// there) and a fresh log.txt begins.

inline constexpr std::uint64_t GAME_LOG_MAX_BYTES = 10 * 1024 * 1024;
inline constexpr const char* GAME_LOG_FILE = "log.txt";
inline constexpr const char* GAME_LOG_OLD_FILE = "log.old.txt";

// Appends `text` and "\r\n" to log.txt. One call is one line: line breaks inside the text become
// spaces, and the text stops at a NUL. A line longer than the limit keeps its first part. When
// the file cannot be written the line is dropped.
void AppendGameLog(const std::string& text);

// The same for the log file at `path` (a client path), kept below `maxBytes`, the older file
// moving to `oldPath`.
void AppendLogLine(const std::string& path, const std::string& oldPath, const std::string& text,
                   std::uint64_t maxBytes);
