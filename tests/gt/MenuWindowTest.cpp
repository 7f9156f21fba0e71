/*
 * Drives a GTMenu on a real desktop with synthetic pointer and keyboard input, checking where the
 * desktop puts its window, which command reaches the owner, and how the menu closes. Each test
 * opens an OwnerWindow, builds the same menu with BuildMenu, shows it at a screen point and calls
 * WaitOpen, which waits until the menu has painted and holds the input grab before any input is
 * sent. Results are read back by polling: PumpUntil runs the event loop until a condition holds or
 * a time limit passes. The last test also starts a compositor and checks that the menu's shadow
 * follows the menu.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "gt/GTMenu.h"
#include "platform/Composition.h"
#include "platform/SyntheticDesktop.h"
#include "tests/gt/PopupWindowSupport.h"

using namespace std::chrono_literals;
using gttest::ShadowOnScreen;
namespace synthetic = platform::synthetic;

namespace {

// Title of the menu's host window on the desktop; FindDesktopWindow looks it up to read the rect
// the desktop really gave the window.
constexpr const char* MENU_TITLE = "GTUI SkinMenu";
constexpr std::uint32_t ID_RESTORE = 1333;
constexpr std::uint32_t ID_EXIT = 1336;
constexpr std::uint32_t ID_SUB = 2001;

// The window that receives the menu's commands.
class OwnerWindow : public gttest::PlainWindow {
public:
    // Each command id is appended in arrival order, so comparing the whole vector checks that
    // exactly one command came and that it was the expected one.
    void OnCommand(std::uint16_t id) override { commands.push_back(id); }
    std::vector<int> commands;
};

class RealMenuTest : public gttest::RealDesktopTest {
protected:
    // FromSize(60, 60, 300, 200) puts the owner over (150, 150), where the outside-click test
    // presses.
    void OpenOwner(OwnerWindow& window) { Open(window, GTRect::FromSize(60, 60, 300, 200)); }

    // The menu of the test, with a sub-menu on its second entry.
    GTMenu* BuildMenu(GTMenu& menu, OwnerWindow& owner) {
        // Returns nullptr when the menu window cannot be created, and callers assert on that
        // before showing it. Entries get indices 0 restore, 1 the sub-menu, 2 the separator and 3
        // exit, which the tests pass to Centre and HotIndex.
        if (!menu.Create(&owner)) return nullptr;
        menu.SetBackgroundSkin("menu.bkg", GTMargins { 40, 10, 0, 10 });
        menu.AddItem(ID_RESTORE, "显示主界面");
        auto sub = std::make_unique<GTMenu>();
        sub->SetBackgroundSkin("menu.bkg", GTMargins { 40, 10, 0, 10 });
        sub->AddItem(ID_SUB, "子菜单项");
        // The raw pointer is taken before the move, because moving empties the unique_ptr.
        GTMenu* subMenu = sub.get();
        menu.AddSubMenu("更多", std::move(sub));
        menu.AddSeparator();
        menu.AddItem(ID_EXIT, "退出", "menu.icon");
        return subMenu;
    }

    static GTPoint Centre(const GTMenu& menu, int index) {
        // Item rects are in menu coordinates, so adding the menu's screen origin gives the point
        // for the synthetic pointer: an item (0, 60)-(100, 80) in a menu at (420, 320) gives (470,
        // 390).
        const GTRect& r = menu.Items()[static_cast<std::size_t>(index)]->rect;
        return GTPoint { menu.ScreenRect().left + (r.left + r.right) / 2,
                         menu.ScreenRect().top + (r.top + r.bottom) / 2 };
    }

    // Waits until the menu is on the screen, painted, and holds the input.
    void WaitOpen(GTMenu& menu) {
        ASSERT_TRUE(synthetic::PumpUntil(
            [&] {
                // Reading the host's own pixel shows that the menu has painted and not merely
                // mapped; the sample sits 8 pixels in from the right edge at mid height.
                return synthetic::ReadWindowPixel(*menu.Host(), menu.MenuWidth() - 8, menu.MenuHeight() / 2) ==
                       MENU_GROUND;
            },
            10s));
        // Tests send input only after this point, once the menu holds the grab that outside clicks
        // and keys depend on.
        ASSERT_TRUE(synthetic::PumpUntil([&] { return menu.Host()->HasInputGrab(); }, 5s));
    }
};

}  // namespace

TEST_F(RealMenuTest, TheMenuOpensAsARealWindowAndARealClickDeliversItsCommand) {
    OwnerWindow owner;
    OpenOwner(owner);
    GTMenu menu;
    ASSERT_NE(BuildMenu(menu, owner), nullptr);
    menu.ShowAt(420, 320);
    WaitOpen(menu);
    std::optional<platform::WindowRect> onScreen;
    // The desktop may list the window a little after it maps, so the lookup is retried and the
    // rect it finds is kept in onScreen.
    ASSERT_TRUE(
        synthetic::PumpUntil([&] { return (onScreen = synthetic::FindDesktopWindow(MENU_TITLE)).has_value(); }, 5s));
    EXPECT_EQ(onScreen->left, 420);
    EXPECT_EQ(onScreen->top, 320);
    EXPECT_EQ(onScreen->right, 420 + menu.MenuWidth());
    EXPECT_EQ(onScreen->bottom, 320 + menu.MenuHeight());

    GTPoint exit = Centre(menu, 3);
    synthetic::MoveTo(exit.x, exit.y);
    // The press waits until hovering has made entry 3 hot, so the click lands on the entry the
    // menu is tracking.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return menu.HotIndex() == 3; }, 5s));
    synthetic::Press(1);
    synthetic::Release(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !owner.commands.empty(); }, 5s));
    EXPECT_EQ(owner.commands, std::vector<int> { ID_EXIT });
    // Choosing an entry hides the menu and gives back the grab; the desktop window goes away a
    // little later, hence the polling below.
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_FALSE(menu.Host()->HasInputGrab());
    EXPECT_TRUE(synthetic::PumpUntil([&] { return !synthetic::FindDesktopWindow(MENU_TITLE); }, 5s));
}

TEST_F(RealMenuTest, AtTheScreensCornerTheDesktopFlipsTheMenuWhereTheMenuExpectsIt) {
    OwnerWindow owner;
    OpenOwner(owner);
    GTMenu menu;
    ASSERT_NE(BuildMenu(menu, owner), nullptr);
    const platform::WindowRect work = platform::Window::WorkAreaAt(0, 0);
    // Ten pixels from the work area's bottom-right corner the menu cannot open down and to the
    // right, so it places itself up and to the left. The loop waits until the desktop rect matches
    // the menu's own ScreenRect.
    menu.ShowAt(work.right - 10, work.bottom - 10);
    WaitOpen(menu);
    std::optional<platform::WindowRect> onScreen;
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] {
            onScreen = synthetic::FindDesktopWindow(MENU_TITLE);
            return onScreen && onScreen->left == menu.ScreenRect().left && onScreen->top == menu.ScreenRect().top;
        },
        5s));
    // Flipped on both axes: its bottom-right pixel is the point's.
    EXPECT_EQ(onScreen->right, work.right - 9);
    EXPECT_EQ(onScreen->bottom, work.bottom - 9);
    // After the flip, the window's reported rect equals the rect the menu computed.
    EXPECT_EQ(menu.GetWindowRect(), menu.ScreenRect());
}

TEST_F(RealMenuTest, AClickOutsideClosesTheMenuAndReachesNobody) {
    OwnerWindow owner;
    OpenOwner(owner);
    GTMenu menu;
    ASSERT_NE(BuildMenu(menu, owner), nullptr);
    menu.ShowAt(420, 320);
    WaitOpen(menu);
    // On the owner window: the menu holds the mouse, so the owner sees no press.
    synthetic::MoveTo(150, 150);
    // (150, 150) lies on the owner and well away from the menu at (420, 320).
    synthetic::Press(1);
    synthetic::Release(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !menu.IsWindowVisible(); }, 5s));
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(owner.fill.Count(GTEvent::MouseDown), 0);
    // Pumps a fixed 100 ms with a condition that never holds, which gives a late command time to
    // arrive before the check below.
    synthetic::PumpUntil([] { return false; }, 100ms);
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(RealMenuTest, KeysAndSubMenusWorkThroughTheRealDesktop) {
    OwnerWindow owner;
    OpenOwner(owner);
    GTMenu menu;
    GTMenu* sub = BuildMenu(menu, owner);
    ASSERT_NE(sub, nullptr);
    menu.ShowAt(420, 320);
    WaitOpen(menu);

    // The keyboard belongs to the open menu: Down, Down, Right opens the sub-menu.
    synthetic::MoveTo(5, 5);
    // With the pointer at (5, 5), off the menu, hovering cannot change the hot entry, so only the
    // keys decide which entry opens.
    for (const char* key : { "Down", "Down", "Right" }) ASSERT_TRUE(synthetic::TypeKey(key));
    ASSERT_TRUE(synthetic::PumpUntil([&] { return sub->IsWindowVisible(); }, 5s));
    EXPECT_EQ(sub->GetWindowRect(), sub->ScreenRect());
    // The sub-menu opens at its parent's right side, overlapping the parent's right edge by 4
    // pixels.
    EXPECT_EQ(sub->ScreenRect().left, menu.ScreenRect().right - 4);
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] { return synthetic::ReadWindowPixel(*sub->Host(), sub->MenuWidth() - 8, 12) == MENU_GROUND; }, 5s));
    // Escape closes only the innermost menu and leaves the parent open.
    ASSERT_TRUE(synthetic::TypeKey("Escape"));
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !sub->IsWindowVisible(); }, 5s));
    EXPECT_TRUE(menu.IsWindowVisible());

    // A click on its entry (still the hot one) opens it again; a real click in the sub-menu sends
    // its command.
    GTPoint more = Centre(menu, 1);
    synthetic::MoveTo(more.x, more.y);
    synthetic::Press(1);
    synthetic::Release(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return sub->IsWindowVisible(); }, 5s));
    GTPoint item = Centre(*sub, 0);
    synthetic::MoveTo(more.x + 10, more.y);
    synthetic::MoveTo(item.x, item.y);
    // The sub-menu has to track its own hot entry before the press is sent.
    ASSERT_TRUE(synthetic::PumpUntil([&] { return sub->HotIndex() == 0; }, 5s));
    synthetic::Press(1);
    synthetic::Release(1);
    ASSERT_TRUE(synthetic::PumpUntil([&] { return !owner.commands.empty(); }, 5s));
    EXPECT_EQ(owner.commands, std::vector<int> { ID_SUB });
    // A command chosen in the sub-menu closes the whole chain, parent included.
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_FALSE(menu.IsWindowVisible());
}

TEST_F(RealMenuTest, AMenuCarriesAShadowThatGoesWithIt) {
    // The test starts its own compositor, so it runs only on a display that has none.
    if (platform::IsCompositionEnabled()) GTEST_SKIP() << "a compositor already runs on this display";
    gttest::Compositor compositor;
    if (!compositor.Started()) GTEST_SKIP() << gttest::NO_COMPOSITOR;
    ASSERT_TRUE(synthetic::PumpUntil([] { return platform::IsCompositionEnabled(); }, 10s));
    OwnerWindow owner;
    OpenOwner(owner);
    // The menu is held by a unique_ptr so it can be destroyed during the test; host is saved first
    // so the shadow lookup can still be asked about it afterwards.
    auto menu = std::make_unique<GTMenu>();
    ASSERT_NE(BuildMenu(*menu, owner), nullptr);
    platform::Window* host = menu->Host();
    menu->ShowAt(420, 320);
    WaitOpen(*menu);
    // The shadow's on-screen rect must equal the rect its style gives for the menu's rect.
    EXPECT_TRUE(synthetic::PumpUntil(
        [&] { return ShadowOnScreen(menu->Shadow()) == ShadowRectFor(menu->Shadow().Style(), menu->ScreenRect()); },
        5s));
    // The desktop placed the menu itself at the point, its shadow in a margin around it, and the
    // menu's entries still answer where they are drawn.
    EXPECT_EQ(menu->ScreenRect().left, 420);
    EXPECT_EQ(menu->ScreenRect().top, 320);
    const GTRect shadow = ShadowOnScreen(menu->Shadow());
    std::optional<platform::WindowRect> onScreen;
    // With the shadow, the desktop window keeps its left edge at 420 but extends right and down to
    // the shadow's edges.
    ASSERT_TRUE(synthetic::PumpUntil(
        [&] { return (onScreen = synthetic::FindDesktopWindow(MENU_TITLE)) && onScreen->right == shadow.right; }, 5s));
    EXPECT_EQ(onScreen->left, 420);
    EXPECT_EQ(onScreen->bottom, shadow.bottom);
    const GTPoint exit = Centre(*menu, 3);
    synthetic::MoveTo(exit.x, exit.y);
    EXPECT_TRUE(synthetic::PumpUntil([&] { return menu->HotIndex() == 3; }, 5s));
    // Hiding the menu takes its shadow off the screen.
    menu->Hide();
    EXPECT_TRUE(ShadowOnScreen(menu->Shadow()).IsEmpty());
    // Destroying the menu must also drop the shadow control registered for its host window.
    menu.reset();
    EXPECT_EQ(GTShandowCtrl::Find(host), nullptr);
}
