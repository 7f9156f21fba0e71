#include "gt/GTShandowCtrl.h"

#include <map>
#include <vector>

#include "gt/GTWindow.h"
#include "platform/Composition.h"
#include "platform/WindowSurface.h"

namespace {

struct Shadows {
    bool ready { false };
    // Every attached target and its shadow.
    std::map<const platform::Window*, GTShandowCtrl*> targets;
};

Shadows& ProcessShadows() {
    static Shadows shadows;
    return shadows;
}

GTRect ToGT(const platform::WindowRect& r) { return GTRect { r.left, r.top, r.right, r.bottom }; }
platform::WindowRect ToPlatform(const GTRect& r) { return platform::WindowRect { r.left, r.top, r.right, r.bottom }; }

}  // namespace

// The shadow window's client: it paints nothing (its picture is pushed) and never closes by
// itself.
class GTShandowCtrl::ShadowClient : public platform::WindowClient {
public:
    void OnClose() override {}
};

bool GTShandowCtrl::InitShadows() {
    Shadows& shadows = ProcessShadows();
    if (shadows.ready) return true;
    unsigned watch = platform::WatchComposition([] {
        // A shadow may go while another one changes: look each one up again before its turn.
        std::vector<const platform::Window*> targets;
        for (const auto& [target, control] : ProcessShadows().targets) targets.push_back(target);
        for (const platform::Window* target : targets) {
            if (GTShandowCtrl* control = Find(target)) control->OnCompositionChanged();
        }
    });
    shadows.ready = watch != 0;
    return shadows.ready;
}

GTShandowCtrl* GTShandowCtrl::Find(const platform::Window* target) {
    auto& targets = ProcessShadows().targets;
    auto found = targets.find(target);
    return found == targets.end() ? nullptr : found->second;
}

GTShandowCtrl::GTShandowCtrl() = default;
GTShandowCtrl::~GTShandowCtrl() { Detach(); }

bool GTShandowCtrl::Attach(GTWindow& target) { return Attach(target.Host()); }

bool GTShandowCtrl::Attach(platform::Window* target) {
    if (!ProcessShadows().ready || !target || !target->IsAlive() || Find(target)) return false;
    Detach();
    m_target = target;
    ProcessShadows().targets[target] = this;
    target->AddObserver(this);
    m_status = STATUS_ENABLED;
    if (platform::IsCompositionEnabled()) {
        m_status |= STATUS_COMPOSITED;
        MakeShadowWindow();
    }
    m_lastWidth = target->ClientWidth();
    m_lastHeight = target->ClientHeight();
    Update();
    return true;
}

void GTShandowCtrl::Detach() {
    if (m_target) m_target->RemoveObserver(this);
    ForgetTarget();
}

void GTShandowCtrl::ForgetTarget() {
    if (m_target) {
        auto& targets = ProcessShadows().targets;
        auto found = targets.find(m_target);
        if (found != targets.end() && found->second == this) targets.erase(found);
    }
    DropShadowWindow();
    m_target = nullptr;
    m_status = 0;
    m_redrawOnPaint = false;
}

platform::Window* GTShandowCtrl::ShadowWindow() const {
    return m_shadow && m_shadow->IsAlive() ? m_shadow.get() : nullptr;
}

bool GTShandowCtrl::MakeShadowWindow() {
    if (ShadowWindow()) return true;
    if (!m_target) return false;
    platform::WindowCreateParams params;
    params.style = platform::WS_POPUP;
    params.exStyle = platform::WS_EX_LAYERED | platform::WS_EX_TRANSPARENT | platform::WS_EX_TOOLWINDOW;
    params.parent = m_target;
    // A menu's shadow is as unmanaged as the menu, so that both stay where they are put.
    params.unmanaged = m_target->IsUnmanaged();
    if (!m_client) m_client = std::make_unique<ShadowClient>();
    return platform::Window::Create(*m_client, params, m_shadow);
}

void GTShandowCtrl::DropShadowWindow() {
    if (m_shadow) m_shadow->Destroy();
    m_shadow.reset();
    m_status &= ~STATUS_SHADOW_VISIBLE;
}

void GTShandowCtrl::ShowShadow(bool show) {
    platform::Window* shadow = ShadowWindow();
    if (!shadow) return;
    if (show) {
        shadow->Show(platform::SW_SHOWNOACTIVATE);
    } else {
        shadow->Show(platform::SW_HIDE);
    }
}

