#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gt/GTComboBoxEx.h"
#include "gt/GTMenu.h"
#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTPopMenu.h"
#include "gt/GTResourceManager.h"
#include "platform/MessageQueue.h"
#include "tests/gt/WidgetTestSupport.h"
#include "tests/support/TempDir.h"

using gttest::ImageWindowSurface;
using gttest::Painted;
using gttest::Stored;
using platform::MouseButton;

namespace {

constexpr std::uint32_t MENU_GROUND = Stored(30, 31, 34);
constexpr std::uint32_t MENU_ICON = Stored(200, 160, 60);

// The launcher's tray menu commands.
constexpr std::uint32_t ID_RESTORE = 1333;
constexpr std::uint32_t ID_SWITCH = 1334;
constexpr std::uint32_t ID_EXIT = 1336;
constexpr std::uint32_t ID_FEEDBACK = 1338;
constexpr std::uint32_t ID_SUB_ONE = 2001;
constexpr std::uint32_t ID_SUB_TWO = 2002;

// A screen of 1280 × 1000 whose work area leaves a 40-pixel panel at the bottom.
const GTRect WORK_AREA { 0, 0, 1280, 960 };

// A menu on a fixed screen (no display needed).
class ScreenMenu : public GTMenu {
public:
    GTRect workArea { WORK_AREA };

protected:
    GTRect WorkAreaFor(int, int) const override { return workArea; }
};

// The window that receives the commands.
class Owner : public gttest::TestWindow {
public:
    void OnCommand(std::uint16_t id) override { commands.push_back(id); }
    std::vector<int> commands;
};

// Mouse and key messages as the desktop delivers them to a menu: positions on the screen
// (the client position follows from the menu's place).
platform::MouseInput At(const GTMenu& menu, int screenX, int screenY, MouseButton button = MouseButton::Left) {
    platform::MouseInput input;
    input.button = button;
    input.screenX = screenX;
    input.screenY = screenY;
    input.x = screenX - menu.ScreenRect().left;
    input.y = screenY - menu.ScreenRect().top;
    return input;
}

// The centre of entry `index` of a shown menu, on the screen.
GTPoint Centre(const GTMenu& menu, int index) {
    const GTRect& r = menu.Items()[static_cast<std::size_t>(index)]->rect;
    return GTPoint { menu.ScreenRect().left + (r.left + r.right) / 2, menu.ScreenRect().top + (r.top + r.bottom) / 2 };
}

void Hover(GTMenu& menu, int index) {
    GTPoint p = Centre(menu, index);
    menu.OnMouseMove(At(menu, p.x, p.y));
}

void Press(GTMenu& menu, GTPoint p, MouseButton button = MouseButton::Left) {
    menu.OnMouseDown(At(menu, p.x, p.y, button));
}

void Key(GTMenu& menu, std::uint32_t code) {
    platform::KeyInput input;
    input.keyCode = code;
    menu.OnKeyDown(input);
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MessageQueue::Instance().BindToCurrentThread();
        ASSERT_TRUE(gttest::LoadSolidSkin(m_dir.Path(), {
                                                            { "menu.bkg", 30, 31, 34, 60, 40 },
                                                            { "menu.icon", 200, 160, 60, 16, 16 },
                                                        }));
    }
    void TearDown() override { GTResourceManager::Instance().Clear(); }

    // The tray menu before the first login: 1334 and 1338 disabled.
    void BuildTrayMenu(GTMenu& menu) {
        menu.SetBackgroundSkin("menu.bkg", GTMargins { 40, 10, 0, 10 });
        menu.AddItem(ID_RESTORE, "显示主界面");
        menu.AddSeparator();
        menu.AddItem(ID_SWITCH, "切换账号", "menu.icon");
        menu.AddItem(ID_FEEDBACK, "反馈");
        menu.AddSeparator();
        menu.AddItem(ID_EXIT, "退出");
        menu.SetItemEnabled(ID_SWITCH, false);
        menu.SetItemEnabled(ID_FEEDBACK, false);
        menu.SetOwner(&owner);
    }

    // A menu whose second entry opens a sub-menu of two commands.
    GTMenu& BuildWithSubMenu(ScreenMenu& menu) {
        menu.AddItem(ID_RESTORE, "显示主界面");
        auto sub = std::make_unique<GTMenu>();
        sub->AddItem(ID_SUB_ONE, "一");
        sub->AddItem(ID_SUB_TWO, "二");
        GTMenu& subMenu = *sub;
        menu.AddSubMenu("更多", std::move(sub));
        menu.AddItem(ID_EXIT, "退出");
        menu.SetOwner(&owner);
        return subMenu;
    }

