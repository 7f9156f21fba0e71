/*
 * Tests the logs that append one CRLF-ended line per call: line breaks become spaces, a NUL ends
 * the text, and a line that would push the file past its byte limit first moves the file to its
 * ".old" name and then starts a new one. The fixture points the executable path into a temporary
 * directory, so log.txt and client.log are written there. Append runs the same rotation with a
 * small limit on file names the test chooses.
 */
#include "base/GameLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "base/ClientLog.h"

#include "platform/ExecutablePath.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class GameLog : public ::testing::Test {
protected:
    // The executable name is only used for its directory, so AppendGameLog writes dir/log.txt.
    void SetUp() override { platform::OverrideExecutablePath((dir / "Tlvc").string()); }
    // Undoes SetUp's override so that later tests are not pointed at this test's temporary
    // directory.
    void TearDown() override { platform::OverrideExecutablePath(""); }

    // Appends to a small log in the directory, limited to `maxBytes`.
    void Append(const std::string& text, std::uint64_t maxBytes) {
        // Both the log and its rotated name are given explicitly, so rotation can be tested with
        // limits of a few bytes.
        AppendLogLine(test::ClientPath(dir / "small.txt"), test::ClientPath(dir / "small.old.txt"), text, maxBytes);
    }

    test::TempDir dir;
};

TEST_F(GameLog, EachCallAppendsOneLineToLogTxtInTheProgramDirectory) {
    dir.Write("log.txt", "earlier\r\n");
    AppendGameLog("first");
    AppendGameLog("");
    // The s suffix makes a std::string that keeps the embedded NUL; a plain literal would end at
    // it.
    AppendGameLog("two\r\nlines\nand\ra\0hidden tail"s);
    AppendGameLog("汉字");
    // "\r\n" inside the text becomes two spaces, each lone "\n" or "\r" becomes one space, and
    // everything from the NUL on is dropped. The empty call still writes an empty line.
    EXPECT_EQ(dir.Read("log.txt"), "earlier\r\nfirst\r\n\r\ntwo  lines and a\r\n汉字\r\n");
    EXPECT_FALSE(fs::exists(dir / "log.old.txt"));
}

TEST_F(GameLog, TheFileStaysWithinItsLimitAndTheOlderLinesMoveAside) {
    struct Case {
        const char* name;
        std::string before;
        std::string text;
        std::string log;
        std::string old;  // empty: no old file
    } cases[] = {
        { "a line that just fits", "1234567890\r\n", "ab", "1234567890\r\nab\r\n", "" },
        { "a line that would pass the limit", "1234567890\r\n", "abc", "abc\r\n", "1234567890\r\n" },
        { "a file already past the limit", std::string(50, 'x'), "a", "a\r\n", std::string(50, 'x') },
        { "an empty file and a long line", "", std::string(30, 'y'), std::string(14, 'y') + "\r\n", "" },
        { "a long line cut between characters", "", "123456789012汉", "123456789012\r\n", "" },
    };
    // Limit 16: "1234567890\r\n" is 12 bytes, so "ab\r\n" reaches exactly 16 and fits, while
    // "abc\r\n" makes 17 and rotates. A lone line is cut to 14 bytes plus CRLF. With
    // "123456789012汉" the 3-byte character would straddle byte 14, so the cut falls back to 12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with neither file present; an empty `before` means no file at all
        // rather than an empty one.
        fs::remove(dir / "small.txt");
        fs::remove(dir / "small.old.txt");
        if (!c.before.empty()) dir.Write("small.txt", c.before);
        Append(c.text, 16);
        EXPECT_EQ(dir.Read("small.txt"), c.log);
        if (c.old.empty()) {
            EXPECT_FALSE(fs::exists(dir / "small.old.txt"));
        } else {
            EXPECT_EQ(dir.Read("small.old.txt"), c.old);
        }
    }
}

TEST_F(GameLog, RotationReplacesTheOldFileAndKeepsBothBounded) {
    // This pre-existing old file must be overwritten by the first rotation, not kept.
    dir.Write("small.old.txt", "oldest\r\n");
    for (int i = 0; i < 100; ++i) {
        Append("line " + std::to_string(i), 32);
        ASSERT_LE(fs::file_size(dir / "small.txt"), 32u);
    }
    // Three 9-byte lines fill 27 bytes; a fourth would pass 32.
    EXPECT_EQ(dir.Read("small.txt"), "line 98\r\nline 99\r\n");
    // Each rotation replaces the old file, so only the latest three moved lines remain.
    EXPECT_EQ(dir.Read("small.old.txt"), "line 95\r\nline 96\r\nline 97\r\n");
}

TEST_F(GameLog, TheRealLimitIsTenMegabytes) {
    const std::string big(GAME_LOG_MAX_BYTES - 10, 'z');
    dir.Write("log.txt", big);
    // MAX-10 bytes plus "12345678\r\n" (10 bytes) lands exactly on the limit, which is still
    // allowed.
    AppendGameLog("12345678");  // exactly to the limit
    EXPECT_EQ(fs::file_size(dir / "log.txt"), GAME_LOG_MAX_BYTES);
    AppendGameLog("next");
    EXPECT_EQ(dir.Read("log.txt"), "next\r\n");
    EXPECT_EQ(fs::file_size(dir / "log.old.txt"), GAME_LOG_MAX_BYTES);
}

TEST_F(GameLog, AnUnwritableLogDropsTheLine) {
    // A directory at the log's path makes opening it for writing fail. The call must return
    // without throwing and without rotating.
    fs::create_directory(dir / "log.txt");  // a directory where the file should be
    AppendGameLog("lost");
    EXPECT_TRUE(fs::is_directory(dir / "log.txt"));
    EXPECT_FALSE(fs::exists(dir / "log.old.txt"));

    // A full log that cannot be moved aside does not grow past its limit either.
    dir.Write("small.txt", "1234567890\r\n");
    // A file inside small.old.txt makes it a non-empty directory, so the rename fails. 12 + 5
    // bytes would pass 16, so the line is dropped.
    dir.Write("small.old.txt/blocker", "");
    Append("abc", 16);
    EXPECT_EQ(dir.Read("small.txt"), "1234567890\r\n");
}

// The client's own log: a timestamp a person can match against the clock, with its offset from
// UTC, then the text; the game's log.txt stays untouched; the same 5 MB rotation.
TEST_F(GameLog, TheClientLogStampsEachLineWithLocalTimeAndItsOffset) {
    LogClientEvent("page failed: http://127.0.0.1:1/ (connection refused)");
    LogClientEvent("disk\nfull");
    const std::string text = dir.Read("client.log");
    // The stamp is local date and time to the millisecond, then a ±hh:mm offset and one space. The
    // "\n" in "disk\nfull" shows up as a space.
    const std::regex lines(
        R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2} page failed: http://127\.0\.0\.1:1/ \(connection refused\)\r\n)"
        R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2} disk full\r\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
    EXPECT_FALSE(fs::exists(dir / "log.txt"));

    // MAX-5 bytes leaves no room for a stamped line, so "after" triggers rotation.
    dir.Write("client.log", std::string(CLIENT_LOG_MAX_BYTES - 5, 'z'));
    LogClientEvent("after");
    EXPECT_EQ(fs::file_size(dir / "client.old.log"), CLIENT_LOG_MAX_BYTES - 5);
    EXPECT_TRUE(dir.Read("client.log").ends_with(" after\r\n"));
}

}  // namespace
