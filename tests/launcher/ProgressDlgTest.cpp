#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "launcher/CDlgProgress.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
using gttest::Stored;
namespace synthetic = platform::synthetic;

namespace {

// The dialog's pictures in plain colours. The step pictures of stage 2 are lower than the others,
// so their vertical centring shows.
const std::vector<gttest::SkinBlock> SKIN = {
    { skin::PROGRESS_BKG, 240, 240, 230, CDlgProgress::WIDTH, CDlgProgress::HEIGHT },
    { skin::PROGRESS_BAR_BG_LEFT, 90, 90, 90, 20, 31 },
    { skin::PROGRESS_BAR_BG_MID, 90, 90, 90, 8, 31 },
    { skin::PROGRESS_BAR_BG_RIGHT, 90, 90, 90, 20, 31 },
    { skin::PROGRESS_BAR, 200, 150, 0, 16, 17 },
    { skin::PROGRESS_SPLIT, 0, 0, 0, 2, 17 },
    { skin::PROGRESS_STATUS_1, 10, 0, 0, 100, 28 },
    { skin::PROGRESS_STATUS_2, 20, 0, 0, 100, 28 },
    { skin::PROGRESS_STATUS_3, 30, 0, 0, 100, 28 },
    { skin::PROGRESS_STATUS_1_2, 40, 0, 0, 100, 28 },
    { skin::PROGRESS_STATUS_2_1, 50, 0, 0, 100, 24 },
    { skin::PROGRESS_STATUS_2_2, 60, 0, 0, 100, 28 },
    { skin::PROGRESS_STATUS_3_1, 70, 0, 0, 100, 24 },
    { skin::PROGRESS_STATUS_3_2, 80, 0, 0, 100, 28 },
};
constexpr std::uint32_t BAR_COLOUR = Stored(200, 150, 0);
constexpr std::uint32_t TRACK_COLOUR = Stored(90, 90, 90);
constexpr std::uint32_t BACKGROUND_COLOUR = Stored(240, 240, 230);

std::string Remaining(int files) { return "正在下载:剩余" + std::to_string(files) + "个文件"; }

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN)); }
    void TearDown() override { GTResourceManager::Instance().Clear(); }

    test::TempDir m_dir;
};

}  // namespace

TEST_F(ProgressDlgTest, LayoutFollowsTheClientSize) {
    struct Case {
        int width, height;
        GTRect bar, percent, files, divider1, divider2;
    };
    // Bar 31 high, centred ((H - 31) / 2 = a, from a - 5); percentage 50 wide centred on it;
    // files label 250 wide, 20 above the bottom; dividers at the thirds, 3 below a.
    const Case cases[] = {
        { 515,
          110,
          { 0, 34, 515, 65 },
          { 232, 40, 282, 60 },
          { 132, 70, 382, 90 },
          { 171, 42, 173, 59 },
          { 343, 42, 345, 59 } },
        { 600,
          141,
          { 0, 50, 600, 81 },
          { 275, 56, 325, 76 },
          { 175, 101, 425, 121 },
          { 200, 58, 202, 75 },
          { 400, 58, 402, 75 } },
    };
    CDlgProgress dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        test::BuildWithoutDesktop(dialog, c.width, c.height);
        EXPECT_EQ(dialog.Background().Geometry(), GTRect::FromSize(0, 0, c.width, c.height));
        EXPECT_EQ(dialog.Bar().Geometry(), c.bar);
        EXPECT_EQ(dialog.PercentLabel().Geometry(), c.percent);
        EXPECT_EQ(dialog.FilesLabel().Geometry(), c.files);
        EXPECT_EQ(dialog.Divider(0).Geometry(), c.divider1);
        EXPECT_EQ(dialog.Divider(1).Geometry(), c.divider2);
    }
}