    std::vector<int> Delivered() {
        platform::MessageQueue::Instance().Pump();
        return owner.commands;
    }

    test::TempDir m_dir;
    Owner owner;
};

}  // namespace

// ---- layout ----

TEST_F(MenuTest, EntriesStackFromTwoPixelsDownWithSeparatorsFourHigh) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    const int w = menu.MenuWidth();
    const std::vector<GTRect> expected { { 0, 2, w, 24 },  { 0, 24, w, 28 }, { 0, 28, w, 50 },
                                         { 0, 50, w, 72 }, { 0, 72, w, 76 }, { 0, 76, w, 98 } };
    ASSERT_EQ(menu.Items().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu.Items()[i]->rect, expected[i]);
        EXPECT_EQ(menu.Items()[i]->index, static_cast<int>(i));
    }
    EXPECT_EQ(menu.MenuHeight(), 100);
}

TEST_F(MenuTest, WidthIsTheWidestTextPlusRoomAtLeast120OrTheMinimumWidth) {
    const GTFont itemFont = GTMenuItem().font;
    const std::string longText = "切换账号并重新登录游戏大厅";
    const int longWidth = GTPainter::MeasureText(itemFont, longText).width + 64;
    ASSERT_GT(longWidth, 200);
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        int minWidth;
        int width;
    };
    const Case cases[] = {
        { "empty menu", {}, 0, 120 },
        { "short text keeps 120", { "A" }, 0, 120 },
        { "long text widens", { "A", longText }, 0, longWidth },
        { "larger minimum wins", { longText }, longWidth + 50, longWidth + 50 },
        { "smaller minimum does nothing", { longText }, 150, longWidth },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GTMenu menu;
        for (const std::string& text : c.texts) menu.AddItem(1, text);
        menu.SetMinWidth(c.minWidth);
        EXPECT_EQ(menu.MenuWidth(), c.width);
        for (const auto& item : menu.Items()) EXPECT_EQ(item->rect.Width(), c.width);
    }
    GTMenu empty;
    EXPECT_EQ(empty.MenuWidth(), 120);
    EXPECT_EQ(empty.MenuHeight(), 4);
}

// ---- painting ----

TEST_F(MenuTest, PaintsTheGroundSeparatorsIconHighlightAndDisabledText) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    menu.SetItemEnabled(ID_SWITCH, true);
    menu.ShowAt(100, 100);
    Hover(menu, 0);
    ASSERT_EQ(menu.HotIndex(), 0);
    const int w = menu.MenuWidth();
    ImageWindowSurface surface(w, menu.MenuHeight());
    menu.OnPaint(surface, platform::WindowRect { 0, 0, w, menu.MenuHeight() });

    // The skin's ground under the entries, the separator's two lines from x = 44 to w − 4.
    EXPECT_EQ(surface.At(w - 10, 60), MENU_GROUND);
    EXPECT_EQ(surface.At(44, 25), Painted(GTRgb(22, 23, 25)));
    EXPECT_EQ(surface.At(w - 5, 26), Painted(GTRgb(56, 56, 56)));
    EXPECT_EQ(surface.At(43, 25), MENU_GROUND);
    EXPECT_EQ(surface.At(w - 4, 25), MENU_GROUND);
    // The hot entry's gradient runs from its top colour to its bottom colour over (2, 3)–(w − 2, 24).
    EXPECT_EQ(surface.At(w - 10, 3), Painted(GTRgb(52, 52, 53)));
    EXPECT_EQ(surface.At(w - 10, 23), Painted(GTRgb(23, 23, 23)));
    EXPECT_EQ(surface.At(1, 12), MENU_GROUND);
    // The icon at its own size, 5 pixels in, centred in the entry's 22 rows.
    EXPECT_EQ(surface.Where([](std::uint32_t p) { return p == MENU_ICON; }), GTRect::FromSize(5, 28 + 3, 16, 16));
    // The disabled entry (反馈) in the disabled colour, none of it in the normal one.
    const GTRect feedback = menu.Items()[3]->rect;
    auto countIn = [&](const GTRect& r, std::uint32_t colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += surface.At(x, y) == colour;
        return n;
    };
    EXPECT_GT(countIn(feedback, Painted(GTRgb(58, 58, 58))), 0);
    EXPECT_EQ(countIn(feedback, Painted(GTRgb(150, 150, 150))), 0);
    EXPECT_GT(countIn(menu.Items()[5]->rect, Painted(GTRgb(150, 150, 150))), 0);
}

