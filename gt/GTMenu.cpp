/*
 * Implements a chain of pop-up menus. Each menu lays its entries out in a column, places itself
 * beside an anchor rectangle through platform::PlacePopup, and shows itself in its own pop-up
 * window when it has one. The top menu (the one without m_parent) takes the input grab, routes
 * mouse messages to the deepest open menu under the pointer and keys to the deepest open sub-menu,
 * and keeps m_pointerMenu and the grab retries. Menus link downwards through m_openSubMenu, set in
 * Open and cleared in HideSelf or CloseSubMenus, and upwards through m_parent, set by AddSubMenu.
 * A chosen entry's identifier is posted as WM_COMMAND to the top menu's owner, and the whole chain
 * then hides.
 */
#include "gt/GTMenu.h"

#include <algorithm>

#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"
#include "platform/MessageQueue.h"

namespace {

// The title of every menu window.
constexpr const char* MENU_WINDOW_TITLE = "GTUI SkinMenu";
// Corner radius in pixels, used for both the window region and the painted outline.
constexpr int CORNER = 5;

// While the desktop refuses the input grab (another program holds it for a moment, or the
// window is not on the screen yet), the menu asks again this often, this many times.
constexpr std::uint32_t TIMER_GRAB = 1;
constexpr std::uint32_t GRAB_RETRY_MS = 20;
// One first attempt plus up to 50 retries 20 ms apart, so the menu keeps asking for about one
// second.
constexpr int GRAB_TRIES = 50;

// The colours a skin may give a menu, by their names after the image set's name.
struct SkinColor {
    const char* name;
    // A pointer to member lets one loop in SetBackgroundSkin fill whichever colour field the table
    // names.
    GTColor GTMenuColors::*field;
};
constexpr SkinColor SKIN_COLORS[] = {
    { "highlighttop", &GTMenuColors::highlightTop },
    { "highlightbottom", &GTMenuColors::highlightBottom },
    { "background", &GTMenuColors::background },
    { "outline", &GTMenuColors::outline },
    { "hottext", &GTMenuColors::hotText },
    { "text", &GTMenuColors::text },
    { "disabledtext", &GTMenuColors::disabledText },
    { "separatordark", &GTMenuColors::separatorDark },
    { "separatorlight", &GTMenuColors::separatorLight },
    { "arrowhot", &GTMenuColors::arrowHot },
    { "arrow", &GTMenuColors::arrow },
};

}  // namespace

// Laying out at once gives an empty menu its 120 × 4 size before any entry is added.
GTMenu::GTMenu() { LayoutItems(); }

GTMenu::~GTMenu() {
    // Sub-menus go with their entries; none of them may point back here afterwards.
    m_openSubMenu = nullptr;
    m_pointerMenu = nullptr;
    // Destroying the entries destroys their sub-menus, whose m_parent points here.
    m_items.clear();
}

// ---- building ----

bool GTMenu::Create(GTWindow* owner) {
    // The owner is set before the window is made, so commands still have a target when MakeWindow
    // fails.
    SetOwner(owner);
    return MakeWindow(owner);
}

bool GTMenu::MakeWindow(GTWindow* owner) {
    // An existing window is kept, which lets Open call this for a sub-menu every time it opens.
    if (IsWindow()) return true;
    // The window starts at 1 × 1; Open moves and sizes it to the laid-out menu.
    if (!CreateHostWindow(GTRect::FromSize(0, 0, 1, 1), MENU_WINDOW_TITLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP,
                          owner))
        return false;
    m_shadow.Attach(*this);
    return true;
}

void GTMenu::OnCreateParams(platform::WindowCreateParams& params) {
    // The window manager must neither move, stack nor focus a menu: it opens where it is put,
    // over everything, and takes the keyboard through its grab.
    params.unmanaged = true;
}

void GTMenu::SetOwner(GTWindow* owner) {
    m_owner = owner;
    // Commands are posted by this identifier; 0 means no owner, and SendCommand then drops the
    // command.
    m_ownerId = owner ? owner->Id() : 0;
}

