#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and writes on the client's own paths ("\" or "/"; see PathUtils.h).

// True when any entry (file, directory, link) exists at `path`.
bool PathExists(const std::string& path);

// ReplaceFileContents (below) names its temporary file after the target: target + ".tlvtmp." +
// process id + "." + a counter. True when `name` (a file name without its directory) is such a
// file written by another process than this one: what a write cut off by a kill leaves behind.
bool IsStrayReplacementFile(std::string_view name);

// The file's bytes, or nothing when it cannot be read (missing, a directory, no permission).
std::optional<std::string> ReadWholeFile(const std::string& path);

// How far ReplaceFileContents takes the new contents before it answers.
enum class Durability {
    // A reader, or a crash of the program, sees the old contents or the new ones.
    ORDINARY,
    // The same after a power cut: the new file reaches the disk before the rename, and the rename
    // before the answer. Costs two disk flushes.
    ON_DISK,
};

// Writes `data` to a new file beside `path` in one write and renames it over `path`, so a reader
// (or a crash) sees the old contents or the new ones, never a mix. The directory must exist.
// An existing file keeps its permission bits.
bool ReplaceFileContents(const std::string& path, std::string_view data, Durability durability = Durability::ORDINARY);

// The file that `path` names in the end: the target of a symbolic link, or of a chain of them
// (relative targets resolved beside their links), else `path` itself. A host path.
std::string FinalLinkTarget(const std::string& path);
