#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What one look at a file tells without reading it: its size and the time of its last change.
struct FileStamp {
    std::uint64_t size { 0 };
    std::int64_t modifiedNs { 0 };  // nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `nativePath` (a host path; a symbolic link is followed), from a
// single status call. Nothing when there is no such file or it is not a regular file.
std::optional<FileStamp> ReadFileStamp(const std::string& nativePath);

// Returns once what was written to the file or directory at `nativePath` (a host path) has reached
// the disk; for a directory, that is the names made or renamed in it. False when it cannot be
// opened or flushed.
bool FlushToDisk(const std::string& nativePath);

}  // namespace platform