// A menu skinned by name takes its ground's cut and the colours its image set names from the
// skin; a colour the skin does not name stays as it was, and a ground without insets is drawn
// at its own size over the menu's background colour.
TEST_F(MenuTest, SkinnedByNameTheMenuTakesItsCutAndColoursFromTheSkin) {
    ASSERT_TRUE(GTResourceManager::Instance().LoadImageSetText(
        "<Imageset Name=\"skinned\" Imagefile=\"sheet.png\" RelativePath=\"1\">"
        "<Image Name=\"bkg\" XPos=\"0\" YPos=\"0\" Width=\"60\" Height=\"40\" Insets=\"40,10,0,10\"/>"
        "<Color Name=\"text\" RGB=\"102030\"/><Color Name=\"arrowhot\" RGB=\"A0B0C0\"/></Imageset>",
        (m_dir.Path() / "skinned.xml").string()));
    const GTMenuColors defaults;
    // The menu's pixels at the points, shown with three entries.
    auto paintedAt = [](GTMenu& menu, const std::vector<GTPoint>& points) {
        menu.AddItem(ID_RESTORE, "显示主界面");
        menu.AddItem(ID_FEEDBACK, "反馈");
        menu.AddItem(ID_EXIT, "退出");
        menu.ShowAt(100, 100);
        ImageWindowSurface surface(menu.MenuWidth(), menu.MenuHeight());
        menu.OnPaint(surface, platform::WindowRect { 0, 0, menu.MenuWidth(), menu.MenuHeight() });
        std::vector<std::uint32_t> pixels;
        for (const GTPoint& p : points) pixels.push_back(surface.At(p.x, p.y));
        return pixels;
    };

    ScreenMenu skinned;
    skinned.SetBackgroundSkin("skinned.bkg");
    EXPECT_EQ(skinned.Colors().text, GTRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(skinned.Colors().arrowHot, GTRgb(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(skinned.Colors().hotText, defaults.hotText);
    EXPECT_EQ(skinned.Colors().highlightTop, defaults.highlightTop);
    // The ground stretched over the whole menu.
    EXPECT_EQ(paintedAt(skinned, { { 100, 60 } }), std::vector<std::uint32_t> { MENU_GROUND });

    ScreenMenu plain;
    plain.SetBackgroundSkin("menu.bkg");  // the fixture's ground: no insets, no colours
    EXPECT_EQ(plain.Colors().text, defaults.text);
    EXPECT_EQ(paintedAt(plain, { { 30, 20 }, { 100, 60 } }),
              (std::vector<std::uint32_t> { MENU_GROUND, Painted(defaults.background) }));
}

TEST_F(MenuTest, SubMenuEntryShowsAnArrowWhiteWhenHighlighted) {
    ScreenMenu menu;
    BuildWithSubMenu(menu);
    menu.ShowAt(100, 100);
    const GTRect entry = menu.Items()[1]->rect;
    auto arrowAt = [&](GTColor colour) {
        ImageWindowSurface surface(menu.MenuWidth(), menu.MenuHeight());
        menu.OnPaint(surface, platform::WindowRect { 0, 0, menu.MenuWidth(), menu.MenuHeight() });
        return surface.Where([&](std::uint32_t p) { return p == Painted(colour); }).Intersect(entry);
    };
    // Columns of 7, 5, 3 and 1 pixels from 12 pixels left of the right edge, centred on the entry.
    const int middle = entry.top + 11;
    EXPECT_EQ(arrowAt(GTRgb(0, 0, 0)), (GTRect { entry.right - 12, middle - 3, entry.right - 8, middle + 4 }));
    Hover(menu, 1);
    EXPECT_EQ(arrowAt(GTRgb(255, 255, 255)), (GTRect { entry.right - 12, middle - 3, entry.right - 8, middle + 4 }));
}

// ---- hover and keys ----

TEST_F(MenuTest, HoverHighlightsOnlyEnabledCommands) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    menu.ShowAt(200, 200);
    struct Case {
        int over;
        int hot;
    };
    // Over: the entry under the mouse; 1 and 4 are separators, 2 and 3 disabled.
    const Case cases[] = { { 0, 0 }, { 1, -1 }, { 5, 5 }, { 2, -1 }, { 0, 0 }, { 3, -1 }, { 4, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        Hover(menu, c.over);
        EXPECT_EQ(menu.HotIndex(), c.hot);
    }
    // Leaving the menu clears the hot entry.
    Hover(menu, 0);
    menu.OnMouseMove(At(menu, 50, 50));
    EXPECT_EQ(menu.HotIndex(), -1);
}

TEST_F(MenuTest, ArrowKeysSkipSeparatorsAndDisabledEntriesAndWrap) {
    struct Case {
        const char* name;
        bool loggedIn;
        std::vector<std::uint32_t> keys;
        std::vector<int> hot;
    };
    const Case cases[] = {
        { "down from nothing starts at the first", false, { GT_VK_DOWN }, { 0 } },
        { "up from nothing starts at the last", false, { GT_VK_UP }, { 5 } },
        { "down skips separators and disabled, wraps", false, { GT_VK_DOWN, GT_VK_DOWN, GT_VK_DOWN }, { 0, 5, 0 } },
        { "up wraps from the first", false, { GT_VK_DOWN, GT_VK_UP }, { 0, 5 } },
        { "enabled entries take part", true, { GT_VK_DOWN, GT_VK_DOWN, GT_VK_DOWN, GT_VK_DOWN }, { 0, 2, 3, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenMenu menu;
        BuildTrayMenu(menu);
        menu.SetItemEnabled(ID_SWITCH, c.loggedIn);
        menu.SetItemEnabled(ID_FEEDBACK, c.loggedIn);
        menu.ShowAt(200, 200);
        std::vector<int> seen;
        for (std::uint32_t key : c.keys) {
            Key(menu, key);
            seen.push_back(menu.HotIndex());
        }
        EXPECT_EQ(seen, c.hot);
    }
}

// ---- commands ----

TEST_F(MenuTest, AClickOnAnEnabledEntryPostsItsCommandToTheOwnerAndCloses) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    menu.ShowAt(200, 200);
    Press(menu, Centre(menu, 3));  // disabled: nothing, the menu stays
    Press(menu, Centre(menu, 1));  // separator: the same
    EXPECT_TRUE(menu.IsShown());
    EXPECT_TRUE(Delivered().empty());

    Hover(menu, 5);
    Press(menu, Centre(menu, 5));
    EXPECT_FALSE(menu.IsShown());
    // The command arrives as a posted message, not during the click.
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(Delivered(), std::vector<int> { ID_EXIT });
}

TEST_F(MenuTest, EnterAndTheRightButtonSendTheHotEntry) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    menu.ShowAt(200, 200);
    Key(menu, GT_VK_DOWN);
    Key(menu, GT_VK_RETURN);
    EXPECT_FALSE(menu.IsShown());

    menu.ShowAt(200, 200);
    Hover(menu, 5);
    // The right button sends the hot entry wherever it is pressed on the menu.
    Press(menu, Centre(menu, 0), MouseButton::Right);
    EXPECT_FALSE(menu.IsShown());

    // With no hot entry (the mouse on a disabled one) the right button only closes.
    menu.ShowAt(200, 200);
    Hover(menu, 3);
    Press(menu, Centre(menu, 3), MouseButton::Right);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Delivered(), (std::vector<int> { ID_RESTORE, ID_EXIT }));
}

TEST_F(MenuTest, APressOutsideOrEscapeClosesWithoutACommand) {
    ScreenMenu menu;
    BuildTrayMenu(menu);
    menu.ShowAt(200, 200);
    Press(menu, GTPoint { 150, 150 });
    EXPECT_FALSE(menu.IsShown());
    menu.ShowAt(200, 200);
    Key(menu, GT_VK_DOWN);
    Key(menu, GT_VK_ESCAPE);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_TRUE(Delivered().empty());
}

// ---- sub-menus ----

TEST_F(MenuTest, HoverOpensTheSubMenuBesideItsEntryAndMovingOnClosesIt) {
    ScreenMenu menu;
    GTMenu& sub = BuildWithSubMenu(menu);
    menu.ShowAt(300, 200);
    Hover(menu, 1);
    ASSERT_TRUE(sub.IsShown());
    EXPECT_EQ(sub.ScreenRect().left, menu.ScreenRect().right - 4);
    EXPECT_EQ(sub.ScreenRect().top, menu.ScreenRect().top + menu.Items()[1]->rect.top);
    EXPECT_EQ(menu.OpenSubMenu(), &sub);

    // Into the sub-menu: its entry turns hot, the parent's entry stays hot.
    Hover(sub, 1);
    EXPECT_EQ(sub.HotIndex(), 1);
    EXPECT_EQ(menu.HotIndex(), 1);

    // Back to another entry of the parent: the sub-menu closes.
    Hover(menu, 2);
    EXPECT_FALSE(sub.IsShown());
    EXPECT_EQ(menu.HotIndex(), 2);
}

TEST_F(MenuTest, ASubMenuCommandGoesToTheTopMenusOwnerAndClosesTheChain) {
    ScreenMenu menu;
    GTMenu& sub = BuildWithSubMenu(menu);
    menu.ShowAt(300, 200);
    Hover(menu, 1);
    Hover(sub, 0);
    Press(sub, Centre(sub, 0));
    EXPECT_FALSE(sub.IsShown());
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Delivered(), std::vector<int> { ID_SUB_ONE });
}

TEST_F(MenuTest, KeysGoToTheDeepestOpenMenu) {
    ScreenMenu menu;
    GTMenu& sub = BuildWithSubMenu(menu);
    menu.ShowAt(300, 200);
    Key(menu, GT_VK_DOWN);
    Key(menu, GT_VK_DOWN);
    ASSERT_EQ(menu.HotIndex(), 1);
    Key(menu, GT_VK_RIGHT);
    ASSERT_TRUE(sub.IsShown());
    Key(menu, GT_VK_DOWN);
    EXPECT_EQ(sub.HotIndex(), 0);
    EXPECT_EQ(menu.HotIndex(), 1);
    // Left closes only the sub-menu; Enter opens it again; Escape closes it again.
    Key(menu, GT_VK_LEFT);
    EXPECT_FALSE(sub.IsShown());
    EXPECT_TRUE(menu.IsShown());
    Key(menu, GT_VK_LEFT);  // nothing to close in the top menu
    EXPECT_TRUE(menu.IsShown());
    Key(menu, GT_VK_RETURN);
    ASSERT_TRUE(sub.IsShown());
    Key(menu, GT_VK_ESCAPE);
    EXPECT_FALSE(sub.IsShown());
    EXPECT_TRUE(menu.IsShown());
    Key(menu, GT_VK_DOWN);
    Key(menu, GT_VK_RETURN);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(Delivered(), std::vector<int> { ID_EXIT });
}

TEST_F(MenuTest, MenusOpenedAtTheScreenEdgesKeepTheirSubMenusOnTheScreen) {
    struct Case {
        const char* name;
        GTPoint at;
    };
    const Case cases[] = {
        { "right", { 1270, 300 } }, { "bottom", { 400, 890 } }, { "left", { 0, 300 } }, { "top", { 400, 0 } }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenMenu menu;
        GTMenu& sub = BuildWithSubMenu(menu);
        menu.ShowAt(c.at.x, c.at.y);
        Hover(menu, 1);
        ASSERT_TRUE(sub.IsShown());
        const GTRect m = menu.ScreenRect(), s = sub.ScreenRect();
        EXPECT_EQ(m.Intersect(WORK_AREA), m);
        EXPECT_EQ(s.Intersect(WORK_AREA), s);
        // Beside the parent, overlapping its right edge or its left edge by 4.
        EXPECT_TRUE(s.left == m.right - 4 || s.right == m.left + 4) << s.left << " " << m.left << " " << m.right;
        if (std::string(c.name) == "right") {
            EXPECT_EQ(s.right, m.left + 4);
        }
        if (std::string(c.name) == "bottom") {
            EXPECT_EQ(s.bottom, m.top + menu.Items()[1]->rect.bottom);
        }
    }
}

// ---- losing the keyboard ----

TEST_F(MenuTest, LosingFocusClosesUnlessThePointerIsOnTheMenuOrItsSubMenu) {
    ScreenMenu menu;
    GTMenu& sub = BuildWithSubMenu(menu);
    menu.ShowAt(300, 200);
    Hover(menu, 1);
    ASSERT_TRUE(sub.IsShown());

    menu.OnFocusLost(Centre(sub, 0).x, Centre(sub, 0).y);
    platform::MessageQueue::Instance().Pump();
    EXPECT_TRUE(menu.IsShown());
    EXPECT_TRUE(sub.IsShown());

    menu.OnFocusLost(10, 10);
    // The sub-menu goes at once, the menu itself through its posted message.
    EXPECT_FALSE(sub.IsShown());
    EXPECT_TRUE(menu.IsShown());
    platform::MessageQueue::Instance().Pump();
    EXPECT_FALSE(menu.IsShown());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(MenuTest, APopMenuKeepsItsButtonHotWhileOpen) {
    GTComboBoxEx button;
    GTPopMenu menu(&button);
    menu.AddItem(ID_RESTORE, "账号详情");
    menu.ShowAt(100, 100);
    EXPECT_TRUE(button.IsMenuOpen());
    EXPECT_EQ(button.GetState(), GTButton::Hot);
    Key(menu, GT_VK_ESCAPE);
    EXPECT_FALSE(button.IsMenuOpen());
    EXPECT_EQ(button.GetState(), GTButton::Normal);
}

// ---- the account menu with the program's skin ----

namespace {

class DefaultSkinMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_SCHEMA); }
    static void TearDownTestSuite() { GTResourceManager::Instance().Clear(); }
    static inline bool loaded = false;
};

}  // namespace

