/*
 * Exercises small platform helpers one test at a time: a manual-reset event waited on with and
 * without bounds, percent and hex text conversion, a millisecond tick counter, UTF-8/GBK
 * conversion, path separator normalising, the executable path and its override, starting a child
 * process with an extended environment, and reading a product version out of an executable. The
 * tests share no objects. The Process test changes the process environment with setenv. The
 * ExecutablePath test sets an override and then clears it with an empty string, so later readers
 * see the real path again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/ExecutablePath.h"
#include "platform/HexText.h"
#include "platform/ManualResetEvent.h"
#include "platform/NativePath.h"
#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "platform/TickCount.h"
#include "platform/VersionResource.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;

namespace {

TEST(ManualResetEvent, TimedWaitEndsAtItsBoundOrWhenAnotherThreadSetsIt) {
    platform::ManualResetEvent event;
    auto start = std::chrono::steady_clock::now();
    // An unset event with an 80 ms bound returns false, and only once the whole bound has passed
    // on the steady clock.
    EXPECT_FALSE(event.Wait(80));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);

    // The setter sleeps 30 ms so the wait below is already blocked when Set arrives; the 5000 ms
    // bound only keeps a broken event from hanging the test.
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
    // Manual reset: it stays signalled for every later waiter until reset.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait());
    // Reset clears the signalled state, so even a zero-time wait fails again.
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(HexText, EscapesAndDigitsReadBackAsTheirBytes) {
    struct Case {
        std::string_view escaped;
        std::string bytes;
    } decoded[] = {
        { "a%20b", "a b" },
        { "%e6%B1%89", "\xE6\xB1\x89" },
        { "%00x", std::string("\0x", 2) },
        // A "%" without two digits after it stays as it is.
        { "100%", "100%" },
        { "%4", "%4" },
        { "%4g%zz", "%4g%zz" },
        { "%%41", "%A" },
        { "", "" },
    };
    // SCOPED_TRACE tags each failure with its escaped input, so a failing row can be told apart.
    for (const Case& c : decoded) {
        SCOPED_TRACE(std::string(c.escaped));
        EXPECT_EQ(platform::PercentDecode(c.escaped), c.bytes);
    }
    // Every byte value 0..255, once and in order, so encoding and then decoding must give back
    // each one, NUL included.
    const std::string all = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
        return bytes;
    }();
    // The predicate picks which bytes get escaped: here everything below '0' (0x30) or above 'z'
    // (0x7A), so digits, letters and the punctuation between them stay literal.
    const std::string escaped = platform::PercentEncode(all, [](unsigned char c) { return c < 0x30 || c > 0x7A; });
    EXPECT_EQ(escaped.substr(0, 6), "%00%01");
    // '/' is 0x2F, just below the kept range, so it is escaped while the digits after it are not;
    // '{' (0x7B) after "xyz" is the same case at the top end.
    EXPECT_NE(escaped.find("%2F0123"), std::string::npos);
    EXPECT_NE(escaped.find("xyz%7B"), std::string::npos);
    EXPECT_EQ(platform::PercentDecode(escaped), all);

    const unsigned char digest[] = { 0x00, 0x9F, 0xA0, 0xFF };
    // Two lowercase digits per byte, zero-padded, so 0x00 gives "00" and 0x9F gives "9f".
    EXPECT_EQ(platform::HexLower(digest, sizeof digest), "009fa0ff");
    EXPECT_EQ(platform::HexDigitValue('7'), 7);
    EXPECT_EQ(platform::HexDigitValue('b'), 11);
    EXPECT_EQ(platform::HexDigitValue('F'), 15);
    // Both letter cases are accepted; anything else, including '/' just below '0', gives -1.
    EXPECT_EQ(platform::HexDigitValue('g'), -1);
    EXPECT_EQ(platform::HexDigitValue('/'), -1);
}

TEST(TickCount, CountsMillisecondsForward) {
    std::uint32_t first = platform::GetTickCount();
    std::this_thread::sleep_for(50ms);
    // If the counter wraps between the two reads the unsigned difference is still right, e.g. 10 -
    // 4294967290 is 16 modulo 2^32.
    std::uint32_t elapsed = platform::GetTickCount() - first;  // wrap-safe
    // The lower bound leaves 5 ms for tick granularity under the 50 ms sleep; the upper one only
    // catches a counter that is far off.
    EXPECT_GE(elapsed, 45u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(TextEncoding, ConvertsBetweenUtf8AndGbk) {
    struct Case {
        std::string utf8;
        std::string gbk;
    } cases[] = {
        { "", "" },
        { "abc 1+2&x", "abc 1+2&x" },
        { "中文", "\xD6\xD0\xCE\xC4" },
        { "Talvane微端", "Talvane\xCE\xA2\xB6\xCB" },
    };
    // Each case is checked in both directions, so conversion must round-trip exactly; empty text
    // stays empty.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
        EXPECT_EQ(platform::GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    }
}

TEST(TextEncoding, UnconvertibleTextBecomesQuestionMarksAndTheRestSurvives) {
    EXPECT_EQ(platform::Utf8ToGbk("a\xF0\x9F\x98\x80"
                                  "b"),
              "a?b");  // an emoji has no GBK form
    EXPECT_EQ(platform::Utf8ToGbk("a\xFF"
                                  "b\xE4"),
              "a?b?");                              // stray and cut-off bytes
    // A GBK lead byte at the end with no trail byte becomes a single '?'.
    EXPECT_EQ(platform::GbkToUtf8("x\xD6"), "x?");  // lead byte without trail
    // An invalid byte becomes '?' and the valid pair after it still converts.
    EXPECT_EQ(platform::GbkToUtf8("\xFF\xD6\xD0"), "?中");
}

TEST(NativePath, BothSeparatorsBecomeSlashes) {
    EXPECT_EQ(platform::NativePath("\\home\\ann/tlvc\\update/a.swf"), "/home/ann/tlvc/update/a.swf");
    EXPECT_EQ(platform::NativePath(""), "");
}

TEST(ExecutablePath, NamesThisProgramUnlessOverridden) {
    // Without an override, the path names the running test binary.
    EXPECT_EQ(std::filesystem::path(platform::ExecutablePath()).filename(), "platform_tests");
    platform::OverrideExecutablePath("/opt/tlvc/Tlvc");
    EXPECT_EQ(platform::ExecutablePath(), "/opt/tlvc/Tlvc");
    // An empty override clears it; equivalent compares with /proc/self/exe by file identity, so
    // links in either path do not matter.
    platform::OverrideExecutablePath("");
    EXPECT_TRUE(std::filesystem::equivalent(platform::ExecutablePath(), "/proc/self/exe"));
}

TEST(Process, StartsWithTheExtendedEnvironmentAndArguments) {
    test::TempDir dir;
    auto out = dir / "out.txt";
    // TLV_INHERITED checks that the child inherits the rest of the environment; presetting
    // INSTALLPATH to "old" shows that a passed entry replaces an inherited one.
    setenv("TLV_INHERITED", "kept", 1);
    setenv("INSTALLPATH", "old", 1);
    // Under sh -c the argument after the script becomes $0, so "silence" is the fourth field; the
    // value with a space shows entries arrive whole, not split.
    int pid = platform::StartProcess(
        "/bin/sh",
        { "-c", "printf '%s|%s|%s|%s' \"$INSTALLPATH\" \"$CALLPROCESSID\" \"$TLV_INHERITED\" \"$0\" > \"$OUT\"",
          "silence" },
        { { "INSTALLPATH", "/opt/tlv game/" }, { "CALLPROCESSID", "4242" }, { "OUT", out.string() } });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::WaitForProcess(pid), 0);
    EXPECT_EQ(dir.Read("out.txt"), "/opt/tlv game/|4242|kept|silence");

    // Both a missing file and an existing file that is not a program give -1 from StartProcess
    // itself.
    EXPECT_EQ(platform::StartProcess((dir / "missing").string(), {}, {}), -1);
    dir.Write("plain.txt", "not a program");
    EXPECT_EQ(platform::StartProcess((dir / "plain.txt").string(), {}, {}), -1);
}

TEST(VersionResource, ReadsTheVersionTheClientCarries) {
    platform::ProductVersion version {};
    // The client binary at TLVC_PATH must read as version 1.1.6.0.
    ASSERT_TRUE(platform::ReadProductVersion(TLVC_PATH, version));
    EXPECT_EQ(version, (platform::ProductVersion { 1, 1, 6, 0 }));

    test::TempDir dir;
    // 4 KB that starts with the ELF magic but is otherwise filler; it, an empty file and plain
    // text must all be rejected.
    std::string junk(4096, '\x7f');
    junk.replace(0, 4,
                 "\x7f"
                 "ELF");
    for (const auto& file : { dir.Write("junk", junk), dir.Write("empty", ""), dir.Write("text", "hello") }) {
        EXPECT_FALSE(platform::ReadProductVersion(file.string(), version)) << file;
    }
    EXPECT_FALSE(platform::ReadProductVersion("/bin/sh", version));  // an executable without one
    EXPECT_FALSE(platform::ReadProductVersion((dir / "missing").string(), version));
}

}  // namespace
