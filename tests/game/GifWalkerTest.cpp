/*
 * Tests WalkGif, StandaloneFrameGif and FrameDelayMilliseconds. Files are built byte by byte with
 * RawGif or made by the gif_writer encoder, and the tests check the GifLayout the walker fills:
 * screen size, header length, and for each frame the offsets and lengths of its control extension
 * and image blocks, plus its position, size, delay and disposal. RawGif records the offset where
 * each named block starts as it writes, so tests can cut a file a chosen number of bytes into any
 * block or at any block boundary. On refused files the tests expect no frames in the layout, and
 * in the hostile cases a zero width too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GifWalker.h"
#include "tools/GifWriter.h"

// The GIF block walker on real files (made by the skin tools' encoder, and one written by hand)
// and on hostile ones: cut short in every kind of block, lengths that run past the data, sizes and
// frame counts past the limits.

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes GIF blocks byte by byte and remembers where each begins.
class RawGif {
public:
    // Header with a global colour table of 2^bits entries (none for 0).
    RawGif& Header(int width, int height, int globalBits = 1) {
        Mark("header");
        Put("GIF89a");
        U16(width);
        U16(height);
        // Packed byte: the top bit says a global table follows, and the low three bits hold
        // bits−1, because GIF sizes the table as 2^(field+1). For globalBits 2 this is 0x81. A
        // globalBits of 0 leaves the byte zero, so no table is written.
        bytes.push_back(static_cast<std::uint8_t>(globalBits ? 0x80 | (globalBits - 1) : 0));
        // Background index and aspect ratio, both zero; this completes the fixed 13-byte header.
        bytes.push_back(0);
        bytes.push_back(0);
        if (globalBits) {
            Mark("global colour table");
            // Three bytes per colour: 3 << bits is 3·2^bits, e.g. 12 bytes for the four colours of
            // bits 2.
            bytes.insert(bytes.end(), static_cast<std::size_t>(3 << globalBits), 0x7F);
        }
        return *this;
    }
    RawGif& Control(int delay, int disposal, int size = 4) {
        Mark("graphic control extension");
        bytes.insert(bytes.end(), { 0x21, 0xF9, static_cast<std::uint8_t>(size) });
        // Disposal sits in bits 2–4 of the packed byte, the delay follows low byte first, and the
        // transparent index is 0.
        Bytes fields = { static_cast<std::uint8_t>(disposal << 2), static_cast<std::uint8_t>(delay & 0xFF),
                         static_cast<std::uint8_t>(delay >> 8), 0 };
        // Truncates or zero-pads the fields to the announced size, so a size of 2 keeps only the
        // packed byte and the delay's low byte. At the default size of 4 the whole block is 3 + 4
        // + 1 = 8 bytes, the controlLength the tests expect.
        fields.resize(static_cast<std::size_t>(size), 0);
        bytes.insert(bytes.end(), fields.begin(), fields.end());
        bytes.push_back(0);
        return *this;
    }
    RawGif& Extension(const std::string& kind, std::uint8_t label, const std::vector<std::string>& blocks) {
        Mark(kind);
        bytes.insert(bytes.end(), { 0x21, label });
        for (const std::string& block : blocks) {
            // Each string becomes one sub-block, led by its length byte.
            bytes.push_back(static_cast<std::uint8_t>(block.size()));
            Put(block);
        }
        // The zero-length sub-block ends the extension.
        bytes.push_back(0);
        return *this;
    }
    // An image whose data is one index-0 pixel's code stream (min code size 2).
    RawGif& Image(int left, int top, int width, int height, int localBits = 0) {
        Mark("image descriptor");
        bytes.push_back(0x2C);
        U16(left);
        U16(top);
        U16(width);
        U16(height);
        // Same packed layout as the header's: 0x80 plus bits−1 when a local table follows.
        bytes.push_back(static_cast<std::uint8_t>(localBits ? 0x80 | (localBits - 1) : 0));
        if (localBits) {
            Mark("local colour table");
            bytes.insert(bytes.end(), static_cast<std::size_t>(3 << localBits), 0x3F);
        }
        // Code size and image data get their own marks so cuts can land between them. Without a
        // local table the image block is 10 + 1 + 4 = 15 bytes.
        Mark("code size");
        bytes.push_back(2);
        Mark("image data");
        bytes.insert(bytes.end(), { 2, 0x44, 0x01, 0 });
        return *this;
    }
    RawGif& Trailer() {
        Mark("trailer");
        bytes.push_back(0x3B);
        return *this;
    }
    RawGif& Byte(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }

    // Returns the first mark with that name, so a name used by several blocks, like "image
    // descriptor", resolves to the earliest. An unknown name records a non-fatal failure and
    // returns 0.
    std::size_t Offset(const std::string& kind) const {
        for (const auto& [name, offset] : marks)
            if (name == kind) return offset;
        ADD_FAILURE() << "no block " << kind;
        return 0;
    }

    Bytes bytes;
    // Name and starting offset of each block in write order. Byte() adds none, so bytes written
    // through it belong to no mark.
    std::vector<std::pair<std::string, std::size_t>> marks;

private:
    // Taken before the block's bytes are appended, so the offset is the block's first byte.
    void Mark(const std::string& kind) { marks.emplace_back(kind, bytes.size()); }
    void Put(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // Little-endian, as every 16-bit GIF field is.
    void U16(int value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
};

GifWalkStatus Walk(const Bytes& bytes, GifLayout& layout) { return WalkGif(bytes, layout); }

// Every kind of block: looping and comment extensions, frames with and without a control
// extension, one with a local colour table.
RawGif EveryBlock() {
    // With these blocks the header plus 4-colour table ends at 25, the application extension takes
    // 19 bytes, the comment 30, the control 8, the first image with its 8-colour table 39, the
    // plain text 19 and the second image 15. The first image descriptor starts at 82 and the
    // trailer at 155.
    RawGif gif;
    gif.Header(40, 30, 2)
        .Extension("application extension", 0xFF, { "NETSCAPE2.0", std::string("\x01\x00\x00", 3) })
        .Extension("comment extension", 0xFE, { "made by hand", "in two blocks" })
        .Control(7, 2)
        .Image(0, 0, 40, 30, 3)
        .Extension("plain text extension", 0x01, { std::string(12, '\0'), "hi" })
        .Image(5, 6, 10, 8)
        .Trailer();
    return gif;
}

}  // namespace

TEST(GifWalkerTest, ReadsTheFramesOfRealFiles) {
    // The smallest transparent GIF as it is found on the web: 1 × 1, one frame with a control
    // extension, a global table of two colours.
    const Bytes pixel = { 'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                          0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
    GifLayout layout;
    ASSERT_EQ(Walk(pixel, layout), GifWalkStatus::Ok);
    EXPECT_EQ(layout.width, 1);
    EXPECT_EQ(layout.height, 1);
    // 13 header bytes plus 6 for the two-colour table, so the 8-byte control extension starts at
    // 19 and puts the image at 27.
    EXPECT_EQ(layout.headerLength, 19u);
    ASSERT_EQ(layout.frames.size(), 1u);
    EXPECT_EQ(layout.frames[0].controlOffset, 19u);
    EXPECT_EQ(layout.frames[0].controlLength, 8u);
    EXPECT_EQ(layout.frames[0].imageOffset, 27u);
    EXPECT_EQ(layout.frames[0].imageLength, 15u);
    EXPECT_EQ(layout.frames[0].delay, 0);

    // Four frames, one for each disposal method, with positions, delays and a local table; the
    // last without a control extension.
    gif_writer::Picture picture;
    picture.width = 64;
    picture.height = 48;
    picture.palette = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00 };
    picture.loop = true;
    picture.comment = "frames";
    struct Expect {
        int left, top, width, height, delay, disposal;
    };
    const Expect expected[] = {
        { 0, 0, 64, 48, 0, 0 }, { 3, 4, 20, 10, 5, 1 }, { 10, 20, 30, 25, 300, 2 },
        { 1, 2, 3, 4, 12, 3 },  { 7, 7, 9, 9, -1, 0 },
    };
    for (const Expect& e : expected) {
        gif_writer::Frame frame;
        frame.left = e.left;
        frame.top = e.top;
        frame.width = e.width;
        frame.height = e.height;
        // Every pixel uses index 1; only the frame's blocks are checked, not its pixels.
        frame.indices.assign(static_cast<std::size_t>(e.width * e.height), 1);
        frame.delay = e.delay;
        frame.disposal = e.disposal;
        // Only the third frame, the one at left 10, gets a local palette.
        if (e.left == 10) frame.localPalette = { 0x123456, 0x654321, 0xABCDEF };
        picture.frames.push_back(frame);
    }
    const Bytes file = gif_writer::Encode(picture);
    ASSERT_EQ(Walk(file, layout), GifWalkStatus::Ok);
    EXPECT_EQ(layout.width, 64);
    EXPECT_EQ(layout.height, 48);
    // headerLength stops at the end of the global table: 13 bytes plus 3 for each of the four
    // palette colours. The looping and comment extensions the picture asks for are not counted.
    EXPECT_EQ(layout.headerLength, 13u + 12u);
    ASSERT_EQ(layout.frames.size(), std::size(expected));
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const GifFrameBlocks& f = layout.frames[i];
        const Expect& e = expected[i];
        EXPECT_EQ(f.left, e.left);
        EXPECT_EQ(f.top, e.top);
        EXPECT_EQ(f.width, e.width);
        EXPECT_EQ(f.height, e.height);
        EXPECT_EQ(f.delay, e.delay);
        EXPECT_EQ(f.disposal, e.disposal);
        // A delay of -1 marks the frame written without a control extension, so its control length
        // must be 0.
        EXPECT_EQ(f.controlLength, e.delay >= 0 ? 8u : 0u);
        if (f.controlLength) {
            // controlOffset points at the 0x21 introducer, so the next byte is the 0xF9 label.
            EXPECT_EQ(file[f.controlOffset + 1], 0xF9);
        }
        EXPECT_EQ(file[f.imageOffset], 0x2C);
        // The image data ends on its zero length byte.
        EXPECT_EQ(file[f.imageOffset + f.imageLength - 1], 0);
    }
}

TEST(GifWalkerTest, ExtensionsAreSkippedAndOnlyTheLastControlBeforeAnImageCounts) {
    GifLayout layout;
    RawGif gif = EveryBlock();
    ASSERT_EQ(Walk(gif.bytes, layout), GifWalkStatus::Ok);
    ASSERT_EQ(layout.frames.size(), 2u);
    EXPECT_EQ(layout.frames[0].delay, 7);
    EXPECT_EQ(layout.frames[0].disposal, 2);
    // The control extension belonged to the first image only.
    EXPECT_EQ(layout.frames[1].delay, -1);
    // The plain text extension between the images does not carry the first image's control over to
    // the second.
    EXPECT_EQ(layout.frames[1].controlLength, 0u);
    EXPECT_EQ(layout.frames[1].left, 5);
    EXPECT_EQ(layout.frames[1].top, 6);

    RawGif twice;
    twice.Header(4, 4).Control(3, 1).Control(9, 3).Image(0, 0, 4, 4).Trailer();
    ASSERT_EQ(Walk(twice.bytes, layout), GifWalkStatus::Ok);
    EXPECT_EQ(layout.frames[0].delay, 9);
    EXPECT_EQ(layout.frames[0].disposal, 3);
    // Marks are header, global colour table, first control, second control, so marks[3] is the
    // later control. It is the one the frame points at.
    EXPECT_EQ(layout.frames[0].controlOffset, twice.marks[3].second);

    // A control extension too short for its fields controls nothing.
    RawGif shortControl;
    // Announced size 2, so the block holds only the packed byte and the delay's low byte.
    shortControl.Header(4, 4).Control(9, 3, 2).Image(0, 0, 4, 4).Trailer();
    ASSERT_EQ(Walk(shortControl.bytes, layout), GifWalkStatus::Ok);
    EXPECT_EQ(layout.frames[0].delay, -1);
    EXPECT_EQ(layout.frames[0].controlLength, 0u);
}

TEST(GifWalkerTest, FilesCutShortInAnyBlockGiveNoFrames) {
    const RawGif gif = EveryBlock();
    struct Cut {
        const char* block;
        std::size_t into;  // bytes of the block that remain
    };
    const Cut cuts[] = {
        { "header", 8 },
        { "header", 12 },
        { "global colour table", 1 },
        { "global colour table", 11 },
        { "application extension", 1 },
        { "application extension", 5 },
        { "application extension", 17 },
        { "comment extension", 2 },
        { "comment extension", 16 },
        { "graphic control extension", 3 },
        { "graphic control extension", 7 },
        { "image descriptor", 1 },
        { "image descriptor", 9 },
        { "local colour table", 0 },
        { "local colour table", 23 },
        { "code size", 0 },
        { "image data", 0 },
        { "image data", 2 },
        { "image data", 3 },
        { "plain text extension", 15 },
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(testing::Message() << cut.block << " cut after " << cut.into << " bytes");
        // Offset gives the first mark of a name, so image descriptor, code size and image data
        // cuts all fall in the first image, the one with the local table. For example, image
        // descriptor at 82 plus 9 keeps 91 bytes and drops its packed byte.
        const std::size_t end = gif.Offset(cut.block) + cut.into;
        // The cut must fall strictly inside the file, so each case really removes bytes.
        ASSERT_LT(end, gif.bytes.size());
        // Only the bytes before the cut exist: a copy of exactly that length, so a read past it
        // is a read past the allocation (the sanitizer builds catch it).
        const Bytes cutShort(gif.bytes.begin(), gif.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        GifLayout layout;
        EXPECT_EQ(Walk(cutShort, layout), GifWalkStatus::Truncated);
        EXPECT_TRUE(layout.frames.empty());
    }
}

TEST(GifWalkerTest, EveryPrefixIsCutShortUnlessItEndsBetweenBlocks) {
    // A file that ends where a block would begin reads as if its trailer stood there.
    const RawGif gif = EveryBlock();
    std::vector<std::size_t> boundaries;
    std::size_t imagesBefore = 0;
    std::vector<std::size_t> imagesAt;
    // Boundaries are the offsets where a block after the global table may start. imagesAt holds
    // how many images were complete before each one.
    for (const auto& [kind, offset] : gif.marks) {
        if (kind == "application extension" || kind == "comment extension" || kind == "graphic control extension" ||
            kind == "image descriptor" || kind == "plain text extension" || kind == "trailer") {
            boundaries.push_back(offset);
            imagesAt.push_back(imagesBefore);
        }
        // Counted after recording, so an image descriptor's own boundary counts only the images
        // before it.
        if (kind == "image descriptor") ++imagesBefore;
    }
    // Stops one short of the full size, so the trailer itself is never present. Lengths 3 to 24
    // fall inside the header or table and must read as truncated.
    for (std::size_t length = 0; length < gif.bytes.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
        const Bytes prefix(gif.bytes.begin(), gif.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        GifLayout layout;
        const GifWalkStatus status = Walk(prefix, layout);
        auto boundary = std::find(boundaries.begin(), boundaries.end(), length);
        if (length < 3) {
            EXPECT_EQ(status, GifWalkStatus::NotGif);
        } else if (boundary == boundaries.end()) {
            EXPECT_EQ(status, GifWalkStatus::Truncated);
        } else {
            // For example, length 25, before the application extension, has 0 images and gives
            // NoFrames. Length 140, the second image descriptor, gives Ok with one frame. Length
            // 155, the trailer, gives two.
            const std::size_t images = imagesAt[static_cast<std::size_t>(boundary - boundaries.begin())];
            EXPECT_EQ(status, images ? GifWalkStatus::Ok : GifWalkStatus::NoFrames);
            EXPECT_EQ(layout.frames.size(), images);
        }
    }
}

TEST(GifWalkerTest, HostileLengthsSizesAndCountsFailCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        GifWalkStatus status;
    };
    // Runs a builder on a fresh RawGif and keeps only its bytes.
    auto make = [](auto build) {
        RawGif gif;
        build(gif);
        return gif.bytes;
    };
    std::vector<Case> cases = {
        { "not a GIF", { 'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, GifWalkStatus::NotGif },
        { "empty", {}, GifWalkStatus::NotGif },
        { "no image", make([](RawGif& g) { g.Header(4, 4).Trailer(); }), GifWalkStatus::NoFrames },
        { "only extensions",
          make([](RawGif& g) { g.Header(4, 4).Control(5, 1).Extension("comment", 0xFE, { "x" }).Trailer(); }),
          GifWalkStatus::NoFrames },
        { "header only", make([](RawGif& g) { g.Header(4, 4, 0); }), GifWalkStatus::NoFrames },
        { "sub-block longer than the rest",
          make([](RawGif& g) { g.Header(4, 4).Image(0, 0, 4, 4).Byte(0x21).Byte(0xFE).Byte(200).Byte('x'); }),
          GifWalkStatus::Truncated },
        { "global table larger than the file",
          [] {
              RawGif g;
              g.Header(4, 4, 0).Image(0, 0, 4, 4).Trailer();
              // Byte 10 is the screen descriptor's packed byte, after the 6-byte signature and the
              // two 16-bit sizes. 0x87 announces a table of 2^8 colours, 768 bytes, that the file
              // does not hold.
              g.bytes[10] = 0x87;  // 256 colours announced, none there
              return g.bytes;
          }(),
          GifWalkStatus::Truncated },
        { "local table larger than the file",
          [] {
              RawGif g;
              g.Header(4, 4).Image(0, 0, 4, 4).Trailer();
              // Offset 9 in the descriptor is its packed byte, after the 0x21... introducer byte
              // 0x2C and four 16-bit fields.
              g.bytes[g.Offset("image descriptor") + 9] = 0x87;
              return g.bytes;
          }(),
          GifWalkStatus::Truncated },
        { "unknown block", make([](RawGif& g) { g.Header(4, 4).Image(0, 0, 4, 4).Byte(0x99).Trailer(); }),
          GifWalkStatus::BadBlock },
        { "screen of no width", make([](RawGif& g) { g.Header(0, 4).Image(0, 0, 4, 4).Trailer(); }),
          GifWalkStatus::BadSize },
        { "screen too wide", make([](RawGif& g) { g.Header(GIF_MAX_SIDE + 1, 4).Image(0, 0, 4, 4).Trailer(); }),
          GifWalkStatus::BadSize },
        { "frame too high", make([](RawGif& g) { g.Header(4, 4).Image(0, 0, 4, GIF_MAX_SIDE + 1).Trailer(); }),
          GifWalkStatus::BadSize },
        { "frames of too many pixels", make([](RawGif& g) {
              // Each frame alone is within the side limit; only five of them together must be
              // refused.
              g.Header(GIF_MAX_SIDE, GIF_MAX_SIDE);
              for (int i = 0; i < 5; ++i) g.Image(0, 0, GIF_MAX_SIDE, GIF_MAX_SIDE);
              g.Trailer();
          }),
          GifWalkStatus::BadSize },
        { "as many frames as allowed", make([](RawGif& g) {
              g.Header(4, 4);
              // Exactly GIF_MAX_FRAMES frames pass, while the loop below writes one more with <=.
              for (std::size_t i = 0; i < GIF_MAX_FRAMES; ++i) g.Image(0, 0, 1, 1);
              g.Trailer();
          }),
          GifWalkStatus::Ok },
        { "one frame too many", make([](RawGif& g) {
              g.Header(4, 4);
              for (std::size_t i = 0; i <= GIF_MAX_FRAMES; ++i) g.Image(0, 0, 1, 1);
              g.Trailer();
          }),
          GifWalkStatus::TooManyFrames },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifLayout layout;
        EXPECT_EQ(Walk(c.bytes, layout), c.status);
        // Even NoFrames, whose header was readable, must leave the layout with no frames and a
        // zero width.
        if (c.status != GifWalkStatus::Ok) {
            EXPECT_TRUE(layout.frames.empty());
            EXPECT_EQ(layout.width, 0);
        }
    }
}

TEST(GifWalkerTest, StandaloneFrameIsAOneFrameGifOfTheFramesSize) {
    const RawGif gif = EveryBlock();
    GifLayout layout;
    ASSERT_EQ(Walk(gif.bytes, layout), GifWalkStatus::Ok);
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const GifFrameBlocks& original = layout.frames[i];
        const Bytes single = StandaloneFrameGif(gif.bytes, layout, i);
        // Header with global table, the frame's own control and image blocks, and one trailer
        // byte. For example, frame 0 gives 25 + 8 + 39 + 1 = 73 and frame 1 gives 25 + 0 + 15 + 1
        // = 41.
        EXPECT_EQ(single.size(), layout.headerLength + original.controlLength + original.imageLength + 1);
        EXPECT_EQ(single.back(), 0x3B);
        GifLayout alone;
        ASSERT_EQ(Walk(single, alone), GifWalkStatus::Ok);
        // The screen becomes the frame's size and the frame moves to 0,0, so frame 1 yields a 10 ×
        // 8 file.
        EXPECT_EQ(alone.width, original.width);
        EXPECT_EQ(alone.height, original.height);
        EXPECT_EQ(alone.headerLength, layout.headerLength);
        ASSERT_EQ(alone.frames.size(), 1u);
        EXPECT_EQ(alone.frames[0].left, 0);
        EXPECT_EQ(alone.frames[0].top, 0);
        EXPECT_EQ(alone.frames[0].width, original.width);
        EXPECT_EQ(alone.frames[0].delay, original.delay);
        EXPECT_EQ(alone.frames[0].disposal, original.disposal);
        // The global colour table travels with every frame.
        EXPECT_TRUE(std::equal(gif.bytes.begin() + 13, gif.bytes.begin() + 13 + 12, single.begin() + 13));
    }
    // An index equal to the frame count is out of range and gives an empty result.
    EXPECT_TRUE(StandaloneFrameGif(gif.bytes, layout, layout.frames.size()).empty());
    // A layout that does not belong to the data gives nothing.
    const Bytes shorter(gif.bytes.begin(), gif.bytes.begin() + 40);
    // The first 40 bytes end before any frame block, which starts at 74 or later, so the layout's
    // offsets run past the data.
    EXPECT_TRUE(StandaloneFrameGif(shorter, layout, 1).empty());
}

TEST(GifWalkerTest, DelaysOfFourHundredthsOrLessShowForATenthOfASecond) {
    // Delays are in hundredths of a second, times 10 gives milliseconds, so 6 gives 60 and 100
    // gives 1000. Values from -1 to 4 and also 10 give 100. 65535 gives 655350, so the largest
    // 16-bit delay does not overflow.
    const std::pair<int, int> cases[] = { { -1, 100 }, { 0, 100 },    { 1, 100 },       { 2, 100 },
                                          { 3, 100 },  { 4, 100 },    { 5, 50 },        { 6, 60 },
                                          { 10, 100 }, { 100, 1000 }, { 65535, 655350 } };
    for (const auto& [delay, ms] : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << delay);
        EXPECT_EQ(FrameDelayMilliseconds(delay), ms);
    }
}
