#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSync.h"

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

// Why a write of a file's contents failed.
enum class WriteFailure {
    NONE,
    DISK_FULL,  // no room left on the file system (space or quota)
    OTHER,      // anything else: no permission, a directory in the way, a name too long
};

// What a commit left at its path: the file's stamp as stored and the MD5 of the bytes written.
struct CommittedFile {
    platform::FileStamp stamp;
    std::string md5;  // 32 lowercase hexadecimal digits
};

// ReplaceFileContents for files the client must later be able to check: writes `data` to a new
// file beside `path` in pieces, hashing each piece as it is written, and renames it over `path`.
// On failure nothing changes at `path` and `failure` (when given) says why. `md5OfData`, when
// given, is the MD5 of `data` computed already (as the bytes arrived), which the commit records
// instead of hashing them again.
std::optional<CommittedFile> CommitFileContents(const std::string& path, std::string_view data,
                                                WriteFailure* failure = nullptr, const std::string& md5OfData = {});

// Tests: makes every later CommitFileContents fail as `failure` says (NONE: write for real).
void FailCommitsForTesting(WriteFailure failure);

// The MD5 of the file at `path` (32 lowercase hexadecimal digits), read in pieces; nothing when
// it cannot be read.
std::optional<std::string> FileMd5Hex(const std::string& path);

// The file that `path` names in the end: the target of a symbolic link, or of a chain of them
// (relative targets resolved beside their links), else `path` itself. A host path.
std::string FinalLinkTarget(const std::string& path);
