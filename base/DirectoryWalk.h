#pragma once

#include <filesystem>
#include <vector>

// The rules every deleting walk of the client keeps (DeleteDirectoryContents, the uninstaller's
// removal job); each walk adds its own rules for failures, stopping and progress.
// - Entries are visited in name order, so a walk that stops part-way always leaves the same ones.
// - Names beginning with "." (hidden configuration files, for example) are never touched, so a
//   directory holding one stays.
// - A symbolic link is an entry of its own, removed as a link: the walk never follows one out of
//   the tree, whether it points at a file or a directory.

// The entries of `directory` a walk visits, in that order. False when the directory could not be
// listed to its end (not a directory, no permission); `entries` then holds those read until then.
bool ListWalkEntries(const std::filesystem::path& directory, std::vector<std::filesystem::directory_entry>& entries);

// True when the walk goes into the entry: a directory as the entry stands now, never a link to
// one. Asked again of the file system, not of the listing, so an entry swapped for a link since
// the listing is not followed either.
bool IsWalkedDirectory(const std::filesystem::directory_entry& entry);