GTWindow* GTMenu::Owner() const {
    const GTMenu* top = this;
    while (top->m_parent) top = top->m_parent;
    return top->m_owner;
}

int GTMenu::Append(std::unique_ptr<GTMenuItem> item) {
    // The index is the entry's position in m_items, which SelectableAt, SetHot and KeyPressed rely
    // on.
    item->index = static_cast<int>(m_items.size());
    item->owner = this;
    m_items.push_back(std::move(item));
    LayoutItems();
    return m_items.back()->index;
}

int GTMenu::AddItem(std::uint32_t id, const std::string& text, const std::string& icon, bool noHighlight,
                    std::uint32_t extra) {
    auto item = std::make_unique<GTMenuItem>();
    item->id = id;
    item->text = text;
    item->icon = icon;
    item->noHighlight = noHighlight;
    item->extra = extra;
    return Append(std::move(item));
}

int GTMenu::AddSeparator() {
    auto item = std::make_unique<GTMenuItem>();
    item->separator = true;
    return Append(std::move(item));
}

int GTMenu::AddSubMenu(const std::string& text, std::unique_ptr<GTMenu> subMenu, const std::string& icon) {
    auto item = std::make_unique<GTMenuItem>();
    item->text = text;
    item->icon = icon;
    // A null subMenu still adds a plain entry that has nothing to open.
    if (subMenu) {
        subMenu->m_parent = this;
        item->subMenu = std::move(subMenu);
    }
    return Append(std::move(item));
}

void GTMenu::SetItemEnabled(std::uint32_t id, bool enabled) {
    for (auto& item : m_items) {
        // Separators are skipped. Every entry with a matching identifier changes, so duplicates
        // change together.
        if (item->separator || item->id != id) continue;
        item->enabled = enabled;
        // A disabled entry is never hot.
        if (!enabled && m_hot == item->index) SetHot(-1);
    }
    InvalidateWindow();
}