// The launcher's account menu on the skin's ground, painted off-screen: the ground runs on
// across the nine-grid's joins, the longest entry's text keeps clear of the right edge, and the
// border shows on all four sides.
TEST_F(DefaultSkinMenuTest, TheAccountMenusGroundIsSeamlessWithRoomRightAndAWholeBorder) {
    ASSERT_TRUE(loaded) << TLV_DEFAULT_SKIN_SCHEMA;
    constexpr int MIN_RIGHT_ROOM = 12;
    ScreenMenu menu;
    menu.SetBackgroundSkin("menu.bkg");
    menu.AddItem(1, "账号详情");
    menu.AddItem(2, "修改密码");
    menu.AddItem(3, "切换账号", "menu.icon");
    menu.ShowAt(100, 100);
    const int w = menu.MenuWidth(), h = menu.MenuHeight();
    ImageWindowSurface surface(w, h);
    menu.OnPaint(surface, platform::WindowRect { 0, 0, w, h });

    const GTMargins cut = GTResourceManager::Instance().GridInsets("menu.bkg");
    const std::uint32_t border = surface.At(w / 2, 0);
    const std::uint32_t ground = surface.At(w - cut.right - 1, h / 2);
    ASSERT_NE(border, ground);

    // The rightmost text pixel of all the entries: whatever is neither ground nor border right
    // of the gutter.
    int textRight = -1;
    for (const auto& item : menu.Items())
        for (int y = item->rect.top; y < item->rect.bottom; ++y)
            for (int x = GTMenuItem::TEXT_LEFT; x < w - 1; ++x)
                if (surface.At(x, y) != ground) textRight = std::max(textRight, x);
    ASSERT_GT(textRight, GTMenuItem::TEXT_LEFT);
    EXPECT_GE(w - 1 - textRight, MIN_RIGHT_ROOM) << "text ends at x " << textRight << " of " << w;

    // Along every entry's rows, from the text's end to the border, one colour: the right-hand
    // join shows no seam. Down a column through the entries, the top and bottom joins neither.
    for (const auto& item : menu.Items()) {
        for (int y = item->rect.top; y < item->rect.bottom; ++y) {
            SCOPED_TRACE(testing::Message() << "row " << y);
            EXPECT_EQ(surface.At(w - cut.right - 1, y), ground);
            EXPECT_EQ(surface.At(w - cut.right, y), ground);
        }
    }
    for (int y = 1; y < h - 1; ++y) EXPECT_EQ(surface.At(w - cut.right - 1, y), ground) << "row " << y;

    // The border colour on every pixel of all four edges.
    int missing = 0;
    for (int x = 0; x < w; ++x) missing += (surface.At(x, 0) != border) + (surface.At(x, h - 1) != border);
    for (int y = 0; y < h; ++y) missing += (surface.At(0, y) != border) + (surface.At(w - 1, y) != border);
    EXPECT_EQ(missing, 0);
}