TEST_F(ProgressDlgTest, StepPicturesFollowTheHighestStageSeen) {
    struct Step {
        int stage;
        int expectedStage;
        const char* pictures[3];
        int tops[3];
    };
    // The first row is the dialog as created (before any notification). Lower or equal stages
    // keep the pictures; any stage above 2 shows the finished steps.
    const Step steps[] = {
        { 0, 0, { skin::PROGRESS_STATUS_1, skin::PROGRESS_STATUS_2, skin::PROGRESS_STATUS_3 }, { 6, 6, 6 } },
        { 0, 0, { skin::PROGRESS_STATUS_1, skin::PROGRESS_STATUS_2, skin::PROGRESS_STATUS_3 }, { 6, 6, 6 } },
        { 1, 1, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_1, skin::PROGRESS_STATUS_3 }, { 6, 8, 6 } },
        { 2, 2, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_1 }, { 6, 6, 8 } },
        { 1, 2, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_1 }, { 6, 6, 8 } },
        { -4, 2, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_1 }, { 6, 6, 8 } },
        { 3, 3, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_2 }, { 6, 6, 6 } },
        { 2, 3, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_2 }, { 6, 6, 6 } },
        { 7, 7, { skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3_2 }, { 6, 6, 6 } },
    };
    const int lefts[3] = { 20, 170, 400 };
    CDlgProgress dialog;
    test::BuildWithoutDesktop(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
    dialog.SetCounts(10, 4);
    bool first = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "stage " << s.stage);
        if (!first) dialog.Update(s.stage, 1);
        first = false;
        EXPECT_EQ(dialog.Stage(), s.expectedStage);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dialog.StepPicture(i).GetProperty(GTPicture::PICTURE_PROPERTY), s.pictures[i]);
            const int height = s.tops[i] == 6 ? 28 : 24;
            EXPECT_EQ(dialog.StepPicture(i).Geometry(), GTRect::FromSize(lefts[i], s.tops[i], 100, height));
        }
    }
}