GTMenuItem* GTMenu::Item(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

void GTMenu::SetMinWidth(int width) {
    m_minWidth = std::max(width, 0);
    LayoutItems();
}

void GTMenu::SetBackground(const NineGrid& grid) {
    // The grid is reset and the parts are copied into m_backgroundParts, so the caller's storage
    // need not outlive the call. Parts the grid lacks stay null.
    m_background = NineGrid {};
    m_background.mode = grid.mode;
    for (int part = 0; part < NineGrid::PartCount; ++part) {
        if (!grid.parts[part]) continue;
        m_backgroundParts[static_cast<std::size_t>(part)] = *grid.parts[part];
        m_background.parts[part] = &m_backgroundParts[static_cast<std::size_t>(part)];
    }
    InvalidateWindow();
}

void GTMenu::SetBackgroundSkin(const std::string& name, const GTMargins& margins, int mode) {
    NineGrid grid;
    grid.mode = mode;
    // The cut lands in storage the next cut overwrites: copy it at once.
    GTResourceManager::Instance().GetNineGrid(name, margins, grid);
    SetBackground(grid);
}

void GTMenu::SetBackgroundSkin(const std::string& name, int mode) {
    const GTResourceManager& skin = GTResourceManager::Instance();
    // The image set is the name up to the first dot: "menu.bkg" gives "menu", so the text colour
    // is looked up as "menu.text". A name without a dot is used whole.
    const std::string set = name.substr(0, name.find('.'));
    for (const SkinColor& color : SKIN_COLORS) {
        std::uint32_t rgb = 0;
        // A colour is written only when the skin names it, so the others keep their current
        // values.
        if (skin.FindColor(set + "." + color.name, rgb))
            m_colors.*color.field =
                GTRgb(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
    }
    SetBackgroundSkin(name, skin.GridInsets(name), mode);
}

void GTMenu::SetRoundedRegion(bool rounded) {
    m_rounded = rounded;
    // Runs OnSize with the current size so the new corner region applies at once.
    if (IsWindow()) OnSize(SIZE_RESTORED, m_width, m_height);
}

GTMenu* GTMenu::TopMenu() {
    GTMenu* top = this;
    while (top->m_parent) top = top->m_parent;
    return top;
}

GTMenu* GTMenu::DeepestOpenMenu() {
    GTMenu* menu = this;
    while (menu->m_openSubMenu && menu->m_openSubMenu->m_shown) menu = menu->m_openSubMenu;
    return menu;
}

// ---- layout and placement ----

void GTMenu::LayoutItems() {
    // Width: a text 80 pixels wide gives 80 + 64 = 144; a 40-pixel text gives 104, raised to 120;
    // a minimum width of 200 wins over both.
    int width = MIN_WIDTH;
    for (const auto& item : m_items) {
        if (!item->separator) width = std::max(width, GTPainter::MeasureText(item->font, item->text).width + TEXT_ROOM);
    }
    if (m_minWidth > width) width = m_minWidth;
    // Example: an entry, a separator and an entry occupy y 2–24, 24–28 and 28–50, so the height is
    // 50 + 2 = 52.
    int y = PADDING;
    for (auto& item : m_items) {
        const int height = item->separator ? GTMenuItem::SEPARATOR_HEIGHT : GTMenuItem::HEIGHT;
        item->rect = GTRect { 0, y, width, y + height };
        y += height;
    }
    m_width = width;
    m_height = y + PADDING;
    // A shown menu resizes in place, keeping its top-left corner.
    if (m_shown) {
        m_screen = GTRect::FromSize(m_screen.left, m_screen.top, m_width, m_height);
        MoveWindow(m_screen);
    }
    InvalidateWindow();
}

GTRect GTMenu::WorkAreaFor(int x, int y) const {
    const platform::WindowRect area = platform::Window::WorkAreaAt(x, y);
    return GTRect { area.left, area.top, area.right, area.bottom };
}

// ---- showing and hiding ----

void GTMenu::ShowAt(int x, int y) {
    // The point is the anchor's one pixel, and the menu covers it: with its top-left corner, or,
    // flipped where the screen's edge leaves no room, with its other corner on that axis.
    GTWindow* anchor = m_parent ? nullptr : m_owner;
    const GTPoint up { 0, -1 };
    // Only a top menu uses its owner as anchor. Sub-menus, and menus whose owner has no window,
    // are placed straight in screen coordinates.
    if (anchor && anchor->IsWindow()) {
        int clientX = x, clientY = y;
        // ShowBeside expects client coordinates of the anchor, so the screen point is converted
        // first.
        anchor->Host()->ScreenToClient(clientX, clientY);
        ShowBeside(anchor, GTRect::FromSize(clientX, clientY, 1, 1), platform::PopupSide::Below, up);
        return;
    }
    Open(nullptr, GTRect::FromSize(x, y, 1, 1), GTRect::FromSize(x, y, 1, 1), platform::PopupSide::Below, up);
}

void GTMenu::ShowBeside(GTWindow* anchor, const GTRect& rect, platform::PopupSide side, GTPoint offset) {
    GTRect onScreen = rect;
    if (anchor && anchor->IsWindow()) {
        int x = 0, y = 0;
        // ClientToScreen of (0, 0) gives the client origin on the screen. With the client at (300,
        // 200), a rectangle at (10, 40) becomes (310, 240).
        anchor->Host()->ClientToScreen(x, y);
        onScreen = rect.Offset(x, y);
    }
    Open(anchor, rect, onScreen, side, offset);
}

void GTMenu::Open(GTWindow* anchor, const GTRect& rect, const GTRect& onScreen, platform::PopupSide side,
                  GTPoint offset) {
    // The work area comes from the top menu because WorkAreaFor is virtual and the top menu
    // answers for its whole chain.
    GTMenu* top = TopMenu();
    m_hot = -1;
    m_hasLastMouse = false;
    // Reopening starts clean: no hot entry, no remembered pointer position, and no sub-menu left
    // open from before.
    CloseSubMenus();
    // The monitor is chosen by the middle of the anchor rectangle.
    const GTRect area = top->WorkAreaFor(onScreen.left + onScreen.Width() / 2, onScreen.top + onScreen.Height() / 2);
    const platform::PopupAnchor where {
        platform::WindowRect { onScreen.left, onScreen.top, onScreen.right, onScreen.bottom }, side, offset.x, offset.y
    };
    const platform::WindowRect placed = platform::PlacePopup(
        where, m_width, m_height, platform::WindowRect { area.left, area.top, area.right, area.bottom });
    m_screen = GTRect { placed.left, placed.top, placed.right, placed.bottom };
    m_shown = true;
    // Linking the parent to this menu lets DeepestOpenMenu, MenuAt and ChainContains find it.
    if (m_parent) m_parent->m_openSubMenu = this;
    // A sub-menu gets its window when its top menu has one, owned by its parent's.
    if (m_parent && m_parent->IsWindow() && !IsWindow()) MakeWindow(m_parent);
    if (IsWindow()) {
        // The desktop places the window beside its anchor (it may not let a program put windows
        // anywhere else); without an anchor window, where the rule says.
        MoveWindow(GTRect::FromSize(m_screen.left, m_screen.top, m_width, m_height));
        m_shadow.Prepare();
        // Only the top menu takes the grab; a sub-menu relies on its top menu's.
        const bool grab = !m_parent;
        bool held = false;
        if (anchor && anchor->IsWindow()) {
            platform::PopupAnchor local = where;
            local.rect = platform::WindowRect { rect.left, rect.top, rect.right, rect.bottom };
            // held is true only when the desktop both showed the menu beside its anchor and
            // granted the grab.
            held = Host()->ShowBeside(*anchor->Host(), local, grab) && grab;
        } else {
            ShowWindow(SW_SHOWNOACTIVATE);
        }
        InvalidateWindow();
        // When showing did not bring the grab, it is requested with retries from a fresh count.
        if (grab && !held && m_shown) {
            m_grabTries = 0;
            TakeInput();
        }
    }
    // Runs whether or not the menu has a window, so windowless menus get the hook too.
    OnMenuShown();
}

void GTMenu::OnMove(int x, int y) {
    GTWindow::OnMove(x, y);
    // Where the desktop put the menu, which may differ from where it was asked to go.
    if (m_shown) m_screen = GTRect::FromSize(x, y, m_width, m_height);
}

void GTMenu::TakeInput() {
    platform::Window* host = Host();
    if (!host || !m_shown) return;
    // A granted grab also cancels any retry still pending.
    if (host->GrabInput()) {
        KillTimer(TIMER_GRAB);
        return;
    }
    // Example: the 51st failed attempt makes the count 51, which is more than 50, so no timer is
    // set and the menu stops asking.
    if (++m_grabTries <= GRAB_TRIES) SetTimer(TIMER_GRAB, GRAB_RETRY_MS);
}

void GTMenu::OnTimer(std::uint32_t id) {
    if (id != TIMER_GRAB) return;
    // The timer is one-shot here; TakeInput sets it again if the grab fails once more.
    KillTimer(TIMER_GRAB);
    TakeInput();
}

void GTMenu::Hide() {
    CloseSubMenus();
    HideSelf();
    // Hide walks up the chain. Each parent's Hide closes its own sub-menus first, so the whole
    // chain ends up hidden.
    if (m_parent) m_parent->Hide();
}

void GTMenu::Close() {
    CloseSubMenus();
    HideSelf();
}

void GTMenu::CloseSubMenus() {
    if (m_openSubMenu) {
        GTMenu* sub = m_openSubMenu;
        // The link is cut before closing; sub->Close then closes that menu's own sub-menus in
        // turn.
        m_openSubMenu = nullptr;
        sub->Close();
    }
}

void GTMenu::HideSelf() {
    // Hiding twice does nothing, so Hide, Close and CloseSubMenus may overlap freely.
    if (!m_shown) return;
    m_shown = false;
    m_hot = -1;
    m_hasLastMouse = false;
    if (m_parent && m_parent->m_openSubMenu == this) m_parent->m_openSubMenu = nullptr;
    GTMenu* top = TopMenu();
    // Forgets the pointer menu, so Route never sends PointerLeft to a hidden menu.
    if (top->m_pointerMenu == this) top->m_pointerMenu = nullptr;
    if (platform::Window* host = Host()) {
        KillTimer(TIMER_GRAB);
        host->ReleaseInput();
        host->Show(SW_HIDE);
    }
    OnMenuHidden();
}

// ---- hot entry and commands ----

int GTMenu::SelectableAt(int x, int y) const {
    for (const auto& item : m_items) {
        // The first entry under the point decides. A separator or disabled entry gives -1 instead
        // of letting the search go on, and the padding rows give -1 as well.
        if (item->rect.Contains(x, y)) return item->IsSelectable() ? item->index : -1;
    }
    return -1;
}

void GTMenu::SetHot(int index) {
    if (index == m_hot) return;
    // The sub-menu of the entry that stops being hot closes with it.
    if (GTMenuItem* old = Item(m_hot); old && old->subMenu && old->subMenu->m_shown) old->subMenu->Close();
    m_hot = index;
    InvalidateWindow();
}

void GTMenu::OpenSubMenuOf(int index) {
    GTMenuItem* item = Item(index);
    if (!item || !item->subMenu || item->subMenu->m_shown) return;
    // While the flag is set, OnFocusLost ignores the focus change that showing the sub-menu
    // causes.
    m_openingSubMenu = true;
    // With a window, the entry rectangle stays in this menu's client coordinates. Without one, it
    // is shifted by the menu's screen origin. The offset pulls the sub-menu 4 pixels over this
    // menu's right edge.
    item->subMenu->ShowBeside(IsWindow() ? this : nullptr,
                              IsWindow() ? item->rect : item->rect.Offset(m_screen.left, m_screen.top),
                              platform::PopupSide::Right, GTPoint { -SUB_MENU_OVERLAP, 0 });
    m_openingSubMenu = false;
}

void GTMenu::SendCommand(const GTMenuItem& item) {
    GTMenu* top = TopMenu();
    // Only the identifier travels (wParam); nothing is owned by the message.
    if (top->m_ownerId != 0)
        platform::MessageQueue::Instance().Post(top->m_ownerId, WM_COMMAND,
                                                static_cast<std::uintptr_t>(item.id & 0xFFFFu));
}

// ---- mouse ----

GTMenu* GTMenu::MenuAt(int x, int y) {
    // Sub-menus lie over their parents: the deepest open menu under the point wins.
    std::vector<GTMenu*> chain;
    // The chain is collected from this menu down through the shown sub-menus; searching it
    // backwards makes the deepest match win.
    for (GTMenu* menu = this; menu && menu->m_shown; menu = menu->m_openSubMenu) chain.push_back(menu);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->m_screen.Contains(x, y)) return *it;
    }
    return nullptr;
}

