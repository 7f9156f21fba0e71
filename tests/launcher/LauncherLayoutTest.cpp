#include "launcher/LauncherLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Window.h"

// The launcher's frame at the size it is created with, at a larger size and maximised: where the
// parts and the owned windows go, which zone each point is, and how large and small it may get.

namespace {

std::string Show(const GTRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(LauncherLayoutTest, PartsAndOwnedWindowsFollowTheSize) {
    struct Case {
        const char* name;
        GTRect window;  // on screen
        GTRect hallView, platformView, statusLabel;
        GTRect topBar, hintOverlay, progressDialog;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // name, window on screen,
        //   hall view, platform view, status label (client),
        //   top bar, hint overlay, progress dialog (screen)
        { "created size", GTRect::FromSize(100, 50, 1024, 713),
          { 1, 12, 1023, 683 }, { 1, 72, 1023, 683 }, { 794, 683, 1024, 703 },
          { 101, 51, 1123, 122 }, { 101, 122, 1123, 733 }, { 530, 640, 1045, 750 } },
        // The smallest width: (1023 - 1024) / 2 truncates to 0, the dialog keeps its place.
        { "smallest", GTRect::FromSize(0, 0, 1023, 760),
          { 1, 12, 1022, 730 }, { 1, 72, 1022, 730 }, { 793, 730, 1023, 750 },
          { 1, 1, 1022, 72 }, { 1, 72, 1022, 730 }, { 430, 590, 945, 700 } },
        { "larger", GTRect::FromSize(-20, 30, 1281, 900),
          { 1, 12, 1280, 870 }, { 1, 72, 1280, 870 }, { 1051, 870, 1281, 890 },
          { -19, 31, 1260, 102 }, { -19, 102, 1260, 900 }, { 538, 620, 1053, 730 } },
        { "maximised", LauncherMaximizedRect({ 0, 0, 1920, 1040 }, { 0, 0, 1920, 1040 }),
          { 1, 12, 1920, 1011 }, { 1, 72, 1920, 1011 }, { 1691, 1011, 1921, 1031 },
          { 1, 1, 1920, 72 }, { 1, 72, 1920, 1011 }, { 878, 590, 1393, 700 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LauncherLayout layout = LayOutLauncher(c.window.Width(), c.window.Height());
        const GTRect client { 0, 0, c.window.Width(), c.window.Height() };
        EXPECT_EQ(Show(layout.background), Show(client));
        EXPECT_EQ(Show(layout.region), Show(client));
        EXPECT_EQ(Show(layout.hallView), Show(c.hallView));
        EXPECT_EQ(Show(layout.platformView), Show(c.platformView));
        EXPECT_EQ(Show(layout.statusLabel), Show(c.statusLabel));

        const LauncherOwnedWindows owned = PlaceLauncherOwnedWindows(c.window);
        EXPECT_EQ(Show(owned.topBar), Show(c.topBar));
        EXPECT_EQ(Show(owned.hintOverlay), Show(c.hintOverlay));
        EXPECT_EQ(Show(owned.progressDialog), Show(c.progressDialog));
        // The hint covers exactly the platform page.
        EXPECT_EQ(Show(owned.hintOverlay), Show(layout.platformView.Offset(c.window.left, c.window.top)));
    }
}

TEST(LauncherLayoutTest, ZonesAtTwoSizesAndMaximised) {
    using namespace platform;
    struct Case {
        int width, height;
        int x, y;
        int zone;
    };
    const std::vector<Case> cases = {
        // Created size: the top edge ends at W - 102 = 922, the button strip starts at W - 420 = 604.
        { 1024, 713, 0, 0, HTTOPLEFT },
        { 1024, 713, 5, 5, HTTOPLEFT },
        { 1024, 713, 6, 0, HTTOP },
        { 1024, 713, 921, 7, HTTOP },
        { 1024, 713, 922, 0, HTCLIENT },  // past the top edge, inside the button strip
        { 1024, 713, 1018, 0, HTTOPRIGHT },
        { 1024, 713, 1017, 0, HTCLIENT },
        { 1024, 713, 1016, 6, HTRIGHT },
        { 1024, 713, 1023, 706, HTRIGHT },
        { 1024, 713, 1018, 707, HTBOTTOMRIGHT },
        { 1024, 713, 500, 705, HTBOTTOM },
        { 1024, 713, 500, 704, HTCLIENT },
        { 1024, 713, 0, 707, HTBOTTOMLEFT },
        { 1024, 713, 0, 6, HTLEFT },
        { 1024, 713, 7, 300, HTLEFT },
        { 1024, 713, 8, 300, HTCLIENT },
        { 1024, 713, 300, 8, HTCAPTION },
        { 1024, 713, 300, 81, HTCAPTION },
        { 1024, 713, 300, 82, HTCLIENT },
        { 1024, 713, 603, 20, HTCAPTION },
        { 1024, 713, 604, 20, HTCLIENT },
        { 1024, 713, 604, 33, HTCLIENT },
        { 1024, 713, 604, 34, HTCAPTION },  // below the strip, still caption
        { 1024, 713, 1015, 40, HTCAPTION },
        { 1024, 713, 1016, 40, HTRIGHT },
        // Larger: every zone follows the size.
        { 1400, 900, 1297, 3, HTTOP },
        { 1400, 900, 1298, 3, HTCLIENT },
        { 1400, 900, 979, 20, HTCAPTION },
        { 1400, 900, 980, 20, HTCLIENT },
        { 1400, 900, 1399, 899, HTBOTTOMRIGHT },
        { 1400, 900, 700, 450, HTCLIENT },
        // Maximised on a 1920 × 1040 work area: 1921 × 1041.
        { 1921, 1041, 1500, 20, HTCAPTION },
        { 1921, 1041, 1501, 20, HTCLIENT },
        { 1921, 1041, 1500, 50, HTCAPTION },
        { 1921, 1041, 1920, 1040, HTBOTTOMRIGHT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        EXPECT_EQ(LauncherHitTest(c.x, c.y, c.width, c.height), c.zone);
    }
}

TEST(LauncherLayoutTest, AMaximisedLauncherIsNeitherDraggedNorResizedButRestoresOnADoubleClick) {
    using namespace platform;
    EXPECT_FALSE(LauncherSwallowsNcPress(false, HTCAPTION, false));
    EXPECT_FALSE(LauncherSwallowsNcPress(false, HTBOTTOMRIGHT, false));
    EXPECT_TRUE(LauncherSwallowsNcPress(true, HTCAPTION, false));
    EXPECT_TRUE(LauncherSwallowsNcPress(true, HTLEFT, false));
    EXPECT_FALSE(LauncherSwallowsNcPress(true, HTCAPTION, true));
}

TEST(LauncherLayoutTest, SizeLimits) {
    // Maximised: the cursor's monitor gives the size (one pixel more each way), the primary work
    // area the place; with no monitor under the cursor the primary one gives both.
    EXPECT_EQ(Show(LauncherMaximizedRect({ 0, 0, 1920, 1040 }, { 0, 0, 1920, 1040 })), Show({ 0, 0, 1921, 1041 }));
    EXPECT_EQ(Show(LauncherMaximizedRect({ 1920, 0, 3200, 1024 }, { 0, 28, 1920, 1080 })), Show({ 0, 28, 1281, 1053 }));
    EXPECT_EQ(Show(LauncherMaximizedRect({}, { 64, 0, 1280, 800 })), Show({ 64, 0, 1281, 801 }));

    EXPECT_EQ(LauncherMinTrackSize({ 0, 0 }), (GTSize { 1023, 760 }));
    EXPECT_EQ(LauncherMinTrackSize({ 1024, 713 }), (GTSize { 1024, 760 }));
    EXPECT_EQ(LauncherMinTrackSize({ 800, 900 }), (GTSize { 1023, 900 }));
}

TEST(LauncherLayoutTest, APopupIsNeverWiderThanTheWorkArea) {
    struct Case {
        int requested, workArea, width;
    };
    for (const Case& c : std::vector<Case> {
             { 1014, 800, 800 }, { 1014, 1014, 1014 }, { 1014, 1920, 1014 }, { 700, 640, 640 }, { 469, 0, 469 } }) {
        SCOPED_TRACE(std::to_string(c.requested) + " on " + std::to_string(c.workArea));
        EXPECT_EQ(CapPopupWidth(c.requested, c.workArea), c.width);
    }
}

}  // namespace
