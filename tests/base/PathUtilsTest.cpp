/*
 * Tests the path helpers. Program directories keep their trailing backslash, separators are
 * converted, and trailing backslashes are stripped. JoinPath resolves leading "." and ".." against
 * a base. The filesystem helpers DirectoryExists, CreateDirectoryPath and DeleteDirectoryContents
 * are covered too, including the latter's stop event and optional message pumping. The filesystem
 * tests work in PathUtilsFiles' temporary directory, with paths converted by test::ClientPath.
 */
#include "base/PathUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/ExecutablePath.h"
#include "platform/ManualResetEvent.h"
#include "platform/MessageQueue.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(PathUtils, ProgramDirectoryIsTheExecutablesDirectoryWithItsBackslash) {
    // The result keeps everything up to and including the last backslash; a name without one gives
    // an empty directory.
    EXPECT_EQ(ProgramDirectoryOf("C:\\Games\\Client\\client.exe"), "C:\\Games\\Client\\");
    EXPECT_EQ(ProgramDirectoryOf("client.exe"), "");
    EXPECT_EQ(ProgramDirectoryOf("\\Tlvc"), "\\");

    platform::OverrideExecutablePath("/opt/talvane/Tlvc");
    // The overridden path's forward slashes come back as backslashes.
    EXPECT_EQ(ProgramDirectory(), "\\opt\\talvane\\");
    // AppPath appends the relative part without converting its separators.
    EXPECT_EQ(AppPath("update/"), "\\opt\\talvane\\update/");  // mixed separators are normal here
    EXPECT_EQ(AppPath("update\\upgrade.ini"), "\\opt\\talvane\\update\\upgrade.ini");
    platform::OverrideExecutablePath("");
}

TEST(PathUtils, SlashConversionAndStripping) {
    // Every separator is converted, including doubled ones.
    EXPECT_EQ(ToBackslashes("a/b\\c/"), "a\\b\\c\\");
    EXPECT_EQ(ToForwardSlashes("http:\\\\h\\a/b"), "http://h/a/b");

    struct Case {
        std::string in, out;
    } cases[] = {
        { "C:\\a\\", "C:\\a" },
        { "C:\\a\\\\", "C:\\a\\" },  // only one backslash goes
        { "C:\\a\\  \t", "C:\\a" },
        { "C:\\a  ", "C:\\a" },  // white space first
        { "a/", "a/" },
        { "\\", "" },
        { "", "" },
        { "  ", "" },
    };
    // Trailing white space is trimmed first, then at most one backslash goes; a trailing forward
    // slash is kept.
    for (const auto& c : cases) {
        std::string path = c.in;
        StripTrailingBackslash(path);
        EXPECT_EQ(path, c.out) << '"' << c.in << '"';
    }
}

TEST(PathUtils, JoinPathResolvesLeadingDotsAgainstTheBase) {
    struct Case {
        std::string base, relative, joined;
    } cases[] = {
        { "C:\\skin\\", "img\\a.png", "C:\\skin\\img\\a.png" },
        { "C:\\skin\\default", "..\\img\\a.png", "C:\\skin\\img\\a.png" },
        { "C:\\skin\\", "D:\\x.png", "D:\\x.png" },
        { "skin/default", "a.png", "skin/default/a.png" },
        { "skin/default", "./img/a.png", "skin/default/img/a.png" },
        { "skin/default/", "../../a.png", "a.png" },  // the base runs out: the rest stays
        { "a/b/", "../../../x/y", "../x/y" },
        { "../", "../x/y", "../../x/y" },                     // ".." over ".." keeps both
        { "C:\\skin\\", "\\img\\a.png", "C:\\img\\a.png" },   // a leading separator restarts at the root
        { "skin", "img/./a.png", "skin/img/./a.png" },        // later dots are copied as they stand
        { "C:\\skin", "img/a.png", "C:\\skin\\img\\a.png" },  // one "\" chooses "\" for the whole result
        { "", "img/a.png", "img/a.png" },
        { "/", "../a.png", "/a.png" },  // nothing above the root
        { "skin//", "a.png", "skin//a.png" },
    };
    for (const auto& c : cases) {
        // Each leading ".." removes one base level, and once the base is empty the rest are kept.
        // For example, "a/b/" + "../../../x/y" uses up a and b and keeps the third "..", giving
        // "../x/y".
        EXPECT_EQ(JoinPath(c.base, c.relative), c.joined) << c.base << " + " << c.relative;
    }
}

class PathUtilsFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string Client(const std::string& relative) const { return test::ClientPath(dir / relative); }
};

