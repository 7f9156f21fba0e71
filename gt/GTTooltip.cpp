#include "gt/GTTooltip.h"

#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"
#include "gt/GTTextEngine.h"
#include "gt/GTWidget.h"

namespace {

constexpr unsigned ONE_LINE_FORMAT = GT_DT_LEFT | GT_DT_NOPREFIX;
constexpr unsigned WRAPPED_FORMAT = ONE_LINE_FORMAT | GT_DT_WORDBREAK;

// The colours a skin may give a tooltip: its own name first, then the theme's.
struct SkinColor {
    const char* name;
    const char* fallback;
    GTColor GTTooltipColors::*field;
};
constexpr SkinColor SKIN_COLORS[] = {
    { "tooltip.background", "theme.chrome", &GTTooltipColors::background },
    { "tooltip.border", "theme.gold", &GTTooltipColors::border },
    { "tooltip.text", nullptr, &GTTooltipColors::text },
};

// A text that fits on one line stays on it; a wider one wraps at the widest allowed line.
unsigned TextFormat(const std::string& text) {
    GTRect line = GTRect::FromSize(0, 0, GTTooltip::MAX_TEXT_WIDTH, 0);
    GTTextEngine::DrawText(nullptr, GTTooltip::FONT, text, line, ONE_LINE_FORMAT | GT_DT_CALCRECT, 0);
    return line.Width() > GTTooltip::MAX_TEXT_WIDTH ? WRAPPED_FORMAT : ONE_LINE_FORMAT;
}

constexpr int FRAME = GTTooltip::PADDING + GTTooltip::BORDER;

}  // namespace

const GTFont GTTooltip::FONT { "微软雅黑", 12, 400 };

GTTooltip::GTTooltip() = default;

GTTooltip::~GTTooltip() {
    m_delay.Stop();
    Observe(nullptr);
}

GTSize GTTooltip::Measure(const std::string& text) {
    GTRect extent = GTRect::FromSize(0, 0, MAX_TEXT_WIDTH, 0);
    GTTextEngine::DrawText(nullptr, FONT, text, extent, TextFormat(text) | GT_DT_CALCRECT, 0);
    return GTSize { extent.Width() + 2 * FRAME, extent.Height() + 2 * FRAME };
}

// ---- following the pointer ----

void GTTooltip::Hover(GTWindow* owner, GTWidget* widget) {
    m_owner = owner;
    if (widget == m_target) return;
    Hide();
    m_target = widget;
    if (m_target) m_delay.Start(SHOW_DELAY_MS, [this] { Show(); });
}

void GTTooltip::Dismiss() { Hide(); }

void GTTooltip::Forget() {
    Hide();
    m_target = nullptr;
}

void GTTooltip::TextChanged(GTWidget* widget) {
    if (m_shown && widget == m_target) Show();
}

void GTTooltip::Show() {
    // The pointer may have moved on while the delay ran; the window may be gone or hidden.
    if (!m_owner || !m_target || m_owner->TooltipWidget() != m_target || !m_owner->IsWindowVisible() ||
        m_owner->IsMinimized() || m_target->Tooltip().empty()) {
        Hide();
        return;
    }
    if (!IsWindow() && !CreateHostWindow(GTRect::FromSize(0, 0, 1, 1), WINDOW_TITLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                                         WS_POPUP, m_owner))
        return;
    Observe(m_owner->Host());
    LoadSkinColors();
    m_text = m_target->Tooltip();
    m_size = Measure(m_text);

    const GTRect anchor = m_target->WindowRect();
    int x = anchor.left, y = anchor.top;
    m_owner->ClientToScreen(x, y);
    const platform::PopupAnchor onScreen { platform::WindowRect { x, y, x + anchor.Width(), y + anchor.Height() },
                                           platform::PopupSide::Below, 0, 0 };
    const platform::WindowRect placed =
        platform::PlacePopup(onScreen, m_size.width, m_size.height, platform::Window::WorkAreaAt(x, y));
    m_screen = GTRect { placed.left, placed.top, placed.right, placed.bottom };
    MoveWindow(m_screen);
    platform::PopupAnchor local = onScreen;
    local.rect = platform::WindowRect { anchor.left, anchor.top, anchor.right, anchor.bottom };
    // Shown without the grab: the tooltip never takes the mouse or the keyboard.
    Host()->ShowBeside(*m_owner->Host(), local, false);
    m_shown = true;
    InvalidateWindow();
}

void GTTooltip::Hide() {
    m_delay.Stop();
    if (!m_shown) return;
    m_shown = false;
    ShowWindow(SW_HIDE);
}

void GTTooltip::Observe(platform::Window* window) {
    if (window == m_observed) return;
    if (m_observed) m_observed->RemoveObserver(this);
    m_observed = window;
    if (m_observed) m_observed->AddObserver(this);
}

void GTTooltip::OnWindowShown(platform::Window&, bool shown) {
    if (!shown) Dismiss();
}

void GTTooltip::OnWindowResized(platform::Window&, int type, int, int) {
    if (type == SIZE_MINIMIZED) Dismiss();
}

void GTTooltip::OnWindowDestroyed(platform::Window&) {
    // The owner's window goes, and the tooltip's, which belongs to it, with it.
    m_observed = nullptr;
    Forget();
    DestroyWindow();
}

// ---- painting ----

void GTTooltip::LoadSkinColors() {
    const GTResourceManager& skin = GTResourceManager::Instance();
    for (const SkinColor& color : SKIN_COLORS) {
        std::uint32_t rgb = 0;
        if (skin.FindColor(color.name, rgb) || (color.fallback && skin.FindColor(color.fallback, rgb)))
            m_colors.*color.field =
                GTRgb(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
    }
}

void GTTooltip::PaintTooltip(GTPainter& painter, const std::string& text, GTSize size) const {
    const GTRect all = GTRect::FromSize(0, 0, size.width, size.height);
    painter.FillRect(all, m_colors.background);
    painter.FrameRect(all, m_colors.border);
    painter.SetFont(FONT);
    painter.SetTextColor(m_colors.text);
    painter.DrawText(text, GTRect { FRAME, FRAME, size.width - FRAME, size.height - FRAME }, TextFormat(text));
}

void GTTooltip::OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) {
    const GTRect covered = GTRect { area.left, area.top, area.right, area.bottom }.Intersect(
        GTRect::FromSize(0, 0, m_size.width, m_size.height));
    if (covered.IsEmpty()) return;
    GTPainter painter(surface, covered);
    painter.SetClipRect(covered);
    PaintTooltip(painter, m_text, m_size);
}

void GTTooltip::OnMove(int x, int y) {
    // Where the desktop put the tooltip, which may differ from where it was asked to go.
    if (m_shown) m_screen = GTRect::FromSize(x, y, m_size.width, m_size.height);
}

void GTTooltip::OnCreateParams(platform::WindowCreateParams& params) {
    // The window manager must neither place, stack nor focus a tooltip: it opens where it is put,
    // over everything, and never has the keyboard.
    params.unmanaged = true;
}