void GTShandowCtrl::Update() {
    m_status &= STATUS_ENABLED | STATUS_COMPOSITED;
    if ((m_status & STATUS_ENABLED) && (m_status & STATUS_COMPOSITED) && m_target && m_target->IsVisible()) {
        m_status |= STATUS_TARGET_VISIBLE;
        if (!m_target->IsMaximized() && !m_target->IsMinimized()) m_status |= STATUS_SHADOW_VISIBLE;
    }
    if (m_status & STATUS_SHADOW_VISIBLE) {
        Redraw();
        ShowShadow(true);
    } else {
        ShowShadow(false);
    }
}

void GTShandowCtrl::Redraw() {
    platform::Window* shadow = ShadowWindow();
    if (!shadow || !m_target) return;
    const int width = m_target->ClientWidth(), height = m_target->ClientHeight();
    const GTRect place = ShadowRectFor(m_style, ToGT(m_target->Bounds()));
    if (place.IsEmpty()) {
        ShowShadow(false);
        return;
    }
    static const platform::WindowRegion wholeWindow;
    std::unique_ptr<GTImage> picture =
        MakeShadowPicture(m_style, width, height, m_target->HasRegion() ? m_target->Region() : wholeWindow);
    shadow->SetBounds(ToPlatform(place));
    shadow->Surface().PushLayered(picture->Surface());
    m_redrawOnPaint = false;
}

void GTShandowCtrl::Follow() {
    platform::Window* shadow = ShadowWindow();
    if (!shadow || !m_target) return;
    const GTRect place = ShadowRectFor(m_style, ToGT(m_target->Bounds()));
    const platform::WindowRect now = shadow->Bounds();
    shadow->SetBounds(
        platform::WindowRect { place.left, place.top, place.left + now.Width(), place.top + now.Height() });
}

void GTShandowCtrl::OnCompositionChanged() {
    if (platform::IsCompositionEnabled()) {
        m_status |= STATUS_COMPOSITED;
        MakeShadowWindow();
    } else {
        m_status &= ~STATUS_COMPOSITED;
        DropShadowWindow();
    }
    Update();
}

// ---- the target's changes ----

void GTShandowCtrl::OnWindowMoved(platform::Window&) {
    // The picture stays the same: only its place changes.
    if (m_status & STATUS_SHADOW_VISIBLE) Follow();
}

void GTShandowCtrl::OnWindowResized(platform::Window&, int type, int width, int height) {
    if (!(m_status & STATUS_ENABLED) || !(m_status & STATUS_COMPOSITED)) return;
    if (type == platform::SIZE_MAXIMIZED || type == platform::SIZE_MINIMIZED) {
        ShowShadow(false);
        m_status &= ~STATUS_SHADOW_VISIBLE;
    } else if (m_target && m_target->IsVisible()) {
        m_status |= STATUS_TARGET_VISIBLE;
        if (!(m_status & STATUS_SHADOW_VISIBLE)) {
            m_status |= STATUS_SHADOW_VISIBLE;
            Redraw();
            ShowShadow(true);
        } else if (width <= m_lastWidth && height <= m_lastHeight) {
            // A shadow never lags outside a shrinking window; a growing one is redrawn once the
            // window has painted at its new size, which hides the lag.
            Redraw();
        } else {
            m_redrawOnPaint = true;
        }
    }
    m_lastWidth = width;
    m_lastHeight = height;
}

void GTShandowCtrl::OnWindowPainted(platform::Window&) {
    if (m_redrawOnPaint) Redraw();
}

void GTShandowCtrl::OnWindowShown(platform::Window&, bool shown) {
    if (!(m_status & STATUS_ENABLED) || !(m_status & STATUS_COMPOSITED)) return;
    if (shown) {
        m_status |= STATUS_SHADOW_VISIBLE | STATUS_TARGET_VISIBLE;
        Redraw();
        ShowShadow(true);
    } else {
        ShowShadow(false);
        m_status &= ~(STATUS_SHADOW_VISIBLE | STATUS_TARGET_VISIBLE);
    }
}

void GTShandowCtrl::OnWindowDestroyed(platform::Window&) {
    // The platform forgets its observers of a window that goes.
    ForgetTarget();
}