TEST_F(PathUtilsFiles, DirectoryExistsOnlyForDirectories) {
    fs::create_directories(dir / "d");
    dir.Write("f", "x");
    EXPECT_TRUE(DirectoryExists(Client("d")));
    // A trailing backslash, a backslash followed by a space, and a native path with "/" are all
    // accepted.
    EXPECT_TRUE(DirectoryExists(Client("d") + "\\"));
    EXPECT_TRUE(DirectoryExists(Client("d") + "\\ "));
    EXPECT_TRUE(DirectoryExists((dir / "d").string() + "/"));
    EXPECT_FALSE(DirectoryExists(Client("f")));
    EXPECT_FALSE(DirectoryExists(Client("missing")));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(PathUtilsFiles, CreateDirectoryPathMakesEveryMissingLevel) {
    fs::create_directories(dir / "a");
    // Only b and c are missing; a trailing backslash is allowed.
    EXPECT_TRUE(CreateDirectoryPath(Client("a") + "\\b\\c\\"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryPath(Client("a\\b\\c")));  // all there already

    dir.Write("a/file", "x");
    // Fails as soon as a level is a file, and creates nothing below it.
    EXPECT_FALSE(CreateDirectoryPath(Client("a") + "\\file\\x\\y"));  // runs through a file
    EXPECT_FALSE(fs::exists(dir / "a/file/x"));

    // A drive-style root and a network-name prefix are never created: the levels after them are.
    EXPECT_FALSE(CreateDirectoryPath("Q:\\tlv-no-such-drive\\x"));
    EXPECT_FALSE(fs::exists("Q:"));
}

TEST_F(PathUtilsFiles, DeleteDirectoryContentsEmptiesTheTreeButKeepsTheDirectory) {
    dir.Write("root/a.txt", "a");
    dir.Write("root/sub/b.txt", "b");
    dir.Write("root/sub/deeper/c.txt", "c");
    fs::create_directories(dir / "root/empty");
    // No stop event and no pumping. Files, nested directories and empty directories all go, and
    // the root stays.
    EXPECT_TRUE(DeleteDirectoryContents(Client("root"), nullptr, false));
    EXPECT_TRUE(fs::is_directory(dir / "root"));
    EXPECT_TRUE(fs::is_empty(dir / "root"));

    EXPECT_FALSE(DeleteDirectoryContents(Client("missing"), nullptr, false));
    dir.Write("plain", "x");
    EXPECT_FALSE(DeleteDirectoryContents(Client("plain"), nullptr, false));
}

TEST_F(PathUtilsFiles, DotFilesSurviveAndKeepTheirDirectory) {
    dir.Write("root/a.txt", "a");
    dir.Write("root/sub/.keep", "");
    dir.Write("root/sub/b.txt", "b");
    dir.Write("root/.hidden", "h");
    // Dot files are kept, so their directory cannot be removed and the call reports false. The
    // walk still removes the other entries, including b.txt next to .keep.
    EXPECT_FALSE(DeleteDirectoryContents(Client("root") + "\\", nullptr, false));
    EXPECT_TRUE(fs::exists(dir / "root/sub/.keep"));
    EXPECT_TRUE(fs::exists(dir / "root/.hidden"));
    EXPECT_FALSE(fs::exists(dir / "root/sub/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "root/a.txt"));  // entries before the failing one are gone
}

TEST_F(PathUtilsFiles, SymbolicLinksAreRemovedWithoutFollowingThem) {
    dir.Write("outside/precious.txt", "keep me");
    fs::create_directories(dir / "root");
    // One link to a directory and one to a file, both outside root; removing them must leave the
    // targets intact.
    fs::create_directory_symlink(dir / "outside", dir / "root/link");
    fs::create_symlink(dir / "outside/precious.txt", dir / "root/file-link");
    EXPECT_TRUE(DeleteDirectoryContents(Client("root"), nullptr, false));
    EXPECT_TRUE(fs::is_empty(dir / "root"));
    EXPECT_EQ(dir.Read("outside/precious.txt"), "keep me");
}

TEST_F(PathUtilsFiles, TheStopEventEndsTheWalk) {
    for (int i = 0; i < 5; ++i) dir.Write("root/f" + std::to_string(i), "x");
    // The event starts signalled, so nothing is removed and the call returns false.
    platform::ManualResetEvent stop(true);
    EXPECT_FALSE(DeleteDirectoryContents(Client("root"), &stop, false));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "root"), fs::directory_iterator()), 5);

    // Signalled while the walk runs (from the pumped messages): it stops after that entry.
    struct Stopper : platform::MessageTarget {
        platform::ManualResetEvent* stop;
        int seen = 0;
        // Runs only when the queue is pumped, and signals stop during the walk.
        void OnMessage(platform::Message&) override {
            ++seen;
            stop->Set();
        }
    } stopper;
    stop.Reset();
    stopper.stop = &stop;
    // The queue is bound to this thread so that the posted message is delivered by the walk's
    // pumping here.
    platform::MessageQueue::Instance().BindToCurrentThread();
    stopper.Post(1);
    // With pumping on, the message arrives during the walk, and the walk stops after one of the
    // five entries.
    EXPECT_FALSE(DeleteDirectoryContents(Client("root"), &stop, true));
    EXPECT_EQ(stopper.seen, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "root"), fs::directory_iterator()), 4);
}

TEST_F(PathUtilsFiles, PumpingIsLeftOutWhenNotAsked) {
    dir.Write("root/a", "x");
    struct Counter : platform::MessageTarget {
        int seen = 0;
        void OnMessage(platform::Message&) override { ++seen; }
    } counter;
    platform::MessageQueue::Instance().BindToCurrentThread();
    counter.Post(1);
    // With pumping off, the message stays queued until Pump below.
    EXPECT_TRUE(DeleteDirectoryContents(Client("root"), nullptr, false));
    EXPECT_EQ(counter.seen, 0);
    platform::MessageQueue::Instance().Pump();
    EXPECT_EQ(counter.seen, 1);
}

}  // namespace
