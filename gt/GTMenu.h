#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gt/GTFont.h"
#include "gt/GTMenuItem.h"
#include "gt/GTShandowCtrl.h"
#include "gt/GTSlice.h"
#include "gt/GTTypes.h"
#include "gt/GTWindow.h"

// The colours of a menu. A skin gives them beside the menu's background picture, in its image
// set (GTMenu::SetBackgroundSkin); these are the colours of a menu whose skin does not.
struct GTMenuColors {
    GTColor highlightTop { GTRgb(52, 52, 53) };
    GTColor highlightBottom { GTRgb(23, 23, 23) };
    GTColor background { GTRgb(225, 243, 253) };
    GTColor outline { GTRgb(98, 98, 98) };
    GTColor hotText { GTRgb(150, 150, 150) };
    GTColor text { GTRgb(150, 150, 150) };
    GTColor disabledText { GTRgb(58, 58, 58) };
    // The separator: a dark line over a lighter one.
    GTColor separatorDark { GTRgb(22, 23, 25) };
    GTColor separatorLight { GTRgb(56, 56, 56) };
    // The sub-menu arrow, on a highlighted entry and on any other.
    GTColor arrowHot { GTRgb(255, 255, 255) };
    GTColor arrow { GTRgb(0, 0, 0) };
};

// The client's pop-up menu: a top-most window with a skinned background (a nine-grid), a column
// of entries with icons, separators and sub-menus, a highlighted hot entry that follows the
// mouse and the arrow keys, and a drop shadow. A chosen command reaches the owner window as a
// posted WM_COMMAND (GTWindow::OnCommand); a sub-menu sends to its top menu's owner.
//
// Layout: the width is the widest entry text + 64, at least 120 (or the minimum width when that
// is larger); entries are stacked from y = 2, 22 pixels each, separators 4; the height is the
// last bottom + 2. An empty menu is 120 × 4.
//
// Opening: a menu is a pop-up anchored to a rectangle of a window of the program, which the
// desktop keeps it beside (platform::PlacePopup gives the rule): ShowBeside opens it below a
// button or beside an entry; ShowAt opens it at a screen point of its owner's window, the point
// being its top-left corner. A menu that would pass the right edge of the work area of the
// anchor's monitor opens to the left (its right edge just past the point, a sub-menu to the left
// of its parent, overlapping it by 4), one that would pass the bottom opens upwards (its bottom
// just past the point, a sub-menu at its entry's bottom); what still sticks out is pushed inside
// the work area.
//
// Input: while a menu is open its top menu holds the mouse and the keyboard (the platform's
// input grab), and hands each mouse message to the open menu of its chain under the pointer
// (sub-menus lie over their parents) and each key to the deepest open sub-menu. So a menu needs
// no window to be driven: tests feed OnMouseMove, OnMouseDown and OnKeyDown with screen
// positions and paint into a picture.
// - moving onto an entry makes it hot (closing the sub-menu of the entry that was hot) and
//   opens its sub-menu beside it: at the menu's right edge − 4, level with the entry;
// - the mouse leaving a menu clears its hot entry, unless that entry has a sub-menu;
// - a left press on an entry with a sub-menu opens it; on another entry sends its command and
//   closes every menu of the chain; a right press sends the hot entry's command and closes;
// - a press outside every open menu of the chain closes them all;
// - Up and Down move the hot entry to the previous or next selectable entry (wrapping; with
//   none hot, Up starts from the last and Down from the first); Enter or Right opens the hot
//   entry's sub-menu; Enter sends another entry's command; Left (in a sub-menu) and Escape close
//   the menu and its sub-menus.
// Separators and disabled entries are never hot, so they neither highlight nor send.
//
// Closing on focus loss: when a menu loses the keyboard (OnFocusLost), it closes through a
// message posted to itself, unless the pointer is over it or one of its open sub-menus, or the
// loss came from opening a sub-menu.
class GTMenu : public GTWindow {
public:
    static constexpr int MIN_WIDTH = 120;
    // Room beside the text: the icon column on the left, the arrow on the right.
    static constexpr int TEXT_ROOM = 64;
    // Empty rows above the first entry and below the last.
    static constexpr int PADDING = 2;
    // A sub-menu overlaps its parent's right edge by this much.
    static constexpr int SUB_MENU_OVERLAP = 4;

    GTMenu();
    ~GTMenu() override;

    // Makes the (hidden) menu window, owned by `owner`, which receives the commands, and attaches
    // the drop shadow. False without a display; the menu then still works without a window.
    virtual bool Create(GTWindow* owner);
    // The window that receives the commands, for a menu without a window of its own.
    void SetOwner(GTWindow* owner);
    // The top menu's owner.
    GTWindow* Owner() const;

    // Entries, appended; each returns the new entry's index. Only the low 16 bits of an
    // identifier are sent.
    int AddItem(std::uint32_t id, const std::string& text, const std::string& icon = {}, bool noHighlight = false,
                std::uint32_t extra = 0);
    int AddSeparator();
    // An entry that opens `subMenu`, which it takes over.
    int AddSubMenu(const std::string& text, std::unique_ptr<GTMenu> subMenu, const std::string& icon = {});
    // Enables or disables every entry with that identifier.
    void SetItemEnabled(std::uint32_t id, bool enabled);
    // 0 for none.
    void SetMinWidth(int width);
    // The background: a grid cut earlier (its parts are copied), drawn under the entries by its
    // mode; or the same cut from a skin picture by name. An unknown name leaves no background.
    void SetBackground(const NineGrid& grid);
    void SetBackgroundSkin(const std::string& name, const GTMargins& margins, int mode = NineGrid::Full);
    // The skin's menu: the picture cut by the insets the skin gives it (unstretched without them),
    // and the colours the skin names beside it in its image set, "menu.text" for "menu.bkg" (the
    // names are listed in GTMenu.cpp). A colour the skin does not name keeps its value.
    void SetBackgroundSkin(const std::string& name, int mode = NineGrid::Full);
    // Round all four corners (the default) or only the bottom ones.
    void SetRoundedRegion(bool rounded);

