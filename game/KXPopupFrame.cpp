#include "game/KXPopupFrame.h"

#include "game/GameFrameLayout.h"
#include "game/GameMessages.h"
#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "gt/GTTextEngine.h"

namespace {

// Layout, for a client area of W × H.
constexpr GTPoint CAPTION_AT { 33, 7 };
constexpr GTSize CAPTION_SIZE { 330, 20 };
constexpr int CLOSE_RIGHT_MARGIN = 8;
constexpr int BUTTON_TOP = 10;
constexpr int BUTTON_GAP = 5;
// The inner frame keeps the same border from the window's sides and bottom: the background's
// bottom band is the main window's status bar, which a pop-up has not, so the frame covers it.
constexpr int FRAME_SIDE = 2;
constexpr int FRAME_TOP = 35;
constexpr int FRAME_BOTTOM = FRAME_SIDE;
constexpr int REGION_CORNER = 4;

// Hit test: the caption band, and the button strip at its right end that is never a caption.
constexpr int CAPTION_HEIGHT = 53;
constexpr int BUTTON_STRIP_WIDTH = 117;
constexpr int BUTTON_STRIP_HEIGHT = 26;

// The caption's text.
constexpr const char* CAPTION_FACE = "微软雅黑";
constexpr int CAPTION_FONT_HEIGHT = 20;
constexpr int CAPTION_FONT_WEIGHT = 700;
constexpr GTColor CAPTION_COLOR = 0xA5C0D1;
constexpr unsigned CAPTION_FORMAT = GT_DT_SINGLELINE | GT_DT_NOPREFIX | GT_DT_END_ELLIPSIS;  // 0x8820

constexpr const char* BLANK_PAGE = "about:blank";
// A page chooses its title: longer ones are cut (at a character boundary), which a 330-pixel
// caption never shows anyway.
constexpr std::size_t MAX_TITLE_BYTES = 1024;

std::string CutTitle(const std::string& title) {
    if (title.size() <= MAX_TITLE_BYTES) return title;
    std::size_t end = MAX_TITLE_BYTES;
    // Back to the first byte of a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    return title.substr(0, end);
}

// Places `button` at its own size with its right edge at `right`.
void PlaceRightAligned(GTButton& button, int right, int top) {
    button.SetGeometry(GTRect::FromSize(right - button.Width(), top, button.Width(), button.Height()));
}

}  // namespace

KXPopupFrame::KXPopupFrame() = default;

KXPopupFrame::~KXPopupFrame() {
    m_closedNotified = true;
    m_closeWindowSlot.Reset();
    // Here, not in the base: the window's end must still reach OnDestroy, which releases the
    // browser before the view goes.
    DestroyWindow();
}

void KXPopupFrame::Navigate(const std::string& url) {
    if (IsWindow()) m_view.Navigate(url);
}

void KXPopupFrame::SetTitle(const std::string& title) {
    m_title = CutTitle(title);
    SetWindowText(m_title);
    m_caption.SetText(m_title);
}

// ---- creation and destruction ----

