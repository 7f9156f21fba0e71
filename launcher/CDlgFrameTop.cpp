/*
 * Builds and runs the launcher's top bar as a layered window: creation adds the layered style,
 * builds the skinned buttons and labels, then applies a colour key and alpha. OnSize lays the
 * widgets out from the bar's width, hanging the window and link buttons from the right edge and
 * the page buttons from the left. Clicks open a browser link, switch pages through the owner, or
 * post a system command to the launcher's target. Hit testing makes every point off a button
 * caption, so a drag moves the bar, and OnMove then asks the owner to move the launcher, but only
 * once creation has succeeded (m_passMoves). A link that fails to open shows a notice that a
 * one-shot timer hides again.
 */
#include "launcher/CDlgFrameTop.h"

#include "base/Config.h"
#include "gt/GTSkinNames.h"
#include "gt/GTTextEngine.h"
#include "platform/ShellOpen.h"

namespace {

// Layout, for a bar of width W. The window buttons hang from the right edge, each 5 pixels left
// of the next; the link buttons likewise, further in and lower.
constexpr GTMargins BACKGROUND_CUT { 240, 0, 240, 0 };
constexpr GTRect GREETING_RECT { 20, 12, 160, 32 };
constexpr GTPoint NAME_AT { 20, 33 };
constexpr int WINDOW_BUTTONS_RIGHT = 20;
constexpr int WINDOW_BUTTONS_TOP = 8;
constexpr int LINK_BUTTONS_RIGHT = 60;
constexpr int LINK_BUTTONS_TOP = 33;
constexpr int BUTTON_GAP = 5;
// The notice about a link that did not open ends this far left of the news button.
constexpr int LINK_NOTICE_WIDTH = 200;
constexpr int LINK_NOTICE_GAP = 10;
constexpr GTPoint GAME_AT { 240, 28 };
constexpr int PAGE_BUTTON_GAP = 10;
// Where the bar lies in the launcher's client area.
constexpr GTPoint BAR_IN_FRAME { 1, 1 };

constexpr const char* FACE = "微软雅黑";
constexpr const char* GREETING = "Hi,欢迎您回来！";
constexpr int GREETING_HEIGHT = 20;
constexpr int GREETING_WEIGHT = 700;
// Colours as the platform writes them, red in the low byte.
constexpr GTColor GREETING_COLOR = 0x5E99C6;
constexpr GTColor NAME_COLOR = 0x969696;
constexpr int LINK_NOTICE_HEIGHT = 12;
constexpr int LINK_NOTICE_WEIGHT = 400;

// The only timer the bar starts; OnTimer ignores any other id.
constexpr std::uint32_t TIMER_LINK_NOTICE = 1;

// Places `button` at its own size with its top-left corner at (x, y).
void Place(GTButton& button, int x, int y) {
    // Keeps the button's current size and moves it only, so a skin loaded in CreateWidgets decides
    // each button's width.
    button.SetGeometry(GTRect::FromSize(x, y, button.Width(), button.Height()));
}

}  // namespace

CDlgFrameTop::CDlgFrameTop(CDlgFrameTopOwner& owner) : m_owner(owner) {}

GTRect CDlgFrameTop::PlaceFor(const GTRect& frame) {
    // For a launcher at (100, 50) that is 800 wide, this gives a bar at (101, 51), 798 wide and
    // HEIGHT high: one pixel in from the left, top and right edges.
    return GTRect::FromSize(frame.left + 1, frame.top + 1, frame.Width() - 2, HEIGHT);
}

bool CDlgFrameTop::CreateOver(GTWindow& frame) {
    return CreateHostWindow(PlaceFor(frame.GetWindowRect()), GT_HOST_WINDOW_CLASS, EX_STYLE, STYLE, &frame);
}