bool GTMenu::ChainContains(int x, int y) {
    for (GTMenu* menu = this; menu && menu->m_shown; menu = menu->m_openSubMenu) {
        if (menu->m_screen.Contains(x, y)) return true;
    }
    return false;
}

void GTMenu::OnMouseMove(const platform::MouseInput& input) {
    GTMenu* top = TopMenu();
    // Without the grab, the desktop is asked to report the pointer leaving this window. Under the
    // grab, Route tracks leaving instead.
    if (platform::Window* host = Host(); host && !(top->Host() && top->Host()->HasInputGrab()))
        host->RequestMouseLeave();
    // Every move goes through the top menu, so m_pointerMenu sees all of them.
    top->Route(Pointer::Move, input);
}

void GTMenu::OnMouseDown(const platform::MouseInput& input) { TopMenu()->Route(Pointer::Press, input); }

void GTMenu::Route(Pointer kind, const platform::MouseInput& input) {
    if (!m_shown) return;
    GTMenu* target = MenuAt(input.screenX, input.screenY);
    if (kind == Pointer::Press) {
        if (!target) {
            // A press anywhere else ends the menu, as a click on another window would.
            Hide();
            return;
        }
        // Converts the screen point to the target menu's own coordinates.
        target->PointerPressed(input.screenX - target->m_screen.left, input.screenY - target->m_screen.top,
                               input.button);
        return;
    }
    // When the pointer crosses to another menu or off the chain, the menu it left gets
    // PointerLeft; m_pointerMenu is updated before that call.
    if (target != m_pointerMenu) {
        GTMenu* left = m_pointerMenu;
        m_pointerMenu = target;
        if (left) left->PointerLeft();
    }
    if (target && target->m_shown)
        target->PointerMoved(input.screenX - target->m_screen.left, input.screenY - target->m_screen.top);
}

