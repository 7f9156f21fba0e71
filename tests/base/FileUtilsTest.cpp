/*
 * Tests the whole-file helpers: replacing a file's contents, committing contents with a record of
 * the stored stamp and MD5, following chains of symbolic links, and reading whole files. A replace
 * or commit must leave exactly one entry beside the target. A failed commit must keep the old
 * bytes.
 */
#include "base/FileUtils.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>

#include "base/CMD5.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(FileUtils, ReplaceFileContentsSwapsTheWholeFileAndLeavesNothingBehind) {
    // Both durability modes must give the same visible result.
    for (Durability durability : { Durability::ORDINARY, Durability::ON_DISK }) {
        SCOPED_TRACE(durability == Durability::ON_DISK ? "on disk" : "ordinary");
        test::TempDir dir;
        auto path = dir.Write("data/a.bin", "old");
        // Unusual rights that the replace must carry over to the new file.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::string body(1 << 20, 'x');
        // One MiB with a NUL in the middle, so a write that stopped at a NUL would fail the
        // comparison.
        body[12345] = '\0';
        ASSERT_TRUE(ReplaceFileContents(test::ClientPath(path), body, durability));
        EXPECT_EQ(ReadWholeFile(path.string()), body);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // Only a.bin remains: no temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);

        EXPECT_TRUE(ReplaceFileContents((dir / "data/new.txt").string(), "", durability));
        EXPECT_EQ(ReadWholeFile((dir / "data/new.txt").string()), "");
        // A missing parent directory makes the replace fail without creating the directory.
        EXPECT_FALSE(ReplaceFileContents((dir / "no-dir/x").string(), "x", durability));
        EXPECT_FALSE(fs::exists(dir / "no-dir"));
    }
}

// A commit reports what it stored: the stamp a later look at the file gives and the MD5 of the
// bytes written; a failure leaves the old file and says why.
TEST(FileUtils, CommitFileContentsRecordsWhatItStoredAndTellsAFullDiskFromOtherFailures) {
    test::TempDir dir;
    auto path = dir.Write("c/a.bin", "old");
    std::string body(3 << 20, 'q');  // several pieces
    body[(1 << 20) + 7] = '\0';
    // Starts at OTHER, so the check below proves the commit set NONE itself.
    WriteFailure why = WriteFailure::OTHER;
    auto committed = CommitFileContents(path.string(), body, &why);
    ASSERT_TRUE(committed);
    EXPECT_EQ(why, WriteFailure::NONE);
    EXPECT_EQ(committed->md5, Md5Hex(body));
    EXPECT_EQ(committed->stamp, platform::ReadFileStamp(path.string()));
    EXPECT_EQ(committed->stamp.size, body.size());
    EXPECT_EQ(FileMd5Hex(path.string()), Md5Hex(body));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "c"), fs::directory_iterator()), 1);

    fs::create_directories(dir / "c/dir/inner");
    // A directory at the path and a missing parent both fail as OTHER, not DISK_FULL.
    EXPECT_FALSE(CommitFileContents((dir / "c/dir").string(), "x", &why));
    EXPECT_EQ(why, WriteFailure::OTHER);
    EXPECT_FALSE(CommitFileContents((dir / "none/x").string(), "x", &why));
    EXPECT_EQ(why, WriteFailure::OTHER);
    EXPECT_FALSE(FileMd5Hex((dir / "none/x").string()));
    EXPECT_FALSE(FileMd5Hex((dir / "c/dir").string()));

    // Forces the next commit to fail as a full disk; it is reset straight after, so later commits
    // write for real.
    FailCommitsForTesting(WriteFailure::DISK_FULL);
    EXPECT_FALSE(CommitFileContents(path.string(), "new", &why));
    FailCommitsForTesting(WriteFailure::NONE);
    EXPECT_EQ(why, WriteFailure::DISK_FULL);
    EXPECT_EQ(ReadWholeFile(path.string()), body);

    // A real full file system, where this test may mount one.
    fs::create_directory(dir / "small");
    // Mounting a 64 KiB tmpfs needs privileges; without them the rest of the test is skipped.
    if (mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs may be mounted here";
    }
    auto small = (dir / "small/a.bin").string();
    EXPECT_TRUE(CommitFileContents(small, "fits", &why));
    // 256 KiB cannot fit in 64 KiB, so the commit fails as DISK_FULL and "fits" stays as it was.
    EXPECT_FALSE(CommitFileContents(small, std::string(256 * 1024, 'z'), &why));
    EXPECT_EQ(why, WriteFailure::DISK_FULL);
    EXPECT_EQ(ReadWholeFile(small), "fits");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "small"), fs::directory_iterator()), 1);
    umount((dir / "small").c_str());
}

TEST(FileUtils, FinalLinkTargetFollowsChainsOfLinks) {
    test::TempDir dir;
    auto file = dir.Write("d/file.ini", "x");
    fs::create_symlink("d/file.ini", dir / "relative");
    fs::create_symlink(dir / "relative", dir / "absolute");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // A link to a relative link resolves step by step to the real file.
    EXPECT_EQ(fs::path(FinalLinkTarget((dir / "absolute").string())), file);
    EXPECT_EQ(fs::path(FinalLinkTarget(test::ClientPath(dir / "relative"))), file);
    EXPECT_EQ(fs::path(FinalLinkTarget(file.string())), file);
    // A path that does not exist comes back unchanged.
    EXPECT_EQ(fs::path(FinalLinkTarget((dir / "missing").string())), dir / "missing");
    // A loop ends the walk at one of its links; nothing hangs.
    std::string looped = FinalLinkTarget((dir / "loop-a").string());
    EXPECT_TRUE(fs::is_symlink(looped));
}

TEST(FileUtils, ReadWholeFileTellsMissingFromEmpty) {
    test::TempDir dir;
    dir.Write("empty", "");
    fs::create_directories(dir / "d");
    EXPECT_EQ(ReadWholeFile((dir / "empty").string()), "");
    // A missing file and a directory both give nullopt, while an empty file gives an empty string.
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string()).has_value());
    EXPECT_FALSE(ReadWholeFile((dir / "d").string()).has_value());
    EXPECT_TRUE(PathExists(test::ClientPath(dir / "d")));
    EXPECT_FALSE(PathExists(test::ClientPath(dir / "missing")));
}

}  // namespace
