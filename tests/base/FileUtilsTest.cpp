#include "base/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(FileUtils, ReplaceFileContentsSwapsTheWholeFileAndLeavesNothingBehind) {
    for (Durability durability : { Durability::ORDINARY, Durability::ON_DISK }) {
        SCOPED_TRACE(durability == Durability::ON_DISK ? "on disk" : "ordinary");
        test::TempDir dir;
        auto path = dir.Write("data/a.bin", "old");
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::string body(1 << 20, 'x');
        body[12345] = '\0';
        ASSERT_TRUE(ReplaceFileContents(test::ClientPath(path), body, durability));
        EXPECT_EQ(ReadWholeFile(path.string()), body);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);

        EXPECT_TRUE(ReplaceFileContents((dir / "data/new.txt").string(), "", durability));
        EXPECT_EQ(ReadWholeFile((dir / "data/new.txt").string()), "");
        EXPECT_FALSE(ReplaceFileContents((dir / "no-dir/x").string(), "x", durability));
        EXPECT_FALSE(fs::exists(dir / "no-dir"));
    }
}

TEST(FileUtils, FinalLinkTargetFollowsChainsOfLinks) {
    test::TempDir dir;
    auto file = dir.Write("d/file.ini", "x");
    fs::create_symlink("d/file.ini", dir / "relative");
    fs::create_symlink(dir / "relative", dir / "absolute");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(fs::path(FinalLinkTarget((dir / "absolute").string())), file);
    EXPECT_EQ(fs::path(FinalLinkTarget(test::ClientPath(dir / "relative"))), file);
    EXPECT_EQ(fs::path(FinalLinkTarget(file.string())), file);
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
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string()).has_value());
    EXPECT_FALSE(ReadWholeFile((dir / "d").string()).has_value());
    EXPECT_TRUE(PathExists(test::ClientPath(dir / "d")));
    EXPECT_FALSE(PathExists(test::ClientPath(dir / "missing")));
}

}  // namespace
