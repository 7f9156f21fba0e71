#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "game/CPictureEx.h"
#include "game/GameMessages.h"
#include "game/GifWalker.h"
#include "game/PictureResources.h"
#include "gt/GTImage.h"
#include "gt/GTMessages.h"
#include "tests/gt/PngWriter.h"
#include "tests/support/WindowTestSupport.h"
#include "tools/GifWriter.h"

using namespace std::chrono_literals;
namespace synthetic = platform::synthetic;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t GREEN = 0xFF00FF00;
constexpr std::uint32_t BLUE = 0xFF0000FF;
constexpr std::uint32_t YELLOW = 0xFFFFFF00;
constexpr std::uint32_t BACKGROUND = 0xFFF0F0F0;  // CPictureEx::BACKGROUND_COLOR
constexpr std::uint32_t FILL = 0xFFFFFFFF;        // CPictureEx::FILL_COLOR

gif_writer::Frame Solid(int left, int top, int width, int height, std::uint8_t index, int delay, int disposal) {
    gif_writer::Frame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.indices.assign(static_cast<std::size_t>(width * height), index);
    frame.delay = delay;
    frame.disposal = disposal;
    return frame;
}

// An 8 × 8 animation, drawn as a diagram (R red, G green, B blue, Y yellow, . transparent):
//   0: RRRRRRRR everywhere, delay 0 (100 ms), disposal 1 (leave it)
//   1: GGGG in (2, 2)-(6, 6), delay 5 (50 ms), disposal 2 (clear to the background)
//   2: BBBB in (4, 4)-(8, 8), delay 10 (100 ms), disposal 3 (put back what was under it)
//   3: YY/Y. in (0, 0)-(2, 2), delay 2 (100 ms), disposal 0, index 4 transparent
//   4: Y at (7, 0), no control extension (100 ms)
Bytes Animation() {
    gif_writer::Picture picture;
    picture.width = 8;
    picture.height = 8;
    picture.palette = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x000000 };
    picture.loop = true;
    picture.frames = { Solid(0, 0, 8, 8, 0, 0, 1), Solid(2, 2, 4, 4, 1, 5, 2), Solid(4, 4, 4, 4, 2, 10, 3),
                       Solid(0, 0, 2, 2, 3, 2, 0), Solid(7, 0, 1, 1, 3, -1, 0) };
    picture.frames[3].indices[3] = 4;
    picture.frames[3].transparentIndex = 4;
    return gif_writer::Encode(picture);
}

bool Load(CPictureEx& picture, const Bytes& bytes) { return picture.Load(bytes.data(), bytes.size()); }

std::uint32_t At(const CPictureEx& picture, int x, int y) { return picture.Canvas()->PixelAt(x, y); }

}  // namespace

TEST(PictureExTest, AnimatedGifFramesKeepTheirPlacesDelaysAndDisposal) {
    CPictureEx picture;
    ASSERT_TRUE(Load(picture, Animation()));
    EXPECT_TRUE(picture.IsAnimatedGif());
    EXPECT_EQ(picture.PictureSize(), (GTSize { 8, 8 }));
    struct Expect {
        int left, top, width, height, delay, disposal;
    };
    const Expect expected[] = {
        { 0, 0, 8, 8, 0, 1 }, { 2, 2, 4, 4, 5, 2 }, { 4, 4, 4, 4, 10, 3 }, { 0, 0, 2, 2, 2, 0 }, { 7, 0, 1, 1, -1, 0 }
    };
    ASSERT_EQ(picture.Frames().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const CPictureEx::Frame& f = picture.Frames()[i];
        EXPECT_EQ(f.left, expected[i].left);
        EXPECT_EQ(f.top, expected[i].top);
        EXPECT_EQ(f.width, expected[i].width);
        EXPECT_EQ(f.height, expected[i].height);
        EXPECT_EQ(f.delay, expected[i].delay);
        EXPECT_EQ(f.disposal, expected[i].disposal);
        // Each frame is its own picture, exactly the frame's pixels.
        ASSERT_NE(f.picture, nullptr);
        EXPECT_EQ(f.picture->Width(), f.width);
    }
    EXPECT_EQ(picture.Frames()[1].picture->PixelAt(0, 0), GREEN);
    EXPECT_EQ(picture.Frames()[3].picture->PixelAt(1, 1), 0u);  // transparent
    // Nothing is drawn before Draw: the memory picture has its fill colour.
    EXPECT_EQ(At(picture, 3, 3), FILL);
    EXPECT_EQ(picture.CurrentFrame(), -1);
}