void GTMenu::OnMouseLeave() {
    // Under the grab the top menu sees every move and tells the menus when the pointer leaves
    // them; without it, the desktop tells each window.
    GTMenu* top = TopMenu();
    if (top->Host() && top->Host()->HasInputGrab()) return;
    if (top->m_pointerMenu == this) top->m_pointerMenu = nullptr;
    PointerLeft();
}

void GTMenu::PointerMoved(int x, int y) {
    const GTPoint at { x, y };
    // A repeated report of the same point changes nothing.
    if (m_hasLastMouse && at == m_lastMouse) return;
    m_hasLastMouse = true;
    m_lastMouse = at;
    // Staying inside the hot entry's rectangle keeps it hot without searching again.
    if (const GTMenuItem* hot = Item(m_hot); hot && hot->rect.Contains(x, y)) return;
    const int index = SelectableAt(x, y);
    if (index == m_hot) return;
    SetHot(index);
    // OpenSubMenuOf returns at once for -1 or for an entry without a sub-menu.
    OpenSubMenuOf(index);
}

void GTMenu::PointerLeft() {
    const GTMenuItem* hot = Item(m_hot);
    // An entry with a sub-menu stays hot, so the pointer can cross over into that sub-menu.
    if (hot && !hot->subMenu) SetHot(-1);
}

