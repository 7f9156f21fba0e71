#include <gtest/gtest.h>

#include <cstdint>

#include "gt/GTShadowPicture.h"

namespace {

std::uint32_t AlphaOf(const GTImage& picture, int x, int y) { return picture.PixelAt(x, y) >> 24; }

}  // namespace

TEST(ShadowPictureTest, DefaultsShadeFivePixelsRightAndBelowFadingOut) {
    // A 40 × 30 window; with size 0 the picture is as large, placed 5 right and 5 down.
    const GTShadowStyle style;
    auto picture = MakeShadowPicture(style, 40, 30, platform::WindowRegion());
    ASSERT_EQ(picture->Width(), 40);
    ASSERT_EQ(picture->Height(), 30);
    EXPECT_EQ(ShadowRectFor(style, GTRect { 100, 200, 140, 230 }), (GTRect { 105, 205, 145, 235 }));

    // Nothing where the window lies (picture x < 35, y < 25).
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 35; ++x) ASSERT_EQ(picture->PixelAt(x, y), 0u) << x << "," << y;
    // The band right of the window and the one below it fade from darkness 150 over 5 pixels:
    // (1 − d / 6) × 150 at distance d from the eroded outline, truncated (the last one is
    // 24.99...).
    const std::uint32_t fade[] = { 125, 100, 75, 50, 24 };
    for (int d = 0; d < 5; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(AlphaOf(*picture, 35 + d, 15), fade[d]);
        EXPECT_EQ(AlphaOf(*picture, 20, 25 + d), fade[d]);
    }
    // Black shade: premultiplied colour channels stay 0.
    EXPECT_EQ(picture->PixelAt(36, 15) & 0x00FFFFFFu, 0u);
    // The far corner is lighter than the bands beside it.
    EXPECT_LT(AlphaOf(*picture, 39, 29), AlphaOf(*picture, 39, 15));
}

TEST(ShadowPictureTest, ALargeShadowIsFullShadeNearTheWindowInItsColour) {
    GTShadowStyle style;
    style.size = 10;
    style.sharpness = 2;
    style.darkness = 100;
    style.color = GTRgb(255, 0, 0);
    style.xOffset = 0;
    style.yOffset = 0;
    auto picture = MakeShadowPicture(style, 40, 30, platform::WindowRegion());
    ASSERT_EQ(picture->Width(), 60);
    ASSERT_EQ(picture->Height(), 50);
    // The window sits in the middle, cut out; right around it the shade is full: alpha 100 and
    // red premultiplied to 100.
    EXPECT_EQ(picture->PixelAt(30, 25), 0u);
    EXPECT_EQ(picture->PixelAt(52, 25), 0x64640000u);
    EXPECT_EQ(picture->PixelAt(30, 5), 0x64640000u);
    // At the picture's edge it has faded.
    EXPECT_LT(AlphaOf(*picture, 59, 25), 100u);
    EXPECT_LT(AlphaOf(*picture, 0, 0), AlphaOf(*picture, 0, 25));
}

TEST(ShadowPictureTest, ARoundedWindowGetsARoundedShadow) {
    const GTShadowStyle style;
    const platform::WindowRect all { 0, 0, 80, 60 };
    // Both shapes as rounded regions build them (the last column and row left out).
    auto square = MakeShadowPicture(style, 80, 60, platform::WindowRegion::RoundRect(all, 0, 0));
    auto rounded = MakeShadowPicture(style, 80, 60, platform::WindowRegion::RoundRect(all, 30, 30));
    // Along the straight edges the two agree; at the bottom-right corner the rounded one is
    // lighter, following the rounding.
    EXPECT_EQ(AlphaOf(*rounded, 77, 30), AlphaOf(*square, 77, 30));
    EXPECT_EQ(AlphaOf(*rounded, 40, 57), AlphaOf(*square, 40, 57));
    EXPECT_LT(AlphaOf(*rounded, 74, 54), AlphaOf(*square, 74, 54));
    // Where the rounded window leaves its corner free, its own shadow shows there.
    EXPECT_GT(AlphaOf(*rounded, 68, 52), 0u);
    EXPECT_EQ(AlphaOf(*square, 68, 52), 0u);
}

TEST(ShadowPictureTest, DegenerateSizesGiveAnEmptyPicture) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::int8_t size;
    };
    const Case cases[] = {
        { "no width", 0, 30, 0 },
        { "negative height", 40, -5, 0 },
        { "shrunk away", 10, 10, -6 },
        { "most negative size", 300, 200, -128 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GTShadowStyle style;
        style.size = c.size;
        auto picture = MakeShadowPicture(style, c.width, c.height, platform::WindowRegion());
        EXPECT_EQ(picture->Width() * picture->Height(), 0);
    }
    // A shape outside the window and extreme offsets stay inside the picture.
    GTShadowStyle style;
    style.xOffset = -128;
    style.yOffset = 127;
    style.sharpness = 40;
    platform::WindowRegion outside;
    outside.Add(platform::WindowRect { -50, -50, 500, 500 });
    auto picture = MakeShadowPicture(style, 30, 20, outside);
    EXPECT_EQ(picture->Width(), 30);
    EXPECT_EQ(picture->Height(), 20);
}