TEST(PictureExTest, EachTickDisposesOfTheFrameOnShowAndDrawsTheNext) {
    CPictureEx picture;
    ASSERT_TRUE(Load(picture, Animation()));
    struct Pixel {
        int x, y;
        std::uint32_t colour;
    };
    struct Step {
        int frame;
        int delayMs;
        std::vector<Pixel> pixels;
    };
    const Step steps[] = {
        { 0, 100, { { 0, 0, RED }, { 3, 3, RED }, { 7, 7, RED } } },
        { 1, 50, { { 0, 0, RED }, { 2, 2, GREEN }, { 5, 5, GREEN }, { 6, 6, RED } } },
        // Frame 1 cleared to the background; frame 2 over it and over red.
        { 2, 100, { { 2, 2, BACKGROUND }, { 3, 3, BACKGROUND }, { 4, 4, BLUE }, { 7, 7, BLUE }, { 0, 0, RED } } },
        // Frame 2 put back what it covered; frame 3's transparent pixel shows the red beneath.
        { 3,
          100,
          { { 4, 4, BACKGROUND },
            { 5, 5, BACKGROUND },
            { 6, 6, RED },
            { 7, 7, RED },
            { 0, 0, YELLOW },
            { 1, 0, YELLOW },
            { 0, 1, YELLOW },
            { 1, 1, RED } } },
        // Frame 3 stays (disposal 0); a frame without a delay shows for 100 ms.
        { 4, 100, { { 0, 0, YELLOW }, { 7, 0, YELLOW }, { 6, 0, RED } } },
        // A new round starts from a clear picture.
        { 0, 100, { { 0, 0, RED }, { 7, 0, RED }, { 4, 4, RED } } },
        { 1, 50, { { 2, 2, GREEN } } },
    };
    ASSERT_TRUE(picture.Draw());
    EXPECT_TRUE(picture.IsPlaying());
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (i > 0) picture.OnTimer(TIMER_PICTURE_FRAME);
        EXPECT_EQ(picture.CurrentFrame(), steps[i].frame);
        EXPECT_EQ(picture.CurrentDelay(), steps[i].delayMs);
        for (const Pixel& p : steps[i].pixels) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
            EXPECT_EQ(At(picture, p.x, p.y), p.colour);
        }
    }
}

TEST(PictureExTest, StopEndsTheAnimationAtOnceAndDrawStartsItAgain) {
    CPictureEx picture;
    ASSERT_TRUE(Load(picture, Animation()));
    ASSERT_TRUE(picture.Draw());
    picture.OnTimer(TIMER_PICTURE_FRAME);
    ASSERT_EQ(picture.CurrentFrame(), 1);
    picture.Stop();
    EXPECT_FALSE(picture.IsPlaying());
    // A tick that was already due changes nothing; the frame on show stays.
    picture.OnTimer(TIMER_PICTURE_FRAME);
    EXPECT_EQ(picture.CurrentFrame(), 1);
    EXPECT_EQ(At(picture, 2, 2), GREEN);
    // Another timer of the window is not the animation's.
    ASSERT_TRUE(picture.Draw());
    EXPECT_EQ(picture.CurrentFrame(), 0);
    picture.OnTimer(TIMER_PICTURE_FRAME + 1);
    EXPECT_EQ(picture.CurrentFrame(), 0);
    // Draw while playing keeps the animation where it is.
    picture.OnTimer(TIMER_PICTURE_FRAME);
    ASSERT_TRUE(picture.Draw());
    EXPECT_EQ(picture.CurrentFrame(), 1);
}