int KXPopupFrame::OnCreate() {
    if (GTWindow::OnCreate() == -1) return -1;
    ModifyStyleEx(0, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    // The page of this pop-up's own view, and no other, closes it.
    m_closeWindowSlot = TheBridge().Register<BridgeSlot::CloseWindow>([this] { NotifyClosed(); }, &m_view);
    if (platform::Window* host = Host(); host && (GetStyle() & WS_THICKFRAME))
        host->SetMinimumTrackSize(MIN_WIDTH - 1, MIN_HEIGHT - 1);

    // Without a browser (no desktop) the pop-up still has its frame.
    m_view.Create(*this, GTRect {});
    m_view.SetExternal(&TheBridge());
    m_view.ShowWindow(true);
    m_view.TitleChanged.connect(sigc::mem_fun(*this, &KXPopupFrame::OnTitle));
    m_view.NewWindowRequestedUrl.connect(sigc::mem_fun(*this, &KXPopupFrame::OnNewWindow));
    m_view.ProgressChanged.connect(sigc::mem_fun(*this, &KXPopupFrame::OnProgress));
    m_view.EnableLoadingIndicator();
    if (!CreateWidgets()) return -1;
    m_view.Navigate(BLANK_PAGE);
    return 0;
}

bool KXPopupFrame::CreateWidgets() {
    m_background.SetSkin(skin::POPUPFRAME_BKG);
    Root().AddChild(&m_background);
    m_innerFrame.SetSkin(skin::CHATPANEL_CTRLFRAME);
    Root().AddChild(&m_innerFrame);
    for (auto [button, name] :
         { std::pair { &m_minimize, skin::LOGIN_ICON_BTNMIN }, std::pair { &m_close, skin::LOGIN_ICON_BTNCLOSE } }) {
        button->SetSkinName(name);
        button->LoadSkin();
        Root().AddChild(button);
    }
    m_caption.SetFont(CAPTION_FONT_HEIGHT, CAPTION_FONT_WEIGHT, CAPTION_FACE);
    m_caption.SetTextColor(CAPTION_COLOR);
    m_caption.SetTextFormat(CAPTION_FORMAT);
    m_caption.SetShadow(false);
    const GTRect& at = m_caption.Geometry();
    m_caption.SetGeometry(GTRect::FromSize(at.left, at.top, CAPTION_SIZE.width, CAPTION_SIZE.height));
    m_caption.SetVisible(true);
    Root().AddChild(&m_caption);

    m_minimize.Clicked.connect([this](GTWidget*) { ShowWindow(SW_MINIMIZE); });
    m_close.Clicked.connect([this](GTWidget*) { DestroyWindow(); });
    return true;
}

void KXPopupFrame::OnDestroy() {
    m_closeWindowSlot.Reset();
    m_view.Destroy();
    NotifyClosed();
}

void KXPopupFrame::NotifyClosed() {
    if (m_closedNotified || !m_owner) return;
    m_closedNotified = true;
    // No payload: wParam is this pop-up, which the owner only compares with the pop-ups it holds.
    platform::MessageQueue::Instance().Post(m_owner, WM_POPUP_CLOSED, reinterpret_cast<std::uintptr_t>(this), 0);
}

// ---- the page's signals ----

std::optional<std::string> KXPopupFrame::CaptionForTitle(const std::string& title) {
    if (title == BLANK_PAGE) return std::nullopt;
    const std::string prefix = TITLE_PREFIX;
    if (title.compare(0, prefix.size(), prefix) == 0) return CutTitle(title.substr(prefix.size()));
    return CutTitle(title);
}

void KXPopupFrame::OnTitle(const std::string&) {
    // The document's own title decides, as it stands when the change is heard.
    if (std::optional<std::string> caption = CaptionForTitle(m_view.GetDocumentTitle())) SetTitle(*caption);
}

bool KXPopupFrame::ProgressShowsView(bool& firstProgress, long progress, long maximum) {
    if (firstProgress) {
        if (progress == 0 && maximum == 0) firstProgress = false;
        return false;
    }
    return progress >= maximum || progress == -1;
}

void KXPopupFrame::OnProgress(long progress, long maximum) {
    if (ProgressShowsView(m_firstProgress, progress, maximum) && !m_view.IsWindowVisible()) m_view.ShowWindow(true);
}

void KXPopupFrame::OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url) {
    if (!m_newWindowHook) {
        cancel = true;
        return;
    }
    // The hook may destroy this pop-up: it runs from a copy, and nothing of the pop-up is touched
    // after it.
    NewWindowHook hook = m_newWindowHook;
    hook(*this, target, cancel, url);
}

// ---- frame ----

void KXPopupFrame::OnSize(int type, int width, int height) {
    m_background.SetGeometry(GTRect { 0, 0, width, height });
    m_caption.SetGeometry(GTRect::FromSize(CAPTION_AT.x, CAPTION_AT.y, m_caption.Width(), m_caption.Height()));
    PlaceRightAligned(m_close, width - CLOSE_RIGHT_MARGIN, BUTTON_TOP);
    PlaceRightAligned(m_minimize, m_close.Geometry().left - BUTTON_GAP, BUTTON_TOP);
    const Layout layout = LayoutFor(width, height);
    m_innerFrame.SetGeometry(layout.frame);
    m_view.MoveWindow(layout.view);
    // The shape reaches one pixel beyond the window so that only the corners are cut.
    SetWindowRegion(platform::WindowRegion::RoundRect({ 0, 0, width + 1, height + 1 }, REGION_CORNER, REGION_CORNER));
    GTWindow::OnSize(type, width, height);
}

KXPopupFrame::Layout KXPopupFrame::LayoutFor(int width, int height) {
    const GTRect frame { FRAME_SIDE, FRAME_TOP, width - FRAME_SIDE, height - FRAME_BOTTOM };
    // The page lies inside the frame, below its top line.
    return Layout { frame, GTRect { frame.left, frame.top + 1, frame.right, frame.bottom } };
}

int KXPopupFrame::HitTestAt(int x, int y, int width, int height) {
    if (const int zone = FrameResizeZone(x, y, width, height); zone != HTNOWHERE) return zone;
    const GTRect caption { 0, 0, width, CAPTION_HEIGHT };
    const GTRect buttons { width - BUTTON_STRIP_WIDTH, 0, width, BUTTON_STRIP_HEIGHT };
    if (caption.Contains(x, y) && !buttons.Contains(x, y)) return HTCAPTION;
    return HTCLIENT;
}

int KXPopupFrame::OnHitTest(int x, int y) {
    const GTRect client = GetClientRect();
    return HitTestAt(x, y, client.Width(), client.Height());
}

bool KXPopupFrame::OnNcMouseDown(int zone, const platform::MouseInput& input) {
    return input.button == platform::MouseButton::Left &&
           GameFrameSwallowsNcPress(IsMaximized(), zone, input.doubleClick);
}
