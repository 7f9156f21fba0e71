/*
 * Checks the names given to screenshots, and that SaveScreenshot stores them in a real folder
 * without ever overwriting an existing entry. CaptureFileName is driven by a table of times and
 * copy numbers. The saving tests write flat-coloured pixel buffers into a temporary directory,
 * compare the bytes of earlier files and decode the newest file with the picture loader. A folder
 * that cannot be made and a zero width each make SaveScreenshot return an empty path.
 */
#include "game/ScreenCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/PathUtils.h"
#include "platform/PictureLoader.h"
#include "tests/support/TempDir.h"

// Screenshot names, and screenshots stored in a real folder: none ever replaces another.

namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

// No field is zero-padded, so 1 January 11:01:05 and 11 January 1:01:05 both run together as 2024
// 1 1 11 1 5. Copy 1 has no suffix, and copy n above 1 adds "_n" before the extension.
TEST(ScreenCaptureTest, NamesAreTheTimesDigitsWithoutPaddingAndCopiesAreNumbered) {
    struct Case {
        const char* name;
        LocalTime time;
        int copy;
        const char* file;
    };
    const std::vector<Case> cases = {
        { "9:05:03 on 1 February 2024", { 2024, 2, 1, 9, 5, 3 }, 1, "tlv_202421953.jpg" },
        { "the last second of 2023", { 2023, 12, 31, 23, 59, 59 }, 1, "tlv_20231231235959.jpg" },
        { "midnight", { 2024, 1, 1, 0, 0, 0 }, 1, "tlv_202411000.jpg" },
        { "1 January 11:01:05", { 2024, 1, 1, 11, 1, 5 }, 1, "tlv_2024111115.jpg" },
        { "11 January 1:01:05 shares that name", { 2024, 1, 11, 1, 1, 5 }, 1, "tlv_2024111115.jpg" },
        { "its second copy", { 2024, 1, 11, 1, 1, 5 }, 2, "tlv_2024111115_2.jpg" },
        { "its twelfth copy", { 2024, 1, 11, 1, 1, 5 }, 12, "tlv_2024111115_12.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureFileName("\\opt\\tlvc\\CaptureScreen", c.time, c.copy),
                  std::string("\\opt\\tlvc\\CaptureScreen\\") + c.file);
    }
    // The folder name is appended to ProgramDirectory's result with no separator added, so that
    // result must already end in one.
    EXPECT_EQ(CaptureFolder(), ProgramDirectory() + "CaptureScreen");
}

TEST(ScreenCaptureTest, CapturesThatMeetATakenNameGetTheNextCopyAndNoneIsReplaced) {
    test::TempDir dir;
    const std::string folder = test::ClientPath(dir / "CaptureScreen");
    const int width = 40;
    const int height = 30;
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xFF204060u);
    // 1 January 11:01:05 and 11 January 1:01:05 share a name; so do two captures in one second.
    const LocalTime first { 2024, 1, 1, 11, 1, 5 };
    const LocalTime later { 2024, 1, 11, 1, 1, 5 };

    // The CaptureScreen folder does not exist yet, so this call also creates it.
    const std::string one = SaveScreenshot(folder, first, pixels.data(), width, height, width);
    ASSERT_EQ(one, folder + "\\tlv_2024111115.jpg") << "the folder is made for the first capture";
    const std::string firstBytes = test::ReadFile(dir / "CaptureScreen" / "tlv_2024111115.jpg");
    ASSERT_FALSE(firstBytes.empty());

    // A second colour, so a save that overwrote the first file would change the bytes compared
    // below.
    const std::vector<std::uint32_t> other(static_cast<std::size_t>(width * height), 0xFFC0C0C0u);
    EXPECT_EQ(SaveScreenshot(folder, later, other.data(), width, height, width), folder + "\\tlv_2024111115_2.jpg");
    EXPECT_EQ(SaveScreenshot(folder, later, other.data(), width, height, width), folder + "\\tlv_2024111115_3.jpg");
    EXPECT_EQ(test::ReadFile(dir / "CaptureScreen" / "tlv_2024111115.jpg"), firstBytes);

    // Whatever holds a name is passed over, a link leading out of the folder too.
    fs::create_symlink(dir / "elsewhere.jpg", dir / "CaptureScreen" / "tlv_2024111115_4.jpg");
    // A dangling link at copy 4 still holds that name, so copy 5 is taken, and nothing is written
    // through the link to its missing target.
    EXPECT_EQ(SaveScreenshot(folder, later, other.data(), width, height, width), folder + "\\tlv_2024111115_5.jpg");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.jpg"));

    const std::string bytes = test::ReadFile(dir / "CaptureScreen" / "tlv_2024111115_5.jpg");
    platform::LoadedPicture picture;
    // The saved file decodes at the buffer's own size, which shows the pixels were encoded and not
    // only a file created.
    ASSERT_TRUE(
        platform::LoadPicture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1024, picture));
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
}

TEST(ScreenCaptureTest, AFolderThatCannotBeMadeOrWrittenLeavesNoFile) {
    test::TempDir dir;
    const std::vector<std::uint32_t> pixels(8 * 8, 0xFF000000u);
    const LocalTime time { 2024, 5, 6, 7, 8, 9 };

    dir.Write("CaptureScreen", "a file where the folder belongs");
    EXPECT_EQ(SaveScreenshot(test::ClientPath(dir / "CaptureScreen"), time, pixels.data(), 8, 8, 8), "");

    // A zero width is refused. The folder is still made, since is_empty would throw on a missing
    // path, yet it holds no file.
    EXPECT_EQ(SaveScreenshot(test::ClientPath(dir / "Shots"), time, pixels.data(), 0, 8, 8), "");
    EXPECT_TRUE(fs::is_empty(dir / "Shots"));
}

}  // namespace
