/*
 * Checks the JPEG writer by encoding premultiplied 0xAARRGGBB pixels into a temporary directory
 * and decoding the file with LoadPicture, then comparing its size and each channel's colour.
 * Quarters builds a four-colour test picture. Load reads a file back, and ExpectNear allows for
 * the lossy encoding. One test stores a sub-rectangle through the stride argument. The last shows
 * that the writer only creates new files: any existing entry at the path, links included, yields
 * EXISTS, and bad arguments yield FAILED with no file left behind.
 */
#include "platform/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PictureLoader.h"
#include "tests/support/TempDir.h"

// JPEG files written from the toolkit's pixels, read back through the picture loader.

namespace {

namespace fs = std::filesystem;
using platform::NewFileResult;

platform::LoadedPicture Load(const fs::path& path) {
    const std::string bytes = test::ReadFile(path);
    platform::LoadedPicture picture;
    // Uses EXPECT rather than ASSERT, so a failed decode is reported but a default picture is
    // still returned; the callers' size asserts then stop the test.
    EXPECT_TRUE(platform::LoadPicture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 4096, picture))
        << path;
    return picture;
}

// Each channel of `actual` within JPEG's error of `expected`; alpha is always opaque.
void ExpectNear(std::uint32_t actual, std::uint32_t expected) {
    // JPEG carries no alpha, so every decoded pixel must come back with alpha 0xFF.
    EXPECT_EQ(actual >> 24, 0xFFu);
    for (int shift : { 16, 8, 0 }) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        // Allows 12 per channel: red decoded as 0xF5 against an expected 0xFF differs by 10 and
        // passes.
        EXPECT_LE(std::abs(a - e), 12) << std::hex << actual << " against " << expected;
    }
}

// A picture of four solid quarters, left to right, top to bottom:
//   red             | green
//   blue at half alpha (premultiplied) | white
std::vector<std::uint32_t> Quarters(int width, int height) {
    // Rows are packed one uint32 per pixel with no padding, so the picture's stride equals its
    // width.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For 64 × 48 the split falls at x = 32 and y = 24; with an odd width such as 65 the
            // right half gets the extra column.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            pixels[static_cast<std::size_t>(y * width + x)] =
                !bottom ? (right ? 0xFF00FF00u : 0xFFFF0000u) : (right ? 0xFFFFFFFFu : 0x80000080u);
        }
    }
    return pixels;
}

TEST(ImageWriterTest, PixelsComeBackAtTheirSizeWithinJpegTolerance) {
    test::TempDir dir;
    const int width = 64;
    const int height = 48;
    const std::vector<std::uint32_t> pixels = Quarters(width, height);
    const fs::path path = dir / "shot.jpg";
    // The stride counts pixels, not bytes: passing the width says the rows are packed.
    ASSERT_EQ(platform::WriteNewJpegFile(path.string(), pixels.data(), width, height, width), NewFileResult::WRITTEN);

    const platform::LoadedPicture picture = Load(path);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    // Indexing with the test's own width is only valid because the size asserts above passed.
    const auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y * width + x)]; };
    // Each sample lies well inside its quarter, away from the colour boundaries where compression
    // smears neighbouring colours together.
    ExpectNear(at(16, 12), 0xFFFF0000u);
    ExpectNear(at(48, 12), 0xFF00FF00u);
    ExpectNear(at(16, 36), 0xFF000080u);  // half-transparent blue drawn over black
    ExpectNear(at(48, 36), 0xFFFFFFFFu);
}

TEST(ImageWriterTest, RowsAreTakenStrideApartSoAPartOfALargerPictureCanBeStored) {
    test::TempDir dir;
    const int width = 64;
    const int height = 48;
    const std::vector<std::uint32_t> pixels = Quarters(width, height);
    // The bottom-right quarter alone: white.
    const std::uint32_t* start = pixels.data() + (height / 2) * width + width / 2;
    const fs::path path = dir / "part.jpg";
    // The start offset is 24·64 + 32 = 1568 pixels, the first pixel of the bottom-right quarter;
    // with stride 64, each of the 24 rows of 32 pixels begins 64 pixels after the previous one, so
    // only white pixels are read.
    ASSERT_EQ(platform::WriteNewJpegFile(path.string(), start, width / 2, height / 2, width), NewFileResult::WRITTEN);
    const platform::LoadedPicture picture = Load(path);
    ASSERT_EQ(picture.width, width / 2);
    ASSERT_EQ(picture.height, height / 2);
    // Every decoded pixel is checked, not just samples: a pixel taken from a neighbouring quarter
    // would miss by far more than the tolerance.
    for (std::uint32_t pixel : picture.pixels) ExpectNear(pixel, 0xFFFFFFFFu);
}

TEST(ImageWriterTest, NothingAtThePathIsEverReplacedAndAFailureLeavesNoFile) {
    test::TempDir dir;
    const std::vector<std::uint32_t> pixels(16 * 16, 0xFF336699u);
    const fs::path existing = dir.Write("taken.jpg", "an earlier screenshot");
    fs::create_directory(dir / "folder.jpg");
    const fs::path outside = dir / "outside" / "target.jpg";
    fs::create_directory(dir / "outside");
    // The link points at a path that does not exist yet; writing through it would create
    // outside/target.jpg, which the final checks rule out.
    fs::create_symlink(outside, dir / "dangling.jpg");
    const fs::path fileTarget = dir.Write("outside/kept.jpg", "kept");
    // A link to a real file shows that the target's contents survive.
    fs::create_symlink(fileTarget, dir / "link.jpg");

    struct Case {
        const char* name;
        fs::path path;
        int width, height, stride;
        NewFileResult result;
    };
    // Links count as taken whether or not their target exists: the name itself is the entry that
    // must not be replaced.
    const std::vector<Case> cases = {
        { "a file", existing, 16, 16, 16, NewFileResult::EXISTS },
        { "a directory", dir / "folder.jpg", 16, 16, 16, NewFileResult::EXISTS },
        { "a link to nothing", dir / "dangling.jpg", 16, 16, 16, NewFileResult::EXISTS },
        { "a link to a file", dir / "link.jpg", 16, 16, 16, NewFileResult::EXISTS },
        { "a missing folder", dir / "missing" / "a.jpg", 16, 16, 16, NewFileResult::FAILED },
        { "no width", dir / "empty.jpg", 0, 16, 16, NewFileResult::FAILED },
        { "a stride below the width", dir / "stride.jpg", 16, 16, 8, NewFileResult::FAILED },
        { "a side past the format's limit", dir / "huge.jpg", platform::JPEG_MAX_SIDE + 1, 1,
          platform::JPEG_MAX_SIDE + 1, NewFileResult::FAILED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::WriteNewJpegFile(c.path.string(), pixels.data(), c.width, c.height, c.stride), c.result);
    }
    EXPECT_EQ(test::ReadFile(existing), "an earlier screenshot");
    EXPECT_EQ(test::ReadFile(fileTarget), "kept");
    EXPECT_FALSE(fs::exists(outside));
    // The failing cases must not leave even an empty or partial file behind.
    EXPECT_FALSE(fs::exists(dir / "empty.jpg"));
    EXPECT_FALSE(fs::exists(dir / "stride.jpg"));
    EXPECT_FALSE(fs::exists(dir / "huge.jpg"));
}

}  // namespace