bool CDlgFrameTop::CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle,
                                    std::uint32_t style, GTWindow* parent) {
    // While the host window is being created, its first placement must not be taken for a drag;
    // the flag turns on only when creation succeeded.
    m_passMoves = false;
    const bool created = GTWindow::CreateHostWindow(rect, title, exStyle, style, parent);
    m_passMoves = created;
    return created;
}

int CDlgFrameTop::OnCreate() {
    // Returning -1 makes creation fail, so a bar without its widgets never appears.
    if (GTWindow::OnCreate() == -1) return -1;
    if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
    if (!CreateWidgets()) return -1;
    // The colour key and alpha are set only after the widgets exist.
    SetLayeredAttributes(COLOR_KEY, ALPHA, LWA_COLORKEY | LWA_ALPHA);
    return 0;
}

bool CDlgFrameTop::CreateWidgets() {
    m_background.SetSkin(skin::FRAME_TOP_BKG, BACKGROUND_CUT);
    Root().AddChild(&m_background);
    // The order is the painting order: the background first, the name button last.
    const std::pair<GTButton*, const char*> buttons[] = {
        { &m_news, skin::BNFRAME_BTN_NEWS },
        { &m_forum, skin::BNFRAME_BTN_FORUM },
        { &m_customerService, skin::BNFRAME_BTN_CUSTOMS },
        { &m_game, skin::BNFRAME_BTN_GAME },
        { &m_platform, skin::BNFRAME_BTN_KX },
        { &m_minimize, skin::LOGIN_ICON_BTNMIN },
        { &m_close, skin::LOGIN_ICON_BTNCLOSE },
        { &m_maximize, skin::LOGIN_ICON_BTNMAX },
        { &m_restore, skin::LOGIN_ICON_BTNRESTORE },
    };
    for (auto [button, name] : buttons) {
        button->SetSkinName(name);
        button->LoadSkin();
        Root().AddChild(button);
    }
    m_greeting.SetGeometry(GREETING_RECT);
    m_greeting.SetText(GREETING);
    m_greeting.SetFont(GREETING_HEIGHT, GREETING_WEIGHT, FACE);
    m_greeting.SetTextColor(GREETING_COLOR);
    Root().AddChild(&m_greeting);
    m_name.SetSkinName(skin::NAME_BTNNAME);
    m_name.LoadSkin();
    // An account given through SetAccount before the window exists was kept in m_account and
    // reaches the name button here.
    m_name.SetCaption(m_account);
    m_name.SetFont(FACE);
    m_name.SetTextColor(NAME_COLOR);
    m_name.SetTextFormat(GT_LABEL_FORMAT);
    Root().AddChild(&m_name);

    m_linkNotice.SetFont(LINK_NOTICE_HEIGHT, LINK_NOTICE_WEIGHT, FACE);
    m_linkNotice.SetTextColor(GREETING_COLOR);
    m_linkNotice.SetTextFormat(GT_DT_RIGHT | GT_DT_VCENTER | GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS);
    m_linkNotice.SetVisible(false);
    Root().AddChild(&m_linkNotice);

    // Each link button names a config key rather than a url, so the address is read afresh at
    // every click.
    m_news.Clicked.connect([this](GTWidget*) { OpenLink(config::NEWS_LINK); });
    m_forum.Clicked.connect([this](GTWidget*) { OpenLink(config::LAUNCHER_FORUM_LINK); });
    m_customerService.Clicked.connect([this](GTWidget*) { OpenLink(config::CUSTOMER_SERVICE_LINK); });
    m_game.Chosen.connect([this](GTWidget*) { SelectGamePage(); });
    m_platform.Chosen.connect([this](GTWidget*) { SelectPlatformPage(); });
    m_minimize.Clicked.connect(sigc::mem_fun(*this, &CDlgFrameTop::OnMinimize));
    m_close.Clicked.connect(sigc::mem_fun(*this, &CDlgFrameTop::OnCloseButton));
    m_maximize.Clicked.connect(sigc::mem_fun(*this, &CDlgFrameTop::OnMaximizeOrRestore));
    m_restore.Clicked.connect(sigc::mem_fun(*this, &CDlgFrameTop::OnMaximizeOrRestore));
    m_name.Clicked.connect(sigc::mem_fun(*this, &CDlgFrameTop::OnNameButton));
    // The buttons are pictures only: each says what it does once the pointer rests on it.
    for (auto [button, tip] : { std::pair<GTButton*, const char*> { &m_news, "新闻" },
                                { &m_forum, "论坛" },
                                { &m_customerService, "客服" },
                                { &m_minimize, "最小化" },
                                { &m_maximize, "最大化" },
                                { &m_restore, "还原" },
                                { &m_close, "关闭" } })
        button->SetTooltip(tip);
    // Right after creation, only one of maximise and restore is visible, matching the owner's
    // state.
    UpdateMaximizeButton();
    return true;
}