void GTMenu::PointerPressed(int x, int y, platform::MouseButton button) {
    // A right press ignores the point: it uses the hot entry, if any, and always hides the chain.
    if (button == platform::MouseButton::Right) {
        const GTMenuItem* hot = Item(m_hot);
        if (hot && !hot->subMenu) SendCommand(*hot);
        Hide();
        return;
    }
    if (button != platform::MouseButton::Left) return;
    const int index = SelectableAt(x, y);
    const GTMenuItem* item = Item(index);
    // A press on padding, a separator or a disabled entry does nothing.
    if (!item) return;
    if (item->subMenu) {
        SetHot(index);
        OpenSubMenuOf(index);
        return;
    }
    SendCommand(*item);
    Hide();
}

bool GTMenu::OnSetCursor(int zone) {
    // The arrow covers the whole menu; returning true reports the cursor as set.
    SetCursor(platform::CursorKind::Arrow);
    return true;
}

// ---- keys ----

void GTMenu::OnKeyDown(const platform::KeyInput& input) {
    GTMenu* top = TopMenu();
    if (!top->m_shown) return;
    // Keys always act on the deepest open sub-menu, whichever window received them.
    top->DeepestOpenMenu()->KeyPressed(input.keyCode);
}

bool GTMenu::KeyPressed(std::uint32_t key) {
    const int count = static_cast<int>(m_items.size());
    switch (key) {
        case GT_VK_UP:
        case GT_VK_DOWN: {
            const int step = key == GT_VK_DOWN ? 1 : -1;
            // With nothing hot, Down starts from the last entry so its first step lands on entry
            // 0. Example: 5 entries, index 4, (4 + 1 + 5) % 5 = 0. Up starts from 0 and lands on
            // entry 4.
            int index = m_hot >= 0 ? m_hot : (step > 0 ? count - 1 : 0);
            // At most count steps are tried, so with no selectable entry the hot entry stays as it
            // is. An empty menu skips the loop and never takes % 0.
            for (int tried = 0; tried < count; ++tried) {
                index = (index + step + count) % count;
                if (m_items[static_cast<std::size_t>(index)]->IsSelectable()) {
                    SetHot(index);
                    break;
                }
            }
            return true;
        }
        case GT_VK_RIGHT:
        case GT_VK_RETURN: {
            const GTMenuItem* hot = Item(m_hot);
            if (!hot) return true;
            if (hot->subMenu) {
                OpenSubMenuOf(m_hot);
            } else if (key == GT_VK_RETURN) {
                SendCommand(*hot);
                Hide();
            }
            return true;
        }
        case GT_VK_LEFT:
            // In a top menu, Left is consumed but does nothing.
            if (m_parent) Close();
            return true;
        case GT_VK_ESCAPE:
            if (m_parent) {
                Close();
            } else {
                Hide();
            }
            return true;
        default: return false;
    }
}

