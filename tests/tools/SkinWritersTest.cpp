// The default skin's writers: sheet packing and image-set XML, the skin's index, icon files.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/IconWriter.h"
#include "tools/SkinSheetWriter.h"

namespace {

using skin_drawing::SkinSheetWriter;

std::function<void(cairo_t*)> Solid(double r, double g, double b, double a = 1.0) {
    return [=](cairo_t* cr) {
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_paint(cr);
    };
}

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

TEST(SkinSheetWriterTest, PicturesGoOnShelvesAndTheImageSetNamesTheirRectangles) {
    // A sheet 30 pixels wide: "one" and "two" share the first shelf (two pixels apart); the
    // third does not fit beside them and starts the next shelf below the taller of the two.
    //   one(10×4) . . two(12×6)
    //   (2 rows gap)
    //   three(10×3)
    test::TempDir dir;
    SkinSheetWriter sheet("test", 30);
    sheet.Add("a.one", 10, 4, Solid(1, 0, 0));
    sheet.Add("a", "two", 12, 6, Solid(0, 1, 0));
    sheet.Add("b", "q\"&<", 10, 3, Solid(0, 0, 1));
    sheet.Alias("a", "again");
    sheet.AddColour("b", "ink", 0x123456);
    // Insets go with a name: the alias has its own, the picture it shows has none.
    sheet.SetInsets("a.two", 4, 1, 4, 0);
    sheet.SetInsets("a.again", 2, 0, 2, 1);
    ASSERT_TRUE(SkinSheetWriter::WriteSkin(dir / "skin", "plain", { &sheet }));

    // Image elements before Color elements, aliases after the set's own pictures, names escaped.
    EXPECT_EQ(dir.Read("skin/test.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- Written by tools/skingen; change the generator, not this file. -->\n"
              "<Imageset Name=\"a\" Imagefile=\"test.png\" RelativePath=\"1\">\n"
              "  <Image Name=\"one\" XPos=\"0\" YPos=\"0\" Width=\"10\" Height=\"4\"/>\n"
              "  <Image Name=\"two\" XPos=\"12\" YPos=\"0\" Width=\"12\" Height=\"6\" Insets=\"4,1,4,0\"/>\n"
              "  <Image Name=\"again\" XPos=\"0\" YPos=\"8\" Width=\"10\" Height=\"3\" Insets=\"2,0,2,1\"/>\n"
              "</Imageset>\n"
              "<Imageset Name=\"b\" Imagefile=\"test.png\" RelativePath=\"1\">\n"
              "  <Image Name=\"q&quot;&amp;&lt;\" XPos=\"0\" YPos=\"8\" Width=\"10\" Height=\"3\"/>\n"
              "  <Color Name=\"ink\" RGB=\"123456\"/>\n"
              "</Imageset>\n");
    EXPECT_EQ(dir.Read("skin/index.schema"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- Written by tools/skingen; change the generator, not this file. -->\n"
              "<GTSchema Name=\"plain\" RelativePath=\"1\">\n"
              "  <Imageset Filename=\"test.xml\"/>\n"
              "</GTSchema>\n");

    cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "skin/test.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 30);
    EXPECT_EQ(cairo_image_surface_get_height(png), 11);
    EXPECT_EQ(PixelAt(png, 9, 3), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(png, 10, 0), 0u);  // the gap between pictures stays transparent
    EXPECT_EQ(PixelAt(png, 23, 5), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(png, 0, 7), 0u);
    EXPECT_EQ(PixelAt(png, 9, 10), 0xFF0000FFu);
    cairo_surface_destroy(png);

    // Beside it, the same pictures drawn at twice the resolution, each at twice its place.
    cairo_surface_t* doubled = cairo_image_surface_create_from_png((dir / "skin/test@2x.png").c_str());
    ASSERT_EQ(cairo_surface_status(doubled), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(doubled), 60);
    EXPECT_EQ(cairo_image_surface_get_height(doubled), 22);
    EXPECT_EQ(PixelAt(doubled, 19, 7), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(doubled, 20, 0), 0u);
    EXPECT_EQ(PixelAt(doubled, 24, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(doubled, 47, 11), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(doubled, 19, 21), 0xFF0000FFu);
    cairo_surface_destroy(doubled);
}

TEST(IconWriterTest, EntriesAreBottomUpStraightAlphaBitmapsBehindTheirDirectory) {
    // A 1 × 2 picture, red on top of half-transparent blue, and a 1 × 1 one.
    cairo_surface_t* tall = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 2);
    cairo_surface_flush(tall);
    auto* data = cairo_image_surface_get_data(tall);
    const int stride = cairo_image_surface_get_stride(tall);
    reinterpret_cast<std::uint32_t*>(data)[0] = 0xFFFF0000;
    reinterpret_cast<std::uint32_t*>(data + stride)[0] = 0x80000080;
    cairo_surface_mark_dirty(tall);
    cairo_surface_t* dot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);

    const std::string ico = skin_drawing::EncodeIco({ tall, dot });
    cairo_surface_destroy(tall);
    cairo_surface_destroy(dot);
    auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(ico.at(at))); };
    auto u32 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };

    // Directory: reserved 0, type 1 (icon), two entries of 16 bytes.
    EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
    // Each entry: 40-byte header, 4 bytes a pixel, a 1-bit mask of rows padded to 4 bytes.
    const unsigned tallSize = 40 + 2 * 4 + 2 * 4, dotSize = 40 + 4 + 4;
    EXPECT_EQ(byte(6), 1u);  // width
    EXPECT_EQ(byte(7), 2u);  // height
    EXPECT_EQ(u32(6 + 8), tallSize);
    EXPECT_EQ(u32(6 + 12), 38u);
    EXPECT_EQ(u32(22 + 8), dotSize);
    EXPECT_EQ(u32(22 + 12), 38u + tallSize);
    ASSERT_EQ(ico.size(), 38u + tallSize + dotSize);

    // The bitmap header counts the mask's rows too; the bottom row comes first, as B, G, R, A
    // with straight alpha.
    EXPECT_EQ(u32(38 + 8), 4u);
    EXPECT_EQ(ico.substr(38 + 40, 8), std::string("\xFF\0\0\x80\0\0\xFF\xFF", 8));
}

}  // namespace
