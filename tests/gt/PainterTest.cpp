/*
 * Checks GTPainter pixel by pixel on cairo ARGB32 image surfaces, whose premultiplied 32-bit
 * pixels are read back through test::PixelAt. Target wraps such a surface and its context.
 * RecordingSurface is a platform::WindowSurface that records each Present or PushLayered call and
 * keeps a copy of the image it is handed. The tests cover nearest-pixel stretching of a GTSlice,
 * the nine-grid modes, shapes, the unbuffered, buffered, layered and high-density forms of the
 * painter, and text placement and rendering. Painters live in inner scopes because buffered and
 * window painters hand over their pixels only when destroyed, so pixels are read after each scope
 * closes.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gt/GTImage.h"
#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"
#include "platform/WindowSurface.h"
#include "tests/gt/SurfacePixels.h"
#include "tests/support/TempDir.h"

namespace {

// Default fill of a Target; Ink(BACKGROUND) finds every pixel a painter changed.
constexpr std::uint32_t BACKGROUND = 0xFF101010;
constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t OPAQUE_BLACK = 0xFF000000;

// Pixels are written row by row at y * width + x, then MarkDirty tells the image that its pixels
// were changed directly.
std::unique_ptr<GTImage> MakeImage(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
    auto image = std::make_unique<GTImage>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->Pixels()[y * width + x] = pixel(x, y);
    image->MarkDirty();
    return image;
}

// A distinct opaque colour for each block index of a 3 × 3 grid picture.
std::uint32_t BlockColor(int index) { return 0xFF000000u | (0x20u * (index + 1)) << 16 | (0xF0u - 0x10u * index); }

// An off-screen ARGB32 target filled with one colour.
class Target {
public:
    // The surface is filled at once so that untouched pixels can be recognised by the fill colour.
    Target(int width, int height, std::uint32_t fill = BACKGROUND) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cr = cairo_create(surface);
        Fill(fill);
    }
    // The context is destroyed before the surface it draws on.
    ~Target() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would destroy the same cairo objects twice, so copying is deleted.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    void Fill(std::uint32_t argb) { test::FillPixels(surface, argb); }
    std::uint32_t At(int x, int y) { return test::PixelAt(surface, x, y); }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }
    // Pixels come out row-major, so index i is pixel (i % Width, i / Width), and two such vectors
    // compare pixel by pixel.
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> all;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) all.push_back(At(x, y));
        return all;
    }
    // Bounding box of the pixels that match; empty when there are none.
    GTRect Where(const std::function<bool(std::uint32_t)>& match) { return test::PixelsWhere(surface, match); }
    // Bounding box of the pixels that differ from `background` in the bits of `mask`.
    GTRect Ink(std::uint32_t background = OPAQUE_BLACK, std::uint32_t mask = 0xFFFFFFFF) {
        // With mask 0x00FF0000 only red is compared: a pixel counts as ink when its red channel
        // differs from the background's.
        return Where([&](std::uint32_t pixel) { return (pixel & mask) != (background & mask); });
    }

    cairo_surface_t* surface { nullptr };
    cairo_t* cr { nullptr };
};

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const std::string& where) {
    // Each of the four channels is checked on its own, so a pixel passes only when every channel
    // is within tolerance.
    for (int shift : { 24, 16, 8, 0 })
        EXPECT_LE(std::abs(Channel(actual, shift) - Channel(expected, shift)), tolerance)
            << where << std::hex << ": got 0x" << actual << ", want 0x" << expected;
}

TEST(PainterSliceTest, StretchingTwiceTheSizeDoublesEveryPixel) {
    auto image = MakeImage(10, 10, [](int x, int y) { return 0xFF000000u | (x * 20u) << 16 | (y * 20u) << 8 | 0x40u; });
    const GTSlice slice("s.a", 0, 0, 10, 10, image.get());
    Target target(32, 32);
    {
        GTPainter painter(target.cr, false);
        EXPECT_TRUE(painter.DrawSlice(&slice, 4, 6, 20, 20));
    }
    // A 10 × 10 slice stretched to 20 × 20 at (4, 6) puts source pixel ((x - 4) / 2, (y - 6) / 2)
    // at target (x, y): (5, 7) shows (0, 0) and (23, 25) shows (9, 9), and pixels outside keep
    // BACKGROUND.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 24 && y >= 6 && y < 26;
            const std::uint32_t want = inside ? image->PixelAt((x - 4) / 2, (y - 6) / 2) : BACKGROUND;
            ASSERT_EQ(target.At(x, y), want) << "at " << x << "," << y;
        }
    }
}

// Flat colours, bands and large stretches take shortcuts (a fill, a repeated row, a stretched
// copy kept for the next pass, and into a buffer opaque pictures are written straight into its
// pixels, within the clip); every one must give the pixels of a plain nearest-pixel stretch, the
// first time and when drawn again.
TEST(PainterSliceTest, EveryWayOfStretchingGivesTheSamePixels) {
    struct Source {
        const char* what;
        std::function<std::uint32_t(int, int)> pixel;
    };
    // The five sources trigger each shortcut: one flat colour, rows all alike, columns all alike,
    // no repetition, and a half-transparent checker whose other squares are fully transparent.
    const std::vector<Source> sources = {
        { "flat", [](int, int) { return 0xFF336699u; } },
        { "rows alike", [](int x, int) { return 0xFF000000u | (x * 37u % 256) << 16 | 0x40u; } },
        { "columns alike", [](int, int y) { return 0xFF000000u | (y * 29u % 256) << 8 | 0x11u; } },
        { "every pixel different",
          [](int x, int y) { return 0xFF000000u | (x * 41u % 256) << 16 | (y * 23u % 256) << 8 | 7u; } },
        { "translucent", [](int x, int y) { return ((x + y) % 2 ? 0x80000000u | 0x40u << 16 : 0u); } },
    };
    // The sizes include the picture's own 13 × 9, a tall stretch, enlargements in both directions
    // or mainly one, and two shrinks.
    const std::vector<GTSize> sizes = { { 13, 9 }, { 13, 300 }, { 97, 51 }, { 200, 20 }, { 7, 4 }, { 5, 3 } };
    // Picture 13 × 9 placed at (2, 3) on a sheet whose other pixels are never to be seen.
    auto nearest = [](int i, int from, int to) { return static_cast<int>(((2LL * i + 1) * from - 1) / (2LL * to)); };
    // Straight is an unbuffered painter, Buffered paints through a buffer over the whole target,
    // and BufferedAndClipped adds the clip below.
    enum Form { Straight, Buffered, BufferedAndClipped };
    for (const Source& source : sources) {
        // The sheet's pixels outside the picture are 0xFFFF00FF, so any sample taken outside the
        // slice shows up as a wrong pixel.
        auto sheet = MakeImage(17, 14, [&](int x, int y) {
            return x >= 2 && x < 15 && y >= 3 && y < 12 ? source.pixel(x - 2, y - 3) : 0xFFFF00FFu;
        });
        const GTSlice slice("s.stretch", 2, 3, 13, 9, sheet.get());
        for (GTSize size : sizes) {
            for (Form form : { Straight, Buffered, BufferedAndClipped }) {
                // The clip leaves out the last third of the picture each way.
                const GTRect clip { 1, 1, 1 + size.width * 2 / 3, 1 + size.height * 2 / 3 };
                // The second pass draws the same slice at the same size again, so anything the
                // painter keeps from the first draw must give the same pixels.
                for (int pass = 0; pass < 2; ++pass) {
                    SCOPED_TRACE(testing::Message() << source.what << " to " << size.width << "x" << size.height
                                                    << " form " << form << " pass " << pass);
                    // A one-pixel border surrounds the picture, and the checks after the loop
                    // require it to stay black, which shows nothing is drawn outside.
                    Target target(size.width + 2, size.height + 2, 0xFF000000);
                    {
                        auto painter = form == Straight
                                           ? std::make_unique<GTPainter>(target.cr, false)
                                           : std::make_unique<GTPainter>(
                                                 target.cr, GTRect { 0, 0, target.Width(), target.Height() });
                        if (form == BufferedAndClipped) painter->SetClipRect(clip);
                        painter->DrawSlice(&slice, 1, 1, size.width, size.height);
                    }
                    for (int y = 0; y < size.height; ++y) {
                        for (int x = 0; x < size.width; ++x) {
                            // nearest maps the centre of target pixel i into the source as ((2i +
                            // 1) * from - 1) / (2 * to). For 13 → 5, i = 2 gives 64 / 10 = 6; the
                            // - 1 makes a centre that falls exactly on a border take the pixel
                            // before it.
                            const std::uint32_t src =
                                source.pixel(nearest(x, 13, size.width), nearest(y, 9, size.height));
                            // Over opaque black, a premultiplied pixel shows as itself, made opaque.
                            const bool shown = form != BufferedAndClipped || clip.Contains(x + 1, y + 1);
                            // The clip is in target coordinates, hence the +1 on x and y, and
                            // clipped-out pixels keep the target's black. In the translucent
                            // source, 0x80400000 shows as 0xFF400000 and a transparent pixel shows
                            // as plain black.
                            const std::uint32_t want = shown ? src | 0xFF000000u : 0xFF000000u;
                            ASSERT_EQ(target.At(x + 1, y + 1), want) << "at " << x << "," << y;
                        }
                    }
                    ASSERT_EQ(target.At(0, 0), 0xFF000000u);
                    ASSERT_EQ(target.At(size.width + 1, size.height + 1), 0xFF000000u);
                }
            }
        }
    }
    // Halving: every sample falls on a pixel border and takes the pixel before it.
    auto big = MakeImage(128, 64, [](int x, int y) { return 0xFF000000u | x << 16 | y << 8; });
    // A 128 × 64 picture halved to 64 × 32: target (x, y) shows source (2x, 2y); for example, x =
    // 1 gives (3 * 128 - 1) / 128 = 2.
    const GTSlice whole("s.big", 0, 0, 128, 64, big.get());
    Target target(64, 32);
    {
        GTPainter painter(target.cr, false);
        painter.DrawSlice(&whole, 0, 0, 64, 32);
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(target.At(x, y), big->PixelAt(2 * x, 2 * y)) << x << "," << y;
}

// Each size, from a single pixel up to about ten times the slice, must show only slice pixels: any
// red, or any alpha below 0xFF, would mean the red surround was sampled or blended in.
TEST(PainterSliceTest, StretchedPartOfASheetNeverShowsItsNeighbours) {
    // Red all around; the slice (4, 4, 4, 4) is shades of green.
    auto sheet = MakeImage(12, 12, [](int x, int y) {
        const bool inSlice = x >= 4 && x < 8 && y >= 4 && y < 8;
        // Slice pixels have green from 0x40 upward and no red, so red in the output can only come
        // from outside the slice.
        return inSlice ? 0xFF000000u | (0x40u + 0x10u * (x - 4 + y - 4)) << 8 : RED;
    });
    const GTSlice slice("s.mid", 4, 4, 4, 4, sheet.get());
    for (GTSize size : { GTSize { 1, 1 }, GTSize { 3, 7 }, GTSize { 4, 4 }, GTSize { 13, 5 }, GTSize { 37, 40 } }) {
        Target target(40, 40);
        {
            GTPainter painter(target.cr, false);
            painter.DrawSlice(&slice, 0, 0, size.width, size.height);
        }
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const std::uint32_t pixel = target.At(x, y);
                ASSERT_EQ(Channel(pixel, 16), 0) << size.width << "x" << size.height << " at " << x << "," << y;
                ASSERT_EQ(Channel(pixel, 24), 0xFF) << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(PainterSliceTest, BlendsPremultipliedPixelsSourceOver) {
    // Half-transparent dark red (premultiplied), fully transparent, opaque green.
    auto image = MakeImage(3, 1, [](int x, int) {
        return std::array<std::uint32_t, 3> { 0x80400000u, 0x00000000u, 0xFF00FF00u }[x];
    });
    const GTSlice slice("s.blend", 0, 0, 3, 1, image.get());
    Target target(3, 1, 0xFFFFFFFF);
    {
        GTPainter painter(target.cr, GTRect { 0, 0, 3, 1 });
        // The painter first makes its own buffer white, so the slice blends against white there
        // and not against what the buffer started with.
        painter.FillRect(GTRect { 0, 0, 3, 1 }, GTRgb(255, 255, 255));
        painter.DrawSlice(&slice, 0, 0, 3, 1);
    }
    // 0x80400000 over white gives red 0x40 + 255 × (255 - 128) / 255 = 0xBF and green and blue
    // 0x7F, hence 0xFFBF7F7F within 1.
    ExpectNear(target.At(0, 0), 0xFFBF7F7F, 1, "half red over white");
    // A fully transparent pixel leaves the white unchanged.
    EXPECT_EQ(target.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target.At(2, 0), 0xFF00FF00u);
}

TEST(PainterSliceTest, MissingPicturesDrawNothing) {
    auto image = MakeImage(4, 4, [](int, int) { return RED; });
    // A slice with no image is expected to behave like a null slice.
    const GTSlice noImage("s.none", 0, 0, 4, 4, nullptr);
    const GTSlice slice("s.red", 0, 0, 4, 4, image.get());
    Target target(8, 8);
    {
        GTPainter painter(target.cr, false);
        // Every call with a null slice or a slice without an image reports false.
        EXPECT_FALSE(painter.DrawSlice(nullptr, 0, 0, 4, 4));
        EXPECT_FALSE(painter.DrawSlice(&noImage, 0, 0, 4, 4));
        EXPECT_FALSE(painter.DrawSliceRect(nullptr, GTRect { 0, 0, 4, 4 }));
        EXPECT_FALSE(painter.DrawNineGrid(nullptr, GTRect { 0, 0, 8, 8 }, 1, 1, 1, 1));
        EXPECT_FALSE(painter.DrawNineGrid(&noImage, GTRect { 0, 0, 8, 8 }, 1, 1, 1, 1));
        // Zero and negative sizes, and a rect whose right and bottom lie before its left and top,
        // draw nothing.
        painter.DrawSlice(&slice, 2, 2, 0, 5);
        painter.DrawSlice(&slice, 2, 2, -3, 5);
        painter.DrawSliceRect(&slice, GTRect { 6, 6, 2, 2 });
    }
    // GTRect {} is the empty box: no pixel differs from BACKGROUND.
    EXPECT_EQ(target.Ink(BACKGROUND), GTRect {});
}

// A 9 × 9 picture of 3 × 3 blocks, numbered in reading order:
//   0 1 2
//   3 4 5
//   6 7 8
class NineGridTest : public ::testing::Test {
protected:
    // Builds the whole 9 × 9 slice and the nine part slices; grid.parts points into parts, so each
    // part slice lives as long as the fixture.
    NineGridTest() {
        image = MakeImage(9, 9, [](int x, int y) { return BlockColor(y / 3 * 3 + x / 3); });
        slice = GTSlice("s.grid", 0, 0, 9, 9, image.get());
        for (int part = 0; part < NineGrid::PartCount; ++part) {
            // With 3-pixel margins in a 9 × 9 picture, each part rect is exactly one 3 × 3 block.
            GTRect r = NineGridPartRect(part, 0, 0, 9, 9, GTMargins { 3, 3, 3, 3 });
            parts[part] = GTSlice("s.grid", r.left, r.top, r.Width(), r.Height(), image.get());
            grid.parts[part] = &parts[part];
        }
    }

    // Draws with `draw` into a 26 × 21 target and compares every pixel with `block` (the block
    // index expected at a point, or -1 for untouched).
    void Check(const std::function<void(GTPainter&)>& draw, const std::function<int(int, int)>& block,
               const std::string& label) {
        // The 26 × 21 target is larger than every destination used, so pixels outside the
        // destination can be checked to stay BACKGROUND.
        Target target(26, 21);
        {
            GTPainter painter(target.cr, false);
            draw(painter);
        }
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                const int want = block(x, y);
                // A value of -1 means the pixel must keep BACKGROUND.
                ASSERT_EQ(target.At(x, y), want < 0 ? BACKGROUND : BlockColor(want))
                    << label << " at " << x << "," << y << " (want block " << want << ")";
            }
        }
    }

    std::unique_ptr<GTImage> image;
    GTSlice slice;
    std::array<GTSlice, NineGrid::PartCount> parts;
    // Drawn by DrawGrid, with its mode set for each case.
    NineGrid grid;
};

// Destination (2, 2)–(22, 17): columns [2,5) [5,19) [19,22), rows [2,5) [5,14) [14,17).
int Column(int x) { return x < 2 || x >= 22 ? -1 : x < 5 ? 0 : x < 19 ? 1 : 2; }
int Row(int y) { return y < 2 || y >= 17 ? -1 : y < 5 ? 0 : y < 14 ? 1 : 2; }

TEST_F(NineGridTest, EveryModeDrawsItsParts) {
    const GTRect dest { 2, 2, 22, 17 };
    struct Case {
        int mode;
        std::function<int(int, int)> block;
    };
    // Each case pairs a mode with the block expected at every destination pixel; the last case
    // uses mode value 2 and expects nothing drawn.
    const std::vector<Case> cases = {
        { NineGrid::Full, [](int x, int y) { return Column(x) < 0 || Row(y) < 0 ? -1 : Row(y) * 3 + Column(x); } },
        { NineGrid::Frame,
          [](int x, int y) {
              // Frame draws every part except the centre.
              if (Column(x) < 0 || Row(y) < 0 || (Column(x) == 1 && Row(y) == 1)) return -1;
              return Row(y) * 3 + Column(x);
          } },
        // Left, centre, right (blocks 3, 4, 5), each over the full height.
        { NineGrid::Horizontal, [](int x, int y) { return Column(x) < 0 || Row(y) < 0 ? -1 : 3 + Column(x); } },
        // Top, centre, bottom (blocks 1, 4, 7), each over the full width.
        { NineGrid::Vertical, [](int x, int y) { return Column(x) < 0 || Row(y) < 0 ? -1 : Row(y) * 3 + 1; } },
        { 2, [](int, int) { return -1; } },
    };
    for (const Case& c : cases) {
        grid.mode = c.mode;
        // All cases share the one grid object, and only its mode changes between them.
        Check([&](GTPainter& painter) { painter.DrawGrid(grid, dest); }, c.block, "mode " + std::to_string(c.mode));
    }
    // DrawNineGrid cuts the parts from the whole slice with the given insets and gives the same
    // pixels as the Full mode.
    Check([&](GTPainter& painter) { EXPECT_TRUE(painter.DrawNineGrid(&slice, dest, 3, 3, 3, 3)); },
          [](int x, int y) { return Column(x) < 0 || Row(y) < 0 ? -1 : Row(y) * 3 + Column(x); }, "DrawNineGrid");
}

TEST_F(NineGridTest, MissingCornersLeaveOutTheEdgesBetweenThem) {
    grid.mode = NineGrid::Full;
    // Removing this one corner is enough to leave out both edges that meet it.
    grid.parts[NineGrid::TopRight] = nullptr;
    // Without the top-right corner: no top edge, no right edge, no top-right corner.
    Check(
        [&](GTPainter& painter) {
            painter.DrawGrid(grid, GTRect { 2, 2, 22, 17 });
        },
        [](int x, int y) {
            if (Column(x) < 0 || Row(y) < 0) return -1;
            // Row 0 from column 1 onward and column 2 of row 1 stay untouched, while the
            // bottom-right corner (block 8) is still drawn.
            if ((Row(y) == 0 && Column(x) >= 1) || (Column(x) == 2 && Row(y) == 1)) return -1;
            return Row(y) * 3 + Column(x);
        },
        "no top-right");
}

//   Into 4 × 4 with 3-pixel corners the corners overlap, later ones on top; the stretched parts
//   have negative sizes and draw nothing:
//     0 2 2 2
//     6 8 8 8
//     6 8 8 8
//     6 8 8 8
TEST_F(NineGridTest, RectangleSmallerThanTheCornersShowsOverlappingCorners) {
    Check(
        [&](GTPainter& painter) {
            // The 4 × 4 destination is smaller than two 3-pixel corners placed side by side.
            painter.DrawNineGrid(&slice, GTRect { 0, 0, 4, 4 }, 3, 3, 3, 3);
        },
        [](int x, int y) {
            if (x >= 4 || y >= 4) return -1;
            // Column 0 shows block 0 only in the top row; below that, the bottom-left corner,
            // drawn later over rows 1 to 3, covers the top-left one.
            if (x == 0) return y == 0 ? 0 : 6;
            return y == 0 ? 2 : 8;
        },
        "4x4");
}

// Row 0 must be exactly the start colour and row 10 exactly the end colour; row 5, halfway, must
// be about (100, 50, 125), that is 0xFF64327D.
TEST(PainterShapeTest, GradientRunsFromTopRowToBottomRow) {
    Target target(3, 11);
    {
        GTPainter painter(target.cr, GTRect { 0, 0, 3, 11 });
        painter.FillGradient(GTRect { 0, 0, 3, 11 }, GTRgb(0, 0, 0), GTRgb(200, 100, 250));
    }
    EXPECT_EQ(target.At(1, 0), 0xFF000000u);
    EXPECT_EQ(target.At(1, 10), 0xFFC864FAu);  // red in the low byte of the colour value
    ExpectNear(target.At(1, 5), 0xFF64327D, 2, "middle row");
    // Down the left column, red never decreases from one row to the next.
    for (int y = 1; y < 11; ++y) EXPECT_GE(Channel(target.At(0, y), 16), Channel(target.At(0, y - 1), 16));
}

TEST(PainterShapeTest, FrameLinesAndClearStayInsideTheirRectangles) {
    Target target(10, 10);
    {
        GTPainter painter(target.cr, false);
        // FrameRect outlines pixels x 1 to 4 and y 1 to 3; right and bottom are exclusive, so (5,
        // 1) lies outside.
        painter.FrameRect(GTRect { 1, 1, 5, 4 }, GTRgb(255, 0, 0));
        painter.DrawLine(6, 9, 9, 9, GTRgb(255, 0, 0));  // the last point is left out
        // On an unbuffered painter, ClearRect writes transparent 0 pixels, unlike the buffered
        // opaque painter in the next test.
        painter.ClearRect(GTRect { 8, 0, 10, 2 });
    }
    EXPECT_EQ(target.At(1, 1), RED);
    EXPECT_EQ(target.At(4, 3), RED);
    EXPECT_EQ(target.At(2, 2), BACKGROUND);  // inside the frame
    EXPECT_EQ(target.At(5, 1), BACKGROUND);
    EXPECT_EQ(target.At(6, 9), RED);
    EXPECT_EQ(target.At(8, 9), RED);
    EXPECT_EQ(target.At(9, 9), BACKGROUND);
    EXPECT_EQ(target.At(9, 1), 0u);
    EXPECT_EQ(target.At(7, 1), BACKGROUND);
}

TEST(PainterFormTest, BufferedPainterReplacesItsAreaOnlyWhenDestroyed) {
    Target target(40, 40);
    {
        // The area (10, 10)-(30, 30) is both the buffer's extent and the clip for everything
        // drawn.
        GTPainter painter(target.cr, GTRect { 10, 10, 30, 30 });
        EXPECT_TRUE(painter.IsBuffered());
        painter.FillRect(GTRect { 0, 0, 40, 40 }, GTRgb(0, 0, 255));  // target coordinates; the area clips it
        painter.FillRect(GTRect { 12, 12, 20, 20 }, GTRgb(255, 0, 0));
        EXPECT_EQ(target.At(15, 15), BACKGROUND);  // nothing shows before the copy
        painter.ClearRect(GTRect { 25, 25, 30, 30 });
    }
    EXPECT_EQ(target.At(15, 15), RED);
    EXPECT_EQ(target.At(10, 10), 0xFF0000FFu);
    EXPECT_EQ(target.At(27, 27), OPAQUE_BLACK);  // an opaque painter never copies transparency
    EXPECT_EQ(target.At(9, 9), BACKGROUND);
    EXPECT_EQ(target.At(30, 15), BACKGROUND);
    EXPECT_EQ(target.At(15, 30), BACKGROUND);
}

TEST(PainterFormTest, UnbufferedPainterDrawsAtOnceAndLeavesTheTargetAsFound) {
    Target target(20, 20);
    cairo_translate(target.cr, 2, 3);  // the target's own transformation and clip apply
    cairo_rectangle(target.cr, 0, 0, 12, 15);
    cairo_clip(target.cr);
    {
        // An unbuffered painter draws through the target's context directly and must leave its
        // matrix and clip as it found them, which the checks after the scope verify.
        GTPainter painter(target.cr, false);
        EXPECT_FALSE(painter.IsBuffered());
        painter.SetOrigin(4, 4);
        painter.Save();
        // Between Save and Restore the clip shrinks to the single pixel (0, 0), which the origin
        // (4, 4) and the target's translation (2, 3) put at surface (6, 7).
        painter.IntersectClipRect(GTRect { 0, 0, 1, 1 });
        painter.FillRect(GTRect { 0, 0, 5, 5 }, GTRgb(255, 0, 0));
        EXPECT_EQ(target.At(6, 7), RED);  // (0, 0) + origin (4, 4) + target's (2, 3)
        EXPECT_EQ(target.At(7, 7), BACKGROUND);
        painter.Restore();
        // In the target's own coordinates, within the clip the target came with.
        painter.SetClipRect(GTRect { 10, 10, 12, 30 });
        // The huge rectangle is limited to the clip; together with the earlier red pixel at (6,
        // 7), the ink box becomes (6, 7)-(14, 18).
        painter.FillRect(GTRect { -100, -100, 100, 100 }, GTRgb(255, 0, 0));
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(target.cr, &matrix);
    // The painter's origin is not left behind in the context's matrix.
    EXPECT_EQ(matrix.x0, 2);
    EXPECT_EQ(matrix.y0, 3);
    double x1, y1, x2, y2;
    cairo_clip_extents(target.cr, &x1, &y1, &x2, &y2);
    // The target's own 12-wide clip is back in place.
    EXPECT_EQ(x2 - x1, 12);
    EXPECT_EQ(target.Ink(BACKGROUND), (GTRect { 6, 7, 14, 18 }));
    // The clip rectangle (10, 10)–(12, 30) is (12, 13)–(14, 33) on the surface, cut by the
    // target's clip at row 18.
    EXPECT_EQ(target.At(12, 13), RED);
    EXPECT_EQ(target.At(13, 17), RED);
    EXPECT_EQ(target.At(11, 15), BACKGROUND);
    EXPECT_EQ(target.At(12, 12), BACKGROUND);
    EXPECT_EQ(target.At(13, 18), BACKGROUND);
}

TEST(PainterFormTest, OriginClipAndSaveRestore) {
    Target target(40, 40);
    {
        // A buffered painter over the whole 40 × 40 target.
        GTPainter painter(target.cr, GTRect { 0, 0, 40, 40 });
        painter.FillRect(GTRect { 0, 0, 40, 40 }, GTRgb(16, 16, 16));
        painter.SetOrigin(10, 5);
        painter.FillRect(GTRect { 0, 0, 2, 2 }, GTRgb(255, 0, 0));  // target (10, 5)
        painter.Save();
        painter.SetClipRect(GTRect { 20, 20, 30, 30 });               // target coordinates, replaces the clip
        EXPECT_TRUE(painter.RectVisible(GTRect { 10, 15, 11, 16 }));  // target (20, 20)
        EXPECT_FALSE(painter.RectVisible(GTRect { 0, 0, 10, 15 }));   // ends just before it
        EXPECT_TRUE(painter.PtVisible(19, 24));
        EXPECT_FALSE(painter.PtVisible(20, 24));
        // ClipBox is in painter coordinates: the clip (20, 20)-(30, 30) minus the origin (10, 5)
        // gives (10, 15)-(20, 25).
        EXPECT_EQ(painter.ClipBox(), (GTRect { 10, 15, 20, 25 }));
        // With origin (0, 0) the green fill is in target coordinates, and only the clip (20,
        // 20)-(30, 30) lets it through.
        painter.SetOrigin(0, 0);
        painter.FillRect(GTRect { 0, 0, 40, 40 }, GTRgb(0, 255, 0));
        // Restore brings back the origin (10, 5) and the area as the clip, which in painter
        // coordinates is (0, 0, 40, 40) shifted by (-10, -5).
        painter.Restore();
        EXPECT_EQ(painter.Origin(), (GTPoint { 10, 5 }));
        EXPECT_EQ(painter.ClipBox(), (GTRect { -10, -5, 30, 35 }));
        painter.FillRect(GTRect { 2, 0, 3, 1 }, GTRgb(0, 0, 255));  // target (12, 5)
    }
    EXPECT_EQ(target.At(10, 5), RED);
    EXPECT_EQ(target.At(12, 5), 0xFF0000FFu);
    EXPECT_EQ(target.Where([](std::uint32_t pixel) { return pixel == 0xFF00FF00u; }),
              (GTRect { 20, 20, 30, 30 }));  // green only in the clip
}

// A window as the painter sees it, keeping what it is given.
class RecordingSurface : public platform::WindowSurface {
public:
    // layered decides whether PushLayered succeeds; scale is the device scale the window reports
    // to the painter.
    RecordingSurface(int width, int height, bool layered, int scale = 1)
        : m_width(width), m_height(height), m_layered(layered), m_scale(scale) {}
    ~RecordingSurface() override {
        if (picture) cairo_surface_destroy(picture);
    }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    int Scale() const override { return m_scale; }
    bool Present(cairo_surface_t* image, int x, int y) override { return Keep("present", image, x, y); }
    // When the window cannot take layered pixels, the call is still recorded and false tells the
    // painter to fall back.
    bool PushLayered(cairo_surface_t* image) override {
        if (m_layered) return Keep("layered", image, 0, 0);
        calls.push_back("layered");
        return false;
    }

    // Reads the kept copy in device pixels, stepping rows by the stride; picture must already have
    // been set by a call.
    std::uint32_t At(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture) +
                                                      y * cairo_image_surface_get_stride(picture))[x];
    }

    // The calls are kept in order, so a test can check that a painter hands its pixels over once
    // and by which route.
    std::vector<std::string> calls;
    cairo_surface_t* picture { nullptr };
    cairo_format_t format { CAIRO_FORMAT_INVALID };
    // Device scale of the last image handed over.
    double scale { 0 };
    // Position passed to Present; (0, 0) for layered pushes.
    GTPoint at;

private:
    bool Keep(const char* call, cairo_surface_t* image, int x, int y) {
        calls.push_back(call);
        if (picture) cairo_surface_destroy(picture);
        // Copy it, as a real window does: the painter reuses its buffer.
        format = cairo_image_surface_get_format(image);
        picture = cairo_image_surface_create(format, cairo_image_surface_get_width(image),
                                             cairo_image_surface_get_height(image));
        // The copy keeps the source's device scale, so tests can read the scale the painter gave
        // its image.
        cairo_surface_get_device_scale(image, &scale, &scale);
        cairo_surface_set_device_scale(picture, scale, scale);
        cairo_t* cr = cairo_create(picture);
        // SOURCE copies pixels, alpha included, instead of blending them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Flushed so that At can read the data directly.
        cairo_surface_flush(picture);
        at = GTPoint { x, y };
        return true;
    }
    int m_width, m_height;
    bool m_layered;
    int m_scale;
};

TEST(PainterFormTest, LayeredPainterPushesPerPixelAlphaOrFallsBackToPresenting) {
    auto image = MakeImage(1, 1, [](int, int) { return 0x80400000u; });
    const GTSlice half("s.half", 0, 0, 1, 1, image.get());
    for (bool canLayer : { true, false }) {
        RecordingSurface window(8, 6, canLayer);
        {
            GTPainter painter(window);
            EXPECT_TRUE(painter.IsLayered());
            EXPECT_EQ(painter.Area(), (GTRect { 0, 0, 8, 6 }));
            painter.DrawSlice(&half, 2, 2, 2, 2);
            // Nothing reaches the window while the painter lives.
            EXPECT_TRUE(window.calls.empty());
        }
        // The pixels are pushed layered when the window accepts them; otherwise the refused push
        // is followed by Present with the same pixels.
        ASSERT_EQ(window.calls, (canLayer ? std::vector<std::string> { "layered" }
                                          : std::vector<std::string> { "layered", "present" }));
        EXPECT_EQ(window.format, CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(cairo_image_surface_get_width(window.picture), 8);
        EXPECT_EQ(window.At(0, 0), 0u);  // starts transparent
        // The half-transparent pixel arrives unblended and still premultiplied.
        EXPECT_EQ(window.At(3, 3), 0x80400000u);
    }
}

TEST(PainterFormTest, WindowPainterPresentsItsAreaOnce) {
    RecordingSurface window(100, 80, true);
    {
        // A window painter over (20, 10)-(60, 40) presents only that area: a 40 × 30 image placed
        // at (20, 10).
        GTPainter painter(window, GTRect { 20, 10, 60, 40 });
        // In window coordinates, so the red square lands at (0, 0)-(5, 5) of the presented image.
        painter.FillRect(GTRect { 20, 10, 25, 15 }, GTRgb(255, 0, 0));
    }
    ASSERT_EQ(window.calls, std::vector<std::string> { "present" });
    EXPECT_EQ(window.at, (GTPoint { 20, 10 }));
    EXPECT_EQ(cairo_image_surface_get_width(window.picture), 40);
    EXPECT_EQ(cairo_image_surface_get_height(window.picture), 30);
    // Alpha is masked off because only the colour matters here.
    EXPECT_EQ(window.At(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(window.At(10, 10) & 0xFFFFFF, 0u);
}

// ---------------------------------------------------------------------------------------------
// Text. White text on black; "ink" is every pixel that is not black.

GTFont YaHei(int height = 20, int weight = 400) { return GTFont { "微软雅黑", height, weight, false, false }; }

// Draws `text` into a fresh target and returns it.
std::unique_ptr<Target> Render(const std::string& text, GTRect rect, unsigned format, GTFont font = YaHei(),
                               int width = 120, int height = 48) {
    // Opaque black, so Ink() with its default background finds the white text.
    auto target = std::make_unique<Target>(width, height, OPAQUE_BLACK);
    // Unbuffered, so the text is on the target as soon as DrawText returns.
    GTPainter painter(target->cr, false);
    painter.SetFont(font);
    painter.SetTextColor(GTRgb(255, 255, 255));
    painter.DrawText(text, rect, format);
    return target;
}

TEST(PainterFormTest, OnAHighDensityScreenTheWindowGetsDevicePixels) {
    // Scale 2: each logical pixel is 2 × 2 device pixels, so a shape's half pixels and a line of
    // text show detail a 1× picture cannot hold. The picture's place and clip stay logical.
    for (bool layered : { false, true }) {
        SCOPED_TRACE(layered ? "layered" : "opaque");
        // The window reports device scale 2.
        RecordingSurface window(100, 80, true, 2);
        {
            std::unique_ptr<GTPainter> painter = layered
                                                     ? std::make_unique<GTPainter>(window)
                                                     : std::make_unique<GTPainter>(window, GTRect { 20, 10, 60, 40 });
            // Both forms draw relative to their Area: the whole window for the layered painter,
            // (20, 10)-(60, 40) for the other.
            const GTRect area = painter->Area();
            painter->FillRect(GTRect { area.left + 1, area.top + 1, area.left + 3, area.top + 3 }, GTRgb(255, 0, 0));
            painter->SetFont(YaHei(12));
            painter->SetTextColor(GTRgb(255, 255, 255));
            painter->DrawText("Hi", GTRect { area.left, area.top + 10, area.right, area.bottom }, GT_DT_SINGLELINE);
        }
        ASSERT_EQ(window.calls.size(), 1u);
        EXPECT_EQ(window.scale, 2);
        // At scale 2 the picture is twice the logical size each way: 200 × 160 when layered, 80 ×
        // 60 for the area.
        const int width = layered ? 100 : 40, height = layered ? 80 : 30;
        EXPECT_EQ(cairo_image_surface_get_width(window.picture), 2 * width);
        EXPECT_EQ(cairo_image_surface_get_height(window.picture), 2 * height);
        // The place passed to Present stays in logical pixels.
        EXPECT_EQ(window.at, layered ? GTPoint {} : (GTPoint { 20, 10 }));
        // The logical square (1, 1)-(3, 3) covers device pixels 2 to 5.
        EXPECT_EQ(window.At(1, 1) & 0xFFFFFF, 0u);
        EXPECT_EQ(window.At(2, 2) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(window.At(5, 5) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(window.At(6, 6) & 0xFFFFFF, 0u);
        // Text drawn at device resolution: some ink starts on an odd device pixel, which a 1×
        // picture enlarged twice never has.
        bool oddEdge = false;
        // The text starts 10 logical pixels down, which is device row 20.
        for (int y = 20; y < 2 * height && !oddEdge; ++y) {
            for (int x = 1; x < 2 * width; x += 2) {
                // Each odd device column is compared with the even one before it; a 1× image
                // doubled would always have the two equal.
                if ((window.At(x, y) & 0xFFFFFF) != (window.At(x - 1, y) & 0xFFFFFF)) oddEdge = true;
            }
        }
        EXPECT_TRUE(oddEdge);
    }
}

// Writes a PNG of `size` × `size` whose ring `ring` pixels wide is blue and whose middle is green,
// over transparent rows of the ring's width below it (a skin sheet has alpha).
void WriteRingPng(const std::filesystem::path& path, int size, int ring) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size + ring);
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, size, size);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    // The green square is inset by ring on every side, so a ring-wide blue border remains.
    cairo_rectangle(cr, ring, ring, size - 2 * ring, size - 2 * ring);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(picture);
}

TEST(PainterFormTest, AtScale2TheSkinsDoubledSheetIsDrawnPixelForPixelWithItsNineGridInsetsScaled) {
    // The 1× sheet is an 8 × 8 ring one pixel wide; the doubled sheet has the same picture at
    // twice the resolution, its ring two pixels wide. A nine-grid with insets of 1 stretched over
    // 20 × 20 logical pixels keeps its ring 1 logical pixel wide: 2 device pixels of the doubled
    // sheet's own pixels at scale 2.
    test::TempDir dir;
    dir.Write("sheet.xml",
              "<Imageset Name=\"s\" Imagefile=\"sheet.png\" RelativePath=\"1\">"
              "<Image Name=\"box\" XPos=\"0\" YPos=\"0\" Width=\"8\" Height=\"8\"/></Imageset>");
    WriteRingPng(dir / "sheet.png", 8, 1);
    WriteRingPng(dir / "sheet@2x.png", 16, 2);
    constexpr std::uint32_t BLUE = 0x0000FEu, GREEN = 0x00FE00u;
    for (int scale : { 1, 2 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // The picture scale belongs to GTResourceManager as a whole and is set before loading; it
        // is set back to 1 after the loop so later tests load 1× sheets.
        GTResourceManager::SetPictureScale(scale);
        GTResourceManager skin;
        ASSERT_TRUE(skin.LoadImageSet(test::ClientPath(dir / "sheet.xml")));
        const GTSlice* box = skin.FindSlice("s.box");
        ASSERT_NE(box, nullptr);
        // The slice keeps its logical width of 8 while its image reports the loaded scale.
        EXPECT_EQ(box->image->Scale(), scale);
        EXPECT_EQ(box->width, 8);
        RecordingSurface window(20, 20, true, scale);
        {
            GTPainter painter(window, GTRect { 0, 0, 20, 20 });
            painter.DrawNineGrid(box, GTRect { 0, 0, 20, 20 }, 1, 1, 1, 1);
        }
        ASSERT_EQ(cairo_image_surface_get_width(window.picture), 20 * scale);
        const int last = 20 * scale - 1;
        // At scale 2 the ring covers device pixels 0-1 and 38-39, both on the diagonal and across
        // the middle row, and pixels 2 and 37 are already green; at scale 1 these are 0 and 19,
        // and 1 and 18.
        for (int at : { 0, scale - 1, last - scale + 1, last }) {
            EXPECT_EQ(window.At(at, at) & 0xFFFFFF, BLUE) << at;
            EXPECT_EQ(window.At(at, 10 * scale) & 0xFFFFFF, BLUE) << at;
        }
        for (int at : { scale, last - scale }) EXPECT_EQ(window.At(at, at) & 0xFFFFFF, GREEN) << at;
    }
    GTResourceManager::SetPictureScale(1);
}

// A window paints over what its buffer held from the pass before. A background grid over the
// whole buffer replaces every pixel instead of having them cleared first, and the rows of a band
// of it that repeat one row are written only where something is drawn over them (the others reach
// the target straight from that row). Whatever is drawn after the grid and whatever the buffer
// held, the frame must be the one a first paint into a cleared buffer gives.
TEST(PainterFormTest, PaintingOverTheLastFrameGivesTheFrameOfAClearedBuffer) {
    // 12 × 12, cut 4/4/4/4: translucent corners, a top edge whose rows are each one colour, a
    // middle band whose rows are all alike (its centre one flat colour), a bottom edge of
    // different pixels.
    auto sheet = MakeImage(12, 12, [](int x, int y) -> std::uint32_t {
        // Corners alternate, by (x + y) % 3, between translucent premultiplied pixels and fully
        // transparent ones.
        if ((x < 4 || x >= 8) && (y < 4 || y >= 8)) return (x + y) % 3 ? 0x80402000u | (x * 8u) : 0u;
        if (y < 4) return 0xFF000000u | (0x30u + y * 0x20u) << 8;
        if (y < 8) return x >= 4 && x < 8 ? 0xFF224466u : 0xFF000000u | (x * 20u) << 16 | 0x10u;
        return 0xFF000000u | (x * 19u) << 16 | (y * 17u) << 8 | 0x55u;
    });
    const GTSlice grid("s.window", 0, 0, 12, 12, sheet.get());
    auto icon = MakeImage(6, 5, [](int x, int y) { return (x + y) % 2 ? 0xC0603010u : 0xFF10E020u; });
    const GTSlice translucent("s.icon", 0, 0, 6, 5, icon.get());
    auto plate = MakeImage(5, 5, [](int x, int y) { return 0xFF000000u | (x * 40u) << 16 | (y * 40u); });
    const GTSlice opaque("s.plate", 0, 0, 5, 5, plate.get());

    struct Case {
        const char* what;
        std::function<void(GTPainter&)> draw;
    };
    const std::vector<Case> cases = {
        { "the grid alone", [](GTPainter&) {} },
        { "a translucent picture", [&](GTPainter& p) { p.DrawSlice(&translucent, 10, 12, 12, 10); } },
        { "an opaque picture", [&](GTPainter& p) { p.DrawSlice(&opaque, 30, 20, 5, 5); } },
        { "shapes",
          [](GTPainter& p) {
              p.FillRect(GTRect { 5, 30, 20, 33 }, GTRgb(200, 10, 10));
              p.FrameRect(GTRect { 25, 8, 40, 30 }, GTRgb(0, 0, 255));
              p.DrawLine(2, 6, 60, 41, GTRgb(255, 255, 0));
          } },
        { "text, clipped and not",
          [](GTPainter& p) {
              p.SetFont(YaHei(12));
              p.SetTextColor(GTRgb(255, 255, 255));
              p.DrawText("Frame 帧", GTRect { 8, 14, 40, 22 }, GT_LABEL_FORMAT);
              p.DrawText("Over 帧", GTRect { 30, 36, 32, 38 }, GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_NOCLIP);
          } },
        { "own drawing on the context",
          [](GTPainter& p) {
              cairo_t* cr = p.Context();
              cairo_save(cr);
              cairo_set_source_rgba(cr, 0, 0.5, 0, 0.5);
              cairo_rectangle(cr, 3, 18, 50, 4);
              cairo_fill(cr);
              cairo_restore(cr);
          } },
        { "pictures under an origin and a clip",
          [&](GTPainter& p) {
              p.SetOrigin(7, 9);
              p.SetClipRect(GTRect { 0, 20, 50, 40 });
              p.DrawSlice(&opaque, 0, 0, 40, 30);
              p.DrawSlice(&translucent, 3, 15, 30, 12);
          } },
    };
    struct Form {
        const char* what;
        GTRect area;  // of the 64 × 48 window
        GTRect grid;
        int scale;
    };
    // The forms cover the whole window, a painter area shorter than the window, a grid that leaves
    // a one-pixel edge of the area uncovered, and a window at scale 2.
    const std::vector<Form> forms = {
        { "whole window", { 0, 0, 64, 48 }, { 0, 0, 64, 48 }, 1 },
        { "part of the window", { 0, 10, 64, 40 }, { 0, 0, 64, 48 }, 1 },
        { "grid short of the edges", { 0, 0, 64, 48 }, { 1, 1, 63, 47 }, 1 },
        { "window at scale 2", { 0, 0, 64, 48 }, { 0, 0, 64, 48 }, 2 },
    };
    for (const Form& form : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << form.what << ", " << c.what);
            // The frame, painted into a new buffer or into the buffer of a pass that left magenta.
            auto frame = [&](bool overLastFrame) {
                {
                    // Each frame first runs a buffered painter on an unrelated 3 × 3 target, so
                    // the fresh frame and the repeated frame follow the same earlier painter use.
                    Target other(3, 3);
                    GTPainter takesTheBuffer(other.cr, GTRect { 0, 0, 3, 3 });
                }
                RecordingSurface window(64, 48, true, form.scale);
                // The magenta pass paints a window, not the target, so at scale 1 it can only
                // affect the target's frame through what painters keep from one pass to the next.
                if (overLastFrame) {
                    GTPainter last(window, form.area);
                    last.FillRect(form.area, GTRgb(255, 0, 255));
                }
                Target target(64, 48);
                {
                    // At scale 1 the painter draws into the Target; at scale 2 it draws into the
                    // window, and the presented copy is read back.
                    auto painter = form.scale == 1 ? std::make_unique<GTPainter>(target.cr, form.area)
                                                   : std::make_unique<GTPainter>(window, form.area);
                    painter->DrawNineGrid(&grid, form.grid, 4, 4, 4, 4);
                    c.draw(*painter);
                }
                if (form.scale == 1) return target.Pixels();
                std::vector<std::uint32_t> pixels;
                // Read in device pixels, row by row, in the same order as Target::Pixels.
                for (int y = 0; y < 48 * form.scale; ++y)
                    for (int x = 0; x < 64 * form.scale; ++x) pixels.push_back(window.At(x, y));
                return pixels;
            };
            const std::vector<std::uint32_t> fresh = frame(false);
            const std::vector<std::uint32_t> again = frame(true);
            ASSERT_EQ(fresh.size(), again.size());
            // Every pixel must match the frame painted into a fresh buffer.
            for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(again[i], fresh[i]) << "at pixel " << i;
        }
    }
}

TEST(PainterTextTest, HorizontalAndVerticalPlacement) {
    const GTRect box { 0, 0, 120, 48 };
    // One line, with & drawn as it stands.
    const unsigned line = GT_DT_SINGLELINE | GT_DT_NOPREFIX;
    // Ink boxes of one word under different alignments in the same 120 × 48 box.
    GTRect left = Render("HHHH", box, line | GT_DT_VCENTER)->Ink();
    GTRect centre = Render("HHHH", box, line | GT_DT_VCENTER | GT_DT_CENTER)->Ink();
    GTRect right = Render("HHHH", box, line | GT_DT_RIGHT)->Ink();
    GTRect top = Render("HHHH", box, line)->Ink();
    GTRect bottom = Render("HHHH", box, line | GT_DT_BOTTOM)->Ink();
    ASSERT_FALSE(left.IsEmpty());

    EXPECT_LE(left.left, 3);
    // Centring puts the ink's midpoint within 2 pixels of 60, half of 120.
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 60, 2);
    EXPECT_GE(right.right, 116);
    // Alignment moves the text without changing its width.
    EXPECT_EQ(centre.Width(), left.Width());

    EXPECT_NEAR((left.top + left.bottom) / 2.0, 24, 3);  // vertically centred
    EXPECT_EQ(centre.top, left.top);
    EXPECT_LT(top.bottom, 22);  // top-aligned: within the first line
    EXPECT_GT(bottom.top, 26);
}

TEST(PainterTextTest, SingleLineShowsLineBreaksAsSpaces) {
    const GTRect box { 0, 0, 120, 48 };
    // Under GT_DT_SINGLELINE the line break is drawn as a space.
    GTRect one = Render("AB\nCD", box, GT_DT_SINGLELINE | GT_DT_NOPREFIX)->Ink();
    GTRect spaced = Render("AB CD", box, GT_DT_SINGLELINE | GT_DT_NOPREFIX)->Ink();
    GTRect two = Render("AB\nCD", box, GT_DT_NOPREFIX)->Ink();
    EXPECT_EQ(one, spaced);
    // Without GT_DT_SINGLELINE the text breaks into two lines, taller than twice one line and
    // narrower than the single line.
    EXPECT_GT(two.Height(), one.Height() * 2);
    EXPECT_LT(two.Width(), one.Width());
}

TEST(PainterTextTest, EndEllipsisShortensTheLineToFit) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const GTRect box { 0, 0, 60, 30 };
    // The target is 120 wide but the layout box only 60, so anything past 60 would be overflow,
    // not something the target cut off.
    auto shortened = Render(text, box, GT_LABEL_FORMAT, YaHei(), 120, 30);
    ASSERT_LT(shortened->Ink().right, 60);

    // It starts exactly like a prefix of the text, followed by nothing but a row of dots (the
    // Chinese font centres them on the line).
    const GTRect ink = shortened->Ink();
    std::size_t kept = 0;
    GTRect prefixInk;
    // Tries prefixes from the longest down and keeps the first whose unshortened rendering matches
    // the shortened one pixel for pixel, up to the prefix's ink.
    for (std::size_t n = text.size() - 1; n > 0 && kept == 0; --n) {
        auto prefix = Render(text.substr(0, n), GTRect { 0, 0, 120, 30 }, GT_LABEL_FORMAT & ~GT_DT_END_ELLIPSIS,
                             YaHei(), 120, 30);
        const GTRect candidate = prefix->Ink();
        bool same = true;
        for (int y = 0; y < 30 && same; ++y)
            for (int x = 0; x < candidate.right && same; ++x) same = prefix->At(x, y) == shortened->At(x, y);
        if (same) {
            kept = n;
            prefixInk = candidate;
        }
    }
    // At least two characters must be kept before the ellipsis.
    ASSERT_GE(kept, 2u);
    GTRect tail;
    // The tail is everything drawn to the right of the kept prefix's ink.
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = prefixInk.right; x < 120; ++x)
            if (shortened->At(x, y) != OPAQUE_BLACK) tail = tail.Union(GTRect { x, y, x + 1, y + 1 });
    ASSERT_FALSE(tail.IsEmpty());
    // The dots are at most 4 pixels tall, lie within the prefix's rows and span at least 6 pixels.
    EXPECT_LE(tail.Height(), 4);
    EXPECT_GE(tail.top, prefixInk.top);
    EXPECT_LE(tail.bottom, prefixInk.bottom);
    EXPECT_GE(tail.Width(), 6);

    Target scratch(1, 1);
    GTPainter painter(scratch.cr, false);
    painter.SetFont(YaHei());
    GTRect measured = box;
    // GT_DT_CALCRECT measures into measured instead of drawing; with the ellipsis the width stays
    // within the 60-pixel box.
    painter.DrawText(text, measured, GT_LABEL_FORMAT | GT_DT_CALCRECT);
    EXPECT_GT(measured.Width(), 30);
    EXPECT_LE(measured.Width(), 60);
    measured = box;
    painter.DrawText(text, measured, (GT_LABEL_FORMAT & ~GT_DT_END_ELLIPSIS) | GT_DT_CALCRECT);
    // Without the ellipsis the whole alphabet needs more than 60 pixels.
    EXPECT_GT(measured.Width(), 60);
    EXPECT_EQ(measured.Height(), 20);  // one line of a 20-pixel cell
}

TEST(PainterTextTest, AmpersandIsAPrefixUnlessNoPrefix) {
    const GTRect box { 0, 0, 120, 48 };
    auto prefixed = Render("&Save && go", box, GT_DT_SINGLELINE);
    auto plain = Render("Save & go", box, GT_DT_SINGLELINE | GT_DT_NOPREFIX);
    auto literal = Render("&Save && go", box, GT_DT_SINGLELINE | GT_DT_NOPREFIX);
    // With prefixes on, the leading & is not drawn and && draws a single &, so the pixels equal
    // those of the plain text.
    EXPECT_EQ(prefixed->Pixels(), plain->Pixels());
    // With GT_DT_NOPREFIX every & is drawn, so the output differs.
    EXPECT_NE(literal->Pixels(), plain->Pixels());
}

TEST(PainterTextTest, ColourAndShadow) {
    Target target(120, 40, OPAQUE_BLACK);
    {
        GTPainter painter(target.cr, GTRect { 0, 0, 120, 40 });
        painter.SetFont(YaHei(20, 700));
        // Draws with GTRgb(255, 0, 0), GTRgb(0, 255, 0) and offsets 2 and 1; the checks expect the
        // green copy 2 pixels right and 1 pixel down of the red one.
        painter.DrawShadowText("88%", GTRect { 0, 0, 120, 40 }, GT_LABEL_FORMAT, GTRgb(255, 0, 0), GTRgb(0, 255, 0), 2,
                               1);
    }
    // Each mask looks at one channel, so the red and green ink boxes are found separately even
    // where the two copies overlap.
    const GTRect red = target.Ink(OPAQUE_BLACK, 0x00FF0000);
    const GTRect green = target.Ink(OPAQUE_BLACK, 0x0000FF00);
    ASSERT_FALSE(red.IsEmpty());
    EXPECT_EQ(green.Offset(-2, -1).left, red.left);
    EXPECT_EQ(green.Offset(-2, -1).top, red.top);
    int brightest = 0;
    for (std::uint32_t pixel : target.Pixels()) {
        EXPECT_EQ(Channel(pixel, 0), 0);  // no blue anywhere: red and green only
        brightest = std::max(brightest, Channel(pixel, 16));
    }
    // Some pixel reaches full red, so the red copy shows at full strength somewhere.
    EXPECT_EQ(brightest, 255);
}

// A layout drawn again is drawn from the coverage its glyphs left the time before (see
// GTTextEngine.cpp); that must give Pango's own pixels for any colour over any background. Each
// case draws a text of its own twice: Pango draws the first.
TEST(PainterTextTest, TextDrawnAgainGivesPangosPixels) {
    struct Case {
        const char* text;
        GTFont font;
        GTRect rect;
        unsigned format;
        GTColor color;
        bool translucentBackground;
        int scale;
    };
    const GTFont underlined { "微软雅黑", 16, 400, false, true };
    const GTFont boldItalic { "微软雅黑", 28, 700, true, false };
    const std::vector<Case> cases = {
        { "Talvane, drawn again", YaHei(20, 700), { 3, 2, 150, 22 }, GT_LABEL_FORMAT, GTRgb(165, 192, 209), false, 1 },
        { "欢迎来到Talvane，祝您愉快！", YaHei(), { 0, 0, 230, 40 }, GT_LABEL_FORMAT, GTRgb(120, 194, 246), false, 1 },
        { "Hi,欢迎回来！",
          YaHei(20, 700),
          { 4, 4, 200, 30 },
          GT_DT_SINGLELINE | GT_DT_NOPREFIX,
          GTRgb(94, 153, 198),
          true,
          1 },
        { "Lines that wrap 换行 in a narrow box",
          YaHei(14),
          { 0, 0, 90, 70 },
          GT_DT_WORDBREAK | GT_DT_CENTER | GT_DT_NOPREFIX,
          GTRgb(250, 250, 250),
          false,
          1 },
        { "A line cut short with an ellipsis",
          YaHei(),
          { 0, 0, 100, 30 },
          GT_LABEL_FORMAT,
          GTRgb(73, 73, 73),
          false,
          1 },
        // Slanted, the last "f" of one run and the first ideograph of the next share pixels.
        { "ff漢字f", boldItalic, { 0, 0, 200, 40 }, GT_DT_SINGLELINE | GT_DT_NOPREFIX, GTRgb(255, 255, 255), false, 1 },
        { "Underlined words", underlined, { 0, 0, 150, 30 }, GT_LABEL_FORMAT, GTRgb(255, 255, 0), false, 1 },
        { "Twice as dense 密", YaHei(12), { 2, 2, 120, 20 }, GT_LABEL_FORMAT, GTRgb(239, 219, 157), true, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each draw builds a fresh target with a patterned background, opaque or half-transparent,
        // and draws the case's text unbuffered.
        auto draw = [&] {
            auto target = std::make_unique<Target>(240 * c.scale, 70 * c.scale);
            for (int y = 0; y < target->Height(); ++y) {
                for (int x = 0; x < target->Width(); ++x) {
                    const std::uint32_t r = x * 37 % 256, g = y * 53 % 256, b = (x + y) * 11 % 256;
                    // Translucent backgrounds halve every channel under alpha 0x80, so each
                    // channel stays at or below alpha, as a premultiplied pixel requires.
                    test::PixelRow(target->surface, y)[x] = c.translucentBackground
                                                                ? 0x80000000u | (r / 2) << 16 | (g / 2) << 8 | b / 2
                                                                : 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
            // Cairo has to be told after pixels are written straight into its surface data.
            cairo_surface_mark_dirty(target->surface);
            // The device scale is set first, then a new context is created on the surface for the
            // painter.
            cairo_surface_set_device_scale(target->surface, c.scale, c.scale);
            cairo_destroy(target->cr);
            target->cr = cairo_create(target->surface);
            {
                GTPainter painter(target->cr, false);
                painter.SetFont(c.font);
                painter.SetTextColor(c.color);
                painter.DrawText(c.text, c.rect, c.format);
            }
            return target->Pixels();
        };
        // Each call paints into a fresh target, so the only thing that differs between the two
        // draws is what the first one left behind.
        const std::vector<std::uint32_t> byPango = draw();
        const std::vector<std::uint32_t> again = draw();
        for (std::size_t i = 0; i < byPango.size(); ++i) ASSERT_EQ(again[i], byPango[i]) << "at pixel " << i;
    }
}

TEST(PainterTextTest, FacesMapToInstalledFontsWithTheirOwnProportions) {
    // Chinese renders with a real CJK font: each ideograph advances one em (20 / 1.32 ≈ 15 px).
    const GTSize two = GTPainter::MeasureText(YaHei(), "中文");
    EXPECT_NEAR(two.width, 30, 1);
    // Doubling the text doubles the width within 1 pixel.
    EXPECT_NEAR(GTPainter::MeasureText(YaHei(), "中文中文").width, 2 * two.width, 1);
    EXPECT_EQ(two.height, 20);
    // A negative height and a positive one give different line heights: -11 gives 13, and 12 gives
    // 12.
    EXPECT_EQ(GTPainter::LineHeight(GTFont { "Tahoma", -11 }), 13);
    EXPECT_EQ(GTPainter::LineHeight(GTFont { "宋体", 12 }), 12);
    // Empty text measures zero pixels wide.
    EXPECT_EQ(GTPainter::MeasureText(YaHei(), "").width, 0);
    EXPECT_GT(GTPainter::MeasureText(YaHei(20, 700), "Talvane").width,
              GTPainter::MeasureText(YaHei(20, 400), "Talvane").width);
    EXPECT_NE(GTPainter::ResolveFontFamily("宋体").find("Noto Sans CJK SC"), std::string::npos);
    // An unknown face keeps its own name first, followed by the fallback families.
    EXPECT_EQ(GTPainter::ResolveFontFamily("Unknown Face"), "Unknown Face, Noto Sans CJK SC, sans-serif");

    auto chinese = Render("正在下载", GTRect { 0, 0, 120, 48 }, GT_LABEL_FORMAT);
    // The Chinese label draws more than 50 pixels of ink across.
    EXPECT_GT(chinese->Ink().Width(), 50);
}

}  // namespace