TEST_F(ProgressDlgTest, BarPercentageAndFilesRemainingFollowTheCounts) {
    struct Case {
        const char* what;
        int total, fileVersions, stage, done;
        int bar;
        const char* percent;
        int remaining;
    };
    // Every case starts from a first notification of stage 1 with nothing done (bar 100), so a
    // case whose counts give no position within the bar shows that it keeps that value.
    const Case cases[] = {
        { "first notification", 100, 40, 1, 0, 100, "33%", 100 },
        { "second segment", 100, 40, 1, 10, 125, "41%", 90 },
        { "third segment, scaled by the whole run", 100, 40, 2, 70, 230, "76%", 30 },
        { "FileVersion files all done", 100, 40, 2, 40, 200, "66%", 60 },
        { "all done", 100, 40, 2, 100, 260, "86%", 0 },
        { "no FileVersion files", 50, 0, 2, 50, 300, "100%", 0 },
        { "beyond the bar's end keeps the bar", 10, 0, 2, 20, 100, "33%", 0 },
        { "an empty run keeps the bar", 0, 0, 2, 3, 100, "33%", 0 },
        { "an empty run with nothing done", 0, 0, 1, 0, 100, "33%", 0 },
        { "negative done counts as none", 100, 40, 1, -5, 100, "33%", 100 },
        { "negative counts count as none", -3, -7, 2, 4, 100, "33%", 0 },
        { "counts whose products pass 32 bits", 2'000'000'000, 1'000'000'000, 2, 1'500'000'000, 225, "75%",
          500'000'000 },
        { "a stage that hides the dialog still counts", 100, 40, 3, 20, 150, "50%", 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgProgress dialog;
        test::BuildWithoutDesktop(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
        dialog.SetCounts(c.total, c.fileVersions);
        dialog.Update(1, 0);
        dialog.Update(c.stage, c.done);
        EXPECT_EQ(dialog.Bar().Value(), c.bar);
        EXPECT_EQ(dialog.PercentLabel().Text(), c.percent);
        EXPECT_EQ(dialog.FilesLabel().Text(), Remaining(c.remaining));
    }
}

TEST_F(ProgressDlgTest, ALowerStageStillUpdatesCountsTextsAndBar) {
    CDlgProgress dialog;
    test::BuildWithoutDesktop(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
    dialog.SetCounts(100, 40);
    dialog.Update(2, 70);
    dialog.SetCounts(100, 40);
    dialog.Update(1, 10);
    EXPECT_EQ(dialog.Stage(), 2);
    EXPECT_EQ(dialog.Done(), 10);
    EXPECT_EQ(dialog.Bar().Value(), 125);
    EXPECT_EQ(dialog.PercentLabel().Text(), "41%");
    EXPECT_EQ(dialog.FilesLabel().Text(), Remaining(90));
}

TEST_F(ProgressDlgTest, PaintedBarEndsAtItsValueUnderLegibleTexts) {
    CDlgProgress dialog;
    test::BuildWithoutDesktop(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
    dialog.SetCounts(100, 40);
    // Bar 125 of 300: 214 of 515 pixels, drawn 7 in from each end.
    dialog.Update(1, 10);
    auto painted = test::PaintWhole(dialog);
    EXPECT_EQ(painted->WhereColor(BAR_COLOUR), (GTRect { 7, 41, 207, 58 }));
    EXPECT_EQ(painted->At(300, 50), TRACK_COLOUR);
    // Both texts show over what lies beneath them: the percentage over the bar's track, the file
    // count over the background.
    auto inked = [&](const GTRect& r, std::uint32_t ground) {
        int pixels = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels += painted->At(x, y) != ground;
        return pixels;
    };
    EXPECT_GT(inked(dialog.PercentLabel().Geometry(), TRACK_COLOUR), 20);
    EXPECT_GT(inked(dialog.FilesLabel().Geometry(), BACKGROUND_COLOUR), 20);
}

namespace {

class PaintCounting : public CDlgProgress {
public:
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override {
        ++paints;
        CDlgProgress::OnPaint(surface, area);
    }
    int paints { 0 };
};

class RealProgressDlgTest : public test::RealDisplayTest {};

}  // namespace

TEST_F(RealProgressDlgTest, ShowsTheRunOnScreenAndHidesItselfAtStageThree) {
    ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), SKIN));
    GTWindow owner;
    // The dialog is drawn in its owner's window: it shows while the owner does.
    ASSERT_TRUE(
        owner.CreateHostWindow(GTRect::FromSize(50, 50, 600, 300), "launcher", 0, WS_POPUP | WS_VISIBLE, nullptr));
    PaintCounting dialog;
    ASSERT_TRUE(dialog.Create(&owner));
    EXPECT_EQ(dialog.GetClientRect(), GTRect::FromSize(0, 0, CDlgProgress::WIDTH, CDlgProgress::HEIGHT));
    EXPECT_EQ(dialog.GetExStyle() & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_FALSE(dialog.IsWindowVisible());

    dialog.MoveWindow(100, 100, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
    dialog.ShowWindow(SW_SHOW);
    dialog.BringToFront();
    dialog.SetCounts(100, 40);
    dialog.Update(1, 0);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return dialog.paints > 0; }, 10s));
    // Bar 100: the first third is filled, a point in the second is still track.
    auto pixelIs = [&](int x, int y, std::uint32_t colour) {
        return synthetic::PumpUntil([&] { return synthetic::ReadWindowPixel(*dialog.Host(), x, y) == colour; }, 5s);
    };
    EXPECT_TRUE(pixelIs(150, 50, BAR_COLOUR));
    EXPECT_TRUE(pixelIs(210, 50, TRACK_COLOUR));

    dialog.SetCounts(100, 40);
    dialog.Update(2, 30);  // bar 175
    EXPECT_TRUE(pixelIs(210, 50, BAR_COLOUR));
    EXPECT_TRUE(dialog.IsWindowVisible());

    dialog.Update(3, 100);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return !dialog.IsWindowVisible(); }, 5s));
    EXPECT_TRUE(dialog.IsWindow());
}