    // Clears the hot entry, places the menu at (x, y) on the screen (see above) and shows it.
    virtual void ShowAt(int x, int y);
    // The same beside `rect`, in the client coordinates of `anchor` (screen coordinates without
    // it), on `side`, shifted by `offset`.
    void ShowBeside(GTWindow* anchor, const GTRect& rect, platform::PopupSide side, GTPoint offset = {});
    // Hides the menu, its open sub-menus and the menus above it.
    virtual void Hide();
    bool IsShown() const { return m_shown; }
    // Screen rectangle of the menu as last placed.
    const GTRect& ScreenRect() const { return m_screen; }

    int MenuWidth() const { return m_width; }
    int MenuHeight() const { return m_height; }
    const std::vector<std::unique_ptr<GTMenuItem>>& Items() const { return m_items; }
    GTMenuItem* Item(int index) const;
    // Index of the hot entry, -1 for none.
    int HotIndex() const { return m_hot; }
    GTMenu* ParentMenu() const { return m_parent; }
    GTMenu* TopMenu();
    // The sub-menu open beside this menu, or nothing.
    GTMenu* OpenSubMenu() const { return m_openSubMenu; }
    // The last open menu of the chain that starts here (keys go to it).
    GTMenu* DeepestOpenMenu();

    GTMenuColors& Colors() { return m_colors; }
    const GTMenuColors& Colors() const { return m_colors; }
    const GTFont& MenuFont() const { return m_font; }
    GTShandowCtrl& Shadow() { return m_shadow; }

    // Draws the whole menu, in menu coordinates.
    void PaintMenu(GTPainter& painter);

    // The menu lost the keyboard while the pointer was at (x, y) on the screen.
    void OnFocusLost(int cursorX, int cursorY);

    // Overridden from GTWindow:
    void OnMouseDown(const platform::MouseInput& input) override;
    void OnMouseUp(const platform::MouseInput& input) override {}
    void OnMouseMove(const platform::MouseInput& input) override;
    void OnMouseLeave() override;
    void OnKeyDown(const platform::KeyInput& input) override;
    void OnKeyUp(const platform::KeyInput& input) override {}
    bool OnSetCursor(int zone) override;
    void OnCaptureLost() override;
    void OnActivate(bool active) override;
    void OnSize(int type, int width, int height) override;
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override;
    void OnTimer(std::uint32_t id) override;
    void OnMove(int x, int y) override;

protected:
    // Work area of the monitor a menu opens on: the one holding the middle of its anchor. The
    // top menu answers for its whole chain.
    virtual GTRect WorkAreaFor(int x, int y) const;
    // The menu was shown or hidden.
    virtual void OnMenuShown() {}
    virtual void OnMenuHidden() {}

    // Overridden from GTWindow:
    void OnCreateParams(platform::WindowCreateParams& params) override;
    void OnMessage(platform::Message& message) override;

private:
    enum class Pointer { Move, Press };

    int Append(std::unique_ptr<GTMenuItem> item);
    void LayoutItems();
    // The selectable entry at a menu point, or -1.
    int SelectableAt(int x, int y) const;
    void SetHot(int index);
    void OpenSubMenuOf(int index);
    // Shows the menu beside `rect` of `anchor` (a window or nothing), at `onScreen` on the screen.
    void Open(GTWindow* anchor, const GTRect& rect, const GTRect& onScreen, platform::PopupSide side, GTPoint offset);
    void SendCommand(const GTMenuItem& item);
    // Hides this menu and its open sub-menus, not the menus above.
    void Close();
    void CloseSubMenus();
    void HideSelf();
    bool MakeWindow(GTWindow* owner);
    void TakeInput();
    // Whether (x, y) on the screen lies on this menu or one of its open sub-menus.
    bool ChainContains(int x, int y);

    // The top menu's routing of the chain's mouse messages.
    void Route(Pointer kind, const platform::MouseInput& input);
    GTMenu* MenuAt(int x, int y);
    // A menu's own handling, at a point in its coordinates.
    void PointerMoved(int x, int y);
    void PointerPressed(int x, int y, platform::MouseButton button);
    void PointerLeft();
    bool KeyPressed(std::uint32_t key);

    std::vector<std::unique_ptr<GTMenuItem>> m_items;
    int m_hot { -1 };
    GTMenu* m_parent { nullptr };
    GTWindow* m_owner { nullptr };
    platform::TargetId m_ownerId { 0 };
    int m_width { MIN_WIDTH };
    int m_height { 2 * PADDING };
    int m_minWidth { 0 };
    std::array<GTSlice, NineGrid::PartCount> m_backgroundParts;
    NineGrid m_background;
    GTFont m_font { "Tahoma", -11, 400 };
    bool m_rounded { true };
    GTMenuColors m_colors;
    // Set while a sub-menu opens: the focus change that causes is no reason to close.
    bool m_openingSubMenu { false };
    GTShandowCtrl m_shadow;
    bool m_hasLastMouse { false };
    GTPoint m_lastMouse;

    bool m_shown { false };
    GTRect m_screen;
    GTMenu* m_openSubMenu { nullptr };
    // Top menu only: the menu of the chain that last had the pointer, and the input grab tries.
    GTMenu* m_pointerMenu { nullptr };
    int m_grabTries { 0 };
};