TEST(PictureExTest, StillPicturesAreDrawnOnceWithoutAnimation) {
    test::TempDir dir;
    // A PNG through the same loader, and a GIF of one frame (whole, at its place on the screen).
    ASSERT_TRUE(test::WriteSolidRgbaPng(dir / "still.png", 5, 4, 0x12, 0x34, 0x56, 0xFF));
    std::ifstream file(dir / "still.png", std::ios::binary);
    const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    gif_writer::Picture one;
    one.width = 6;
    one.height = 5;
    one.palette = { 0x0000FF, 0x00FF00 };
    one.frames = { Solid(2, 1, 3, 3, 1, 20, 2) };
    const Bytes gif = gif_writer::Encode(one);

    struct Case {
        const char* name;
        const Bytes& bytes;
        GTSize size;
        int x, y;
        std::uint32_t colour;
    };
    const Case cases[] = {
        { "PNG", png, { 5, 4 }, 4, 3, 0xFF123456 },
        { "one-frame GIF", gif, { 6, 5 }, 3, 2, GREEN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureEx picture;
        ASSERT_TRUE(Load(picture, c.bytes));
        EXPECT_FALSE(picture.IsAnimatedGif());
        EXPECT_EQ(picture.PictureSize(), c.size);
        ASSERT_TRUE(picture.Draw());
        EXPECT_FALSE(picture.IsPlaying());
        EXPECT_EQ(picture.CurrentFrame(), -1);
        EXPECT_EQ(At(picture, c.x, c.y), c.colour);
        picture.OnTimer(TIMER_PICTURE_FRAME);
        EXPECT_EQ(At(picture, c.x, c.y), c.colour);
    }
}

TEST(PictureExTest, UnreadablePicturesLoadNothingAndDrawNothing) {
    const Bytes good = Animation();
    GifLayout layout;
    ASSERT_EQ(WalkGif(good, layout), GifWalkStatus::Ok);
    gif_writer::Picture empty;
    empty.width = 4;
    empty.height = 4;
    empty.palette = { 0xFF0000, 0x00FF00 };
    empty.frames = { Solid(0, 0, 0, 0, 0, 5, 0), Solid(0, 0, 0, 3, 0, 5, 0) };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "cut inside the last frame", Bytes(good.begin(), good.begin() + layout.frames.back().imageOffset + 5) },
        { "cut inside the header", Bytes(good.begin(), good.begin() + 9) },
        { "not a picture", Bytes(200, 0x5A) },
        { "nothing", Bytes {} },
        { "only frames without pixels", gif_writer::Encode(empty) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPictureEx picture;
        // A picture loaded before goes, whatever the new data is.
        ASSERT_TRUE(Load(picture, good));
        EXPECT_FALSE(Load(picture, c.bytes));
        EXPECT_FALSE(picture.IsLoaded());
        EXPECT_TRUE(picture.Frames().empty());
        EXPECT_EQ(picture.Canvas(), nullptr);
        EXPECT_FALSE(picture.Draw());
        EXPECT_FALSE(picture.IsPlaying());
    }
    CPictureEx picture;
    EXPECT_FALSE(picture.Load(IDR_GIF_LOADING + 1));
    EXPECT_FALSE(picture.Draw());
}

TEST(PictureExTest, AFrameTheLoaderCannotReadIsLeftOut) {
    gif_writer::Picture picture;
    picture.width = 4;
    picture.height = 4;
    picture.palette = { 0xFF0000, 0x00FF00 };
    picture.frames = { Solid(0, 0, 4, 4, 0, 5, 0), Solid(0, 0, 0, 4, 1, 6, 0), Solid(1, 1, 2, 2, 1, 7, 0) };
    CPictureEx shown;
    ASSERT_TRUE(Load(shown, gif_writer::Encode(picture)));
    ASSERT_EQ(shown.Frames().size(), 2u);
    EXPECT_EQ(shown.Frames()[0].delay, 5);
    EXPECT_EQ(shown.Frames()[1].delay, 7);
}

