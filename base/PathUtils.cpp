/*
 * Converts between the client's backslash paths and host paths, finds the program's directory, and
 * creates, tests and empties directories, while JoinPath resolves a relative path against a base.
 * Each file system call goes through platform::NativePath and reports failure through an error
 * code, not an exception. DeleteDirectoryContents and DeleteEntry call each other: a walked
 * directory is emptied first and removed afterwards, and the stop event is checked between
 * entries.
 */
#include "base/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/DirectoryWalk.h"
#include "base/FileUtils.h"
#include "platform/ExecutablePath.h"
#include "platform/ManualResetEvent.h"
#include "platform/MessageLoop.h"
#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Deletes one entry of a walk. A real directory is emptied first and then removed.
bool DeleteEntry(const fs::directory_entry& entry, const platform::ManualResetEvent* stopEvent, bool pumpMessages) {
    std::error_code error;
    if (IsWalkedDirectory(entry) && !DeleteDirectoryContents(entry.path().string(), stopEvent, pumpMessages))
        return false;
    // remove returns false when nothing was there, so an entry that vanished during the walk also
    // counts as a failure.
    return fs::remove(entry.path(), error) && !error;
}

}  // namespace

std::string ProgramDirectoryOf(const std::string& modulePath) {
    std::size_t last = modulePath.rfind('\\');
    // Only "\" is searched, so ProgramDirectory converts the executable path with ToBackslashes
    // first.
    if (last == std::string::npos) return {};
    return modulePath.substr(0, last + 1);
}

std::string ProgramDirectory() { return ProgramDirectoryOf(ToBackslashes(platform::ExecutablePath())); }

std::string AppPath(const std::string& relative) { return ProgramDirectory() + relative; }

std::string ToBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string ToForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void StripTrailingBackslash(std::string& path) {
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
    if (!path.empty() && path.back() == '\\') path.pop_back();
}

bool DirectoryExists(const std::string& path) {
    std::string stripped = path;
    StripTrailingBackslash(stripped);
    // A path that was only white space or a single "\" is empty here and counts as no directory.
    if (stripped.empty()) return false;
    std::error_code error;
    return fs::is_directory(platform::NativePath(stripped), error);
}

bool CreateDirectoryPath(const std::string& path) {
    std::string rest = path;
    StripTrailingBackslash(rest);
    std::string prefix;

    // The root prefix, "C:\" or "\\", is carried in front of every level but is never created
    // itself.
    std::size_t root = rest.find(":\\");
    if (root != std::string::npos) {
        prefix = rest.substr(0, root + 2);
        rest.erase(0, root + 2);
    } else if ((root = rest.find("\\\\")) != std::string::npos) {
        prefix = rest.substr(0, root + 2);
        rest.erase(0, root + 2);
    }

    while (!rest.empty()) {
        // The search starts at 1 so the leading "\" stays with its component: rest "a\b" after
        // "C:\" first gives "C:\a", then "\b" gives "C:\a\b".
        std::size_t end = rest.size() <= 1 ? std::string::npos : rest.find('\\', 1);
        std::size_t length = end == std::string::npos ? rest.size() : end;
        prefix += rest.substr(0, length);
        rest.erase(0, length);
        if (PathExists(prefix)) continue;
        std::error_code error;
        std::string native = platform::NativePath(prefix);
        // Another thread may make the same level at the same moment; that is no failure.
        if (!fs::create_directory(native, error) && !fs::is_directory(native, error)) return false;
    }
    return true;
}

bool DeleteDirectoryContents(const std::string& directory, const platform::ManualResetEvent* stopEvent,
                             bool pumpMessages) {
    if (!DirectoryExists(directory)) return false;
    if (stopEvent && stopEvent->IsSet()) return false;

    std::string native = directory;
    StripTrailingBackslash(native);
    std::vector<fs::directory_entry> entries;
    // The whole listing is collected before the first entry is deleted.
    if (!ListWalkEntries(platform::NativePath(native), entries)) return false;

    for (const fs::directory_entry& entry : entries) {
        if (pumpMessages) platform::PumpPendingMessages();
        if (!DeleteEntry(entry, stopEvent, pumpMessages)) return false;
        if (stopEvent && stopEvent->IsSet()) return false;
    }
    return true;
}

std::string JoinPath(std::string base, std::string relative) {
    if (relative.size() >= 2 && relative[1] == ':') return relative;

    const bool backslash = base.find('\\') != std::string::npos || relative.find('\\') != std::string::npos;
    const char separator = backslash ? '\\' : '/';

    std::string drive;
    // The drive is held apart so that ".." can never climb over it; it goes back in front of the
    // result at the end.
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !IsSeparator(base.back())) base += separator;

    // Consumes leading components of `relative` only, stopping at the first ordinary one or when
    // base runs empty. For example, base "a\b\" with "..\..\c" loses "b", then "a", and gives "c".
    while (!base.empty()) {
        std::size_t cut = relative.find_first_of("\\/");
        if (cut == std::string::npos) break;
        std::string component = relative.substr(0, cut);
        relative.erase(0, cut + 1);

        if (component == ".") continue;
        if (component == "..") {
            // base ends with a separator here; its last component lies between the one before
            // and that trailing separator.
            std::size_t previous = base.find_last_of("\\/", base.size() - 2);
            std::size_t start = previous == std::string::npos ? 0 : previous + 1;
            std::string last = base.substr(start, base.size() - 1 - start);
            // A base that already climbs, such as "..\", grows to "..\..\" instead of cancelling.
            if (last == "..") {
                base += "..";
                base += separator;
            } else if (!last.empty()) {
                base.erase(start);
            }
            // A bare root keeps its place: there is nothing above it to remove.
            continue;
        }
        // A leading separator in `relative` means the root: "C:\x" joined with "\y" gives "C:\y".
        if (component.empty()) {
            base = std::string(1, separator);
            break;
        }
        base += component;
        base += separator;
        break;
    }

    std::string result = base + relative;
    const char other = backslash ? '/' : '\\';
    // Mixed input is brought to the single separator chosen above.
    std::replace(result.begin(), result.end(), other, separator);
    return drive + result;
}