void CDlgFrameTop::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    // With width W = 800 and a close button 30 wide, close's left edge is 800 - 20 - 30 = 750, and
    // a 30-wide maximise sits at 750 - 5 - 30 = 715.
    m_background.SetGeometry(GTRect::FromSize(0, 0, width, height));
    m_greeting.SetGeometry(GREETING_RECT);
    Place(m_name, NAME_AT.x, NAME_AT.y);

    Place(m_close, width - WINDOW_BUTTONS_RIGHT - m_close.Width(), WINDOW_BUTTONS_TOP);
    const int closeLeft = m_close.Geometry().left;
    Place(m_maximize, closeLeft - BUTTON_GAP - m_maximize.Width(), WINDOW_BUTTONS_TOP);
    // Restore is placed at the same right edge as maximise, since only one of them shows at a
    // time.
    Place(m_restore, closeLeft - BUTTON_GAP - m_restore.Width(), WINDOW_BUTTONS_TOP);
    // Minimise hangs from maximise's left edge, not from restore's.
    Place(m_minimize, m_maximize.Geometry().left - BUTTON_GAP - m_minimize.Width(), WINDOW_BUTTONS_TOP);

    Place(m_customerService, width - LINK_BUTTONS_RIGHT - m_customerService.Width(), LINK_BUTTONS_TOP);
    Place(m_forum, m_customerService.Geometry().left - BUTTON_GAP - m_forum.Width(), LINK_BUTTONS_TOP);
    Place(m_news, m_forum.Geometry().left - BUTTON_GAP - m_news.Width(), LINK_BUTTONS_TOP);
    // If the news button's left edge is 500, the notice spans x 290 to 490 and matches the link
    // buttons' row in top and height.
    const int noticeRight = m_news.Geometry().left - LINK_NOTICE_GAP;
    m_linkNotice.SetGeometry(
        GTRect { noticeRight - LINK_NOTICE_WIDTH, LINK_BUTTONS_TOP, noticeRight, LINK_BUTTONS_TOP + m_news.Height() });

    Place(m_game, GAME_AT.x, GAME_AT.y);
    // The platform tab follows the game tab's right edge, so a wider game picture pushes it along.
    Place(m_platform, m_game.Geometry().right + PAGE_BUTTON_GAP, GAME_AT.y);
    // Resizing may follow a maximise or restore, so the matching button is picked again here.
    UpdateMaximizeButton();
}

void CDlgFrameTop::OpenLink(const ConfigString& link) { OpenLink(ReadConfigUrl(link)); }

void CDlgFrameTop::OpenLink(const std::string& url) {
    // The callback runs only when the link did not open. It shows the platform's message and
    // starts the timer that hides it after LINK_NOTICE_MS.
    platform::OpenLink(url, [this](const std::string& message) {
        m_linkNotice.SetText(message);
        m_linkNotice.SetVisible(true);
        SetTimer(TIMER_LINK_NOTICE, LINK_NOTICE_MS);
    });
}