// ---- losing the keyboard ----

void GTMenu::OnFocusLost(int cursorX, int cursorY) {
    // A loss while hidden, or caused by opening a sub-menu, is ignored.
    if (!m_shown || m_openingSubMenu) return;
    // A pointer still over any open menu of the chain keeps it open.
    if (ChainContains(cursorX, cursorY)) return;
    CloseSubMenus();
    // Closed once the focus change is over.
    Post(WM_GT_MENU_CLOSE);
}

void GTMenu::OnActivate(bool active) {
    // Under the grab the menu has the keyboard whatever the desktop's focus says.
    if (active || (Host() && Host()->HasInputGrab())) return;
    int x = 0, y = 0;
    // When the cursor position is unknown, a point far outside any menu is used, so the menu
    // closes.
    if (!platform::Window::CursorScreenPosition(x, y)) x = y = -1000000;
    OnFocusLost(x, y);
}

void GTMenu::OnCaptureLost() {
    // Another grab took the mouse and keyboard: the menu loses its keyboard. With the pointer
    // still on the menu it stays, and asks for its grab again.
    int x = 0, y = 0;
    if (!platform::Window::CursorScreenPosition(x, y)) x = y = -1000000;
    OnFocusLost(x, y);
    // Only the top menu asks for its grab again, and it starts through the timer rather than
    // asking at once.
    if (m_shown && !m_parent) {
        m_grabTries = 0;
        SetTimer(TIMER_GRAB, GRAB_RETRY_MS);
    }
}

void GTMenu::OnMessage(platform::Message& message) {
    if (message.id == WM_GT_MENU_CLOSE) {
        // The posted close hides the whole chain, starting from the menu that posted it.
        Hide();
        return;
    }
    GTWindow::OnMessage(message);
}

// ---- size and painting ----

void GTMenu::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    const platform::WindowRect all { 0, 0, width, height };
    // The region is rebuilt on every resize to match the new size and the rounding choice.
    SetWindowRegion(m_rounded ? platform::WindowRegion::RoundRect(all, CORNER, CORNER)
                              : platform::WindowRegion::RoundBottomRect(all, CORNER, CORNER));
}

void GTMenu::PaintMenu(GTPainter& painter) {
    const GTRect all = GTRect::FromSize(0, 0, m_width, m_height);
    // Painting order: the fill, then the outline, then the grid over both, and the entries last,
    // on top.
    painter.FillRect(all, m_colors.background);
    painter.DrawRoundRect(all, CORNER, CORNER, m_colors.outline);
    painter.DrawGrid(m_background, all);
    painter.SetFont(m_font);
    for (const auto& item : m_items) item->Paint(painter, item->index == m_hot);
}

void GTMenu::OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) {
    const GTRect covered =
        GTRect { area.left, area.top, area.right, area.bottom }.Intersect(GTRect::FromSize(0, 0, m_width, m_height));
    // Only the part of the damaged area inside the menu is painted; nothing is painted when that
    // part is empty.
    if (covered.IsEmpty()) return;
    GTPainter painter(surface, covered);
    painter.SetClipRect(covered);
    PaintMenu(painter);
}
