/*
 * Tests listing a directory for a walk and deciding which entries to descend into. ListWalkEntries
 * fills a vector sorted by name, with dot-named entries dropped, and returns false for a missing
 * path or a file. IsWalkedDirectory checks the entry on disk when called. Links to directories,
 * and directories replaced by links after the listing, are therefore never descended into.
 */
#include "base/DirectoryWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Reduces entries to bare file names so that a whole listing compares as one vector.
std::vector<std::string> Names(const std::vector<fs::directory_entry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.path().filename().string());
    return names;
}

TEST(DirectoryWalkTest, EntriesComeInNameOrderWithoutDotNamesAndLinksAreNotWalkedInto) {
    test::TempDir dir;
    dir.Write("outside/kept.txt", "x");
    for (const char* name : { "root/b.txt", "root/a/inner.txt", "root/C.txt", "root/.hidden", "root/.config/x" })
        dir.Write(name, "x");
    fs::create_directory_symlink(dir / "outside", dir / "root/link-to-dir");
    fs::create_symlink(dir / "outside/kept.txt", dir / "root/link-to-file");

    std::vector<fs::directory_entry> entries;
    ASSERT_TRUE(ListWalkEntries(dir / "root", entries));
    // Byte order puts upper-case "C" before the lower-case names; both links are listed even
    // though neither is walked.
    EXPECT_EQ(Names(entries), (std::vector<std::string> { "C.txt", "a", "b.txt", "link-to-dir", "link-to-file" }));
    std::vector<std::string> walked;
    for (const auto& entry : entries)
        if (IsWalkedDirectory(entry)) walked.push_back(entry.path().filename().string());
    EXPECT_EQ(walked, std::vector<std::string> { "a" });

    // A directory swapped for a link after the listing is not walked into either.
    fs::remove_all(dir / "root/a");
    fs::create_directory_symlink(dir / "outside", dir / "root/a");
    EXPECT_FALSE(IsWalkedDirectory(entries[1]));

    EXPECT_FALSE(ListWalkEntries(dir / "missing", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ListWalkEntries(dir / "root/b.txt", entries));
}

}  // namespace
