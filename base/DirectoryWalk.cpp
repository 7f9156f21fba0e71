/*
 * Lists a directory's entries that do not start with a dot, sorted by path, and tells whether an
 * entry is a real directory without following links.
 */
#include "base/DirectoryWalk.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

bool ListWalkEntries(const fs::path& directory, std::vector<fs::directory_entry>& entries) {
    entries.clear();
    std::error_code error;
    // Iteration stops at the first error, so a listing cut short still sorts and keeps what was
    // read, and the call returns false.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return !error;
}

bool IsWalkedDirectory(const fs::directory_entry& entry) {
    std::error_code error;
    // symlink_status does not follow a link, so a link to a directory is not walked into. An error
    // also reads as no directory.
    return fs::symlink_status(entry.path(), error).type() == fs::file_type::directory;
}
