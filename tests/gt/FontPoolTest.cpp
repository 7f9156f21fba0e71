/*
 * Checks the shared font pool: a 32-bit key sets bold, italic and underline bits plus a signed
 * pixel offset in bits 8 to 15 on the base font, and the same meaningful key always returns the
 * same cached font.
 */
#include <gtest/gtest.h>

#include "gt/GTFontPool.h"

TEST(FontPoolTest, KeysMakeFontsFromTheBaseFont) {
    GTFontPool& pool = GTFontPool::Instance();
    const GTFont& base = pool.Lookup(0);
    EXPECT_EQ(base.face, "宋体");
    EXPECT_EQ(base.height, -12);
    struct Case {
        std::uint32_t key;
        int weight;
        bool italic;
        bool underline;
        int height;
    };
    // Bits 8 to 15 are a signed offset taken from the base height of -12: 0x02 gives -14, 0xFE
    // (-2) gives -10, and 0x80 (-128) gives -12 + 128 = 116.
    const Case cases[] = {
        { 0x0, 400, false, false, -12 },
        { GTFontPool::ITALIC, 400, true, false, -12 },
        { GTFontPool::UNDERLINE, 400, false, true, -12 },
        { GTFontPool::BOLD, 700, false, false, -12 },
        { GTFontPool::BOLD | GTFontPool::ITALIC | GTFontPool::UNDERLINE, 700, true, true, -12 },
        { 0x0200, 400, false, false, -14 },                     // +2: two pixels larger
        { 0xFE00 | GTFontPool::BOLD, 700, false, false, -10 },  // −2: two pixels smaller
        { 0x8000, 400, false, false, 116 },                     // −128 makes a positive (cell) height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const GTFont& font = pool.Lookup(c.key);
        EXPECT_EQ(font.face, "宋体");
        EXPECT_EQ(font.weight, c.weight);
        EXPECT_EQ(font.italic, c.italic);
        EXPECT_EQ(font.underline, c.underline);
        EXPECT_EQ(font.height, c.height);
    }
    // StyleKey takes bold, italic, underline and the offset, so -2 is stored as 0xFE00 beside the
    // two flag bits.
    EXPECT_EQ(GTFontPool::StyleKey(true, false, true, -2), 0xFE00u | GTFontPool::BOLD | GTFontPool::UNDERLINE);
}

TEST(FontPoolTest, AFontIsMadeOnceAndBitsWithoutMeaningAreIgnored) {
    GTFontPool& pool = GTFontPool::Instance();
    const GTFont* first = &pool.Lookup(GTFontPool::BOLD | 0x0300);
    const std::size_t count = pool.Count();
    EXPECT_EQ(&pool.Lookup(GTFontPool::BOLD | 0x0300), first);
    // The bits above 15 and the 0xF8 bits of the low byte carry no meaning, so this key finds the
    // cached font and adds none.
    EXPECT_EQ(&pool.Lookup(GTFontPool::BOLD | 0x0300 | 0xFFFF0000u | 0xF8u), first);
    EXPECT_EQ(pool.Count(), count);
}