void CDlgFrameTop::OnTimer(std::uint32_t id) {
    if (id != TIMER_LINK_NOTICE) return;
    // Killing the timer makes it fire once; any other id is left for others.
    KillTimer(TIMER_LINK_NOTICE);
    m_linkNotice.SetVisible(false);
}

// The move can come from a maximise or restore of the launcher, so the button is refreshed as well
// as the place.
void CDlgFrameTop::FollowFrame(const GTRect& frame) {
    MoveWindow(PlaceFor(frame));
    UpdateMaximizeButton();
}

// ---- what the launcher calls ----

void CDlgFrameTop::SetAccount(const std::string& account) {
    m_account = account;
    m_name.SetCaption(account);
}

void CDlgFrameTop::SelectGamePage() {
    // Both radio buttons are set explicitly, because the launcher can call this itself without any
    // click.
    m_game.SetChecked(true);
    m_platform.SetChecked(false);
    m_owner.ShowHallPage();
}

void CDlgFrameTop::SelectPlatformPage() {
    m_platform.SetChecked(true);
    m_game.SetChecked(false);
    m_owner.ShowPlatformPage();
}

void CDlgFrameTop::UpdateMaximizeButton() {
    const bool maximized = m_owner.IsFrameMaximized();
    m_maximize.SetVisible(!maximized);
    m_restore.SetVisible(maximized);
}

// ---- button actions ----

void CDlgFrameTop::PostToFrame(std::uint32_t command) {
    // Posting rather than calling lets the click handler return before the launcher acts on the
    // command.
    platform::MessageQueue::Instance().Post(m_owner.FrameTarget(), WM_SYSCOMMAND, command);
}

void CDlgFrameTop::OnMinimize(GTWidget*) { PostToFrame(SC_MINIMIZE); }

void CDlgFrameTop::OnCloseButton(GTWidget*) { PostToFrame(SC_CLOSE); }

void CDlgFrameTop::OnMaximizeOrRestore(GTWidget*) {
    // The command is chosen from the owner's state at click time, not from which of the two
    // buttons was visible.
    PostToFrame(m_owner.IsFrameMaximized() ? SC_RESTORE : SC_MAXIMIZE);
}

void CDlgFrameTop::OnNameButton(GTWidget*) {
    const GTRect& button = m_name.Geometry();
    // Turns bar coordinates into the launcher's client coordinates: a name button at (20, 33)
    // becomes (21, 34).
    m_owner.ShowAccountMenu(button.Offset(BAR_IN_FRAME.x, BAR_IN_FRAME.y));
}

// ---- window behaviour ----

void CDlgFrameTop::OnClose() { PostToFrame(SC_CLOSE); }

int CDlgFrameTop::OnHitTest(int x, int y) {
    // Restore is listed beside maximise: it stands at the same place, but its picture may be
    // wider.
    const GTButton* const buttons[] = { &m_minimize, &m_close,           &m_maximize, &m_restore,  &m_news,
                                        &m_forum,    &m_customerService, &m_game,     &m_platform, &m_name };
    for (const GTButton* button : buttons) {
        // A point on any button is client area, so the click reaches the widget instead of
        // starting a drag.
        if (button->Geometry().Contains(x, y)) return HTCLIENT;
    }
    return HTCAPTION;
}

bool CDlgFrameTop::OnNcMouseDown(int zone, const platform::MouseInput& input) {
    // Returning false leaves anything but the left button to default handling.
    if (input.button != platform::MouseButton::Left) return false;
    if (input.doubleClick && zone == HTCAPTION) {
        OnMaximizeOrRestore(nullptr);
        return true;
    }
    // A maximised launcher stays where it is.
    return m_owner.IsFrameMaximized();
}

void CDlgFrameTop::OnMove(int x, int y) {
    // The bar sits one pixel inside the launcher, so a bar moved to (101, 51) puts the launcher at
    // (100, 50).
    if (m_passMoves) m_owner.MoveFrameTo(x - 1, y - 1);
}
