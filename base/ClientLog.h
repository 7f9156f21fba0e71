#pragma once

#include <cstdint>
#include <string>

// client.log in the program directory: one line per failure the player may meet (a page that did
// not load, a file the update run could not fetch or store, a full disk, a crashed page process,
// relay, upgrade and local-server errors), each opened by the local time in ISO 8601 with its
// offset, so that a report can be matched to what the player saw. log.txt stays the game's own.
// The file is kept below CLIENT_LOG_MAX_BYTES: the next line that would pass it moves the file to
// client.old.log first.

inline constexpr std::uint64_t CLIENT_LOG_MAX_BYTES = 5 * 1024 * 1024;
inline constexpr const char* CLIENT_LOG_FILE = "client.log";
inline constexpr const char* CLIENT_LOG_OLD_FILE = "client.old.log";

// Appends "<timestamp> <text>" as one line. Any thread may call it.
void LogClientEvent(const std::string& text);
