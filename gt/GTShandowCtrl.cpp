/*
 * Keeps a drop-shadow picture in the margin of each attached target window, in step with that
 * window and with the compositor. One process-wide map ties each target to its control: Attach
 * adds the entry and registers the control as the target's observer, and ForgetTarget removes it.
 * The status bits gate drawing. Update and the observer callbacks set SHADOW_VISIBLE only while
 * ENABLED and COMPOSITED hold and the target is shown and neither maximised nor minimised; Redraw
 * then builds the picture with MakeShadowPicture and hands it to the target. InitShadows must
 * succeed before any Attach.
 */
#include "gt/GTShandowCtrl.h"

#include <map>
#include <vector>

#include "gt/GTWindow.h"
#include "platform/Composition.h"
#include "platform/WindowSurface.h"

namespace {

// Turns true once the composition watch is installed; Attach refuses every target until then.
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

}  // namespace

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
    // A zero watch id counts as failure, so ready stays false and a later call tries again.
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
    // A target already in the map is refused, so one window never has two controls. Detach runs
    // only after these checks, so a refused call keeps the old attachment.
    if (!ProcessShadows().ready || !target || !target->IsAlive() || Find(target)) return false;
    Detach();
    m_target = target;
    ProcessShadows().targets[target] = this;
    target->AddObserver(this);
    m_status = STATUS_ENABLED;
    if (platform::IsCompositionEnabled()) m_status |= STATUS_COMPOSITED;
    // These sizes are the reference for OnWindowResized's test of whether the window shrank or
    // grew.
    m_lastWidth = target->ClientWidth();
    m_lastHeight = target->ClientHeight();
    Update();
    return true;
}

void GTShandowCtrl::Detach() {
    if (m_target) m_target->RemoveObserver(this);
    ForgetTarget(true);
}

void GTShandowCtrl::ForgetTarget(bool takeAway) {
    if (m_target) {
        auto& targets = ProcessShadows().targets;
        auto found = targets.find(m_target);
        // The entry is erased only when it maps to this control.
        if (found != targets.end() && found->second == this) targets.erase(found);
        if (takeAway) HideShadow();
    }
    m_target = nullptr;
    // Clearing ENABLED makes every later observer callback return at its first check.
    m_status = 0;
    m_redrawOnPaint = false;
}

platform::WindowRect GTShandowCtrl::ShadowRect() const {
    return m_target && (m_status & STATUS_SHADOW_VISIBLE) ? m_target->MarginPictureRect() : platform::WindowRect {};
}

void GTShandowCtrl::HideShadow() {
    if (m_target && m_target->IsAlive()) m_target->SetMarginPicture(nullptr, 0, 0);
    m_status &= ~STATUS_SHADOW_VISIBLE;
}

void GTShandowCtrl::Update() {
    // Keeps only ENABLED and COMPOSITED; the two visibility bits are worked out afresh below.
    m_status &= STATUS_ENABLED | STATUS_COMPOSITED;
    if ((m_status & STATUS_ENABLED) && (m_status & STATUS_COMPOSITED) && m_target && m_target->IsVisible()) {
        m_status |= STATUS_TARGET_VISIBLE;
        if (!m_target->IsMaximized() && !m_target->IsMinimized()) m_status |= STATUS_SHADOW_VISIBLE;
    }
    if (m_status & STATUS_SHADOW_VISIBLE) {
        Redraw();
    } else {
        HideShadow();
    }
}

// Unlike Update, this does not ask whether the target is visible, so it works on a hidden target.
void GTShandowCtrl::Prepare() {
    if (!(m_status & STATUS_ENABLED) || !(m_status & STATUS_COMPOSITED) || !m_target) return;
    if (m_target->IsMaximized() || m_target->IsMinimized()) return;
    m_status |= STATUS_SHADOW_VISIBLE;
    Redraw();
}

void GTShandowCtrl::Redraw() {
    if (!m_target) return;
    const int width = m_target->ClientWidth(), height = m_target->ClientHeight();
    const platform::WindowRect bounds = m_target->Bounds();
    const GTRect place = ShadowRectFor(m_style, ToGT(bounds));
    // With a negative size the rectangle can vanish: a 15-pixel-wide window with size −10 gives
    // right − left = 15 − 20 = −5, and the old picture is removed instead.
    if (place.IsEmpty()) {
        HideShadow();
        return;
    }
    static const platform::WindowRegion wholeWindow;
    std::unique_ptr<GTImage> picture =
        MakeShadowPicture(m_style, width, height, m_target->HasRegion() ? m_target->Region() : wholeWindow);
    // The offsets are relative to the target's bounds: with xOffset 5 and size 0 the picture
    // starts 5 pixels right of the window's left edge.
    m_target->SetMarginPicture(picture->Surface(), place.left - bounds.left, place.top - bounds.top);
    // Any redraw deferred by a growing resize is now done.
    m_redrawOnPaint = false;
}

void GTShandowCtrl::OnCompositionChanged() {
    if (platform::IsCompositionEnabled()) {
        m_status |= STATUS_COMPOSITED;
    } else {
        m_status &= ~STATUS_COMPOSITED;
        HideShadow();
    }
    Update();
}

// ---- the target's changes ----

void GTShandowCtrl::OnWindowMoved(platform::Window&) {
    // The shadow is part of its window: the move carried it along.
}

void GTShandowCtrl::OnWindowResized(platform::Window&, int type, int width, int height) {
    if (!(m_status & STATUS_ENABLED) || !(m_status & STATUS_COMPOSITED)) return;
    if (type == platform::SIZE_MAXIMIZED || type == platform::SIZE_MINIMIZED) {
        HideShadow();
    } else if (m_target && m_target->IsVisible()) {
        m_status |= STATUS_TARGET_VISIBLE;
        if (!(m_status & STATUS_SHADOW_VISIBLE)) {
            m_status |= STATUS_SHADOW_VISIBLE;
            Redraw();
        } else if (width <= m_lastWidth && height <= m_lastHeight) {
            // A shadow never lags outside a shrinking window; a growing one is redrawn once the
            // window has painted at its new size, which hides the lag.
            Redraw();
        } else {
            m_redrawOnPaint = true;
        }
    }
    // Recorded on every call that passes the first check, including maximise and minimise.
    m_lastWidth = width;
    m_lastHeight = height;
}

void GTShandowCtrl::OnWindowPainted(platform::Window&) {
    if (m_redrawOnPaint) Redraw();
}

void GTShandowCtrl::OnWindowShown(platform::Window&, bool shown) {
    if (!(m_status & STATUS_ENABLED) || !(m_status & STATUS_COMPOSITED)) return;
    if (shown) {
        m_status |= STATUS_TARGET_VISIBLE;
        // A target shown maximised or minimised is marked visible but gets no shadow.
        if (m_target && (m_target->IsMaximized() || m_target->IsMinimized())) return;
        m_status |= STATUS_SHADOW_VISIBLE;
        Redraw();
    } else {
        // The picture stays around the hidden window, ready for its next showing.
        m_status &= ~(STATUS_SHADOW_VISIBLE | STATUS_TARGET_VISIBLE);
    }
}

// Passes false so that no SetMarginPicture call reaches a window that is going, and RemoveObserver
// is not called.
void GTShandowCtrl::OnWindowDestroyed(platform::Window&) {
    // The platform forgets its observers of a window that goes, and the picture with the window.
    ForgetTarget(false);
}
