#pragma once

#include <string>

namespace platform {

// Returns once what was written to the file or directory at `nativePath` (a host path) has reached
// the disk; for a directory, that is the names made or renamed in it. False when it cannot be
// opened or flushed.
bool FlushToDisk(const std::string& nativePath);

}  // namespace platform