TEST(PictureExTest, SkinCarriesTheLoadingAnimation) {
    const std::string path = PictureResourcePath(IDR_GIF_LOADING);
    EXPECT_EQ(path.substr(path.size() - std::string("skin/default/loading.gif").size()), "skin/default/loading.gif");
    EXPECT_TRUE(PictureResourcePath(0).empty());

    // The file the build draws into the program's skin.
    std::ifstream file(TLV_DEFAULT_SKIN_DIR "/loading.gif", std::ios::binary);
    ASSERT_TRUE(file) << TLV_DEFAULT_SKIN_DIR "/loading.gif";
    const Bytes gif((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CPictureEx picture;
    ASSERT_TRUE(Load(picture, gif));
    EXPECT_TRUE(picture.IsAnimatedGif());
    EXPECT_GE(picture.Frames().size(), 8u);
    ASSERT_TRUE(picture.Draw());
    // Frames differ from one another: the spinner turns.
    std::set<std::vector<std::uint32_t>> looks;
    for (std::size_t i = 0; i < picture.Frames().size(); ++i) {
        const GTImage* canvas = picture.Canvas();
        looks.emplace(canvas->Pixels(), canvas->Pixels() + canvas->Width() * canvas->Height());
        picture.OnTimer(TIMER_PICTURE_FRAME);
    }
    EXPECT_EQ(looks.size(), picture.Frames().size());
}

namespace {

// Records on which thread the animation's ticks arrive.
class ThreadRecordingPicture : public CPictureEx {
public:
    void OnTimer(std::uint32_t id) override {
        threads.insert(std::this_thread::get_id());
        frames.insert(CurrentFrame());
        CPictureEx::OnTimer(id);
    }
    std::set<std::thread::id> threads;
    std::set<int> frames;
};

class RealPictureTest : public test::RealDisplayTest {};

}  // namespace

TEST_F(RealPictureTest, AnimationAdvancesOnTheUserInterfaceThreadAndStopEndsIt) {
    GTWindow parent;
    ASSERT_TRUE(parent.CreateHostWindow(GTRect::FromSize(200, 200, 160, 120), WS_POPUP | WS_VISIBLE, nullptr));
    ThreadRecordingPicture picture;
    // As the browser view makes it: a visible child with an empty rectangle, sized by the picture.
    ASSERT_TRUE(picture.CreateHostWindow(GTRect::FromSize(20, 30, 0, 0), WS_CHILD | WS_VISIBLE, &parent));
    ASSERT_TRUE(Load(picture, Animation()));
    EXPECT_EQ(picture.GetWindowRect(), GTRect::FromSize(20, 30, 8, 8));
    ASSERT_TRUE(picture.Draw());

    // A whole round and the start of the next: every frame came up, then frame 0 again.
    bool sawLast = false;
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] {
            sawLast |= picture.CurrentFrame() == 4;
            return sawLast && picture.CurrentFrame() == 1;
        },
        10s));
    EXPECT_EQ(picture.frames, (std::set<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(picture.threads, std::set<std::thread::id> { std::this_thread::get_id() });

    // The window shows the memory picture.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return picture.CurrentFrame() == 2; }, 5s));
    picture.Stop();
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] { return synthetic::ReadWindowPixel(*picture.Host(), 5, 5) == std::optional<std::uint32_t>(BLUE); }, 5s));
    EXPECT_EQ(synthetic::ReadWindowPixel(*picture.Host(), 0, 0), std::optional<std::uint32_t>(RED));

    // Stopped: longer than any frame's delay passes without a tick.
    const std::size_t ticks = picture.frames.size();
    EXPECT_FALSE(synthetic::PumpUntil([&] { return picture.CurrentFrame() != 2; }, 400ms));
    EXPECT_EQ(picture.frames.size(), ticks);
    EXPECT_FALSE(picture.IsPlaying());

    // The window going stops a running animation too.
    ASSERT_TRUE(picture.Draw());
    picture.DestroyWindow();
    EXPECT_FALSE(picture.IsPlaying());
}
