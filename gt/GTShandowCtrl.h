#pragma once

#include <cstdint>
#include <memory>

#include "gt/GTShadowPicture.h"
#include "platform/Window.h"

class GTWindow;

// A soft drop shadow under a borderless window: the picture of MakeShadowPicture, drawn by the
// target window itself in a transparent margin around its client area that lets the mouse through
// (platform::Window::SetMarginPicture). It follows its target's sizes, showing and hiding, and goes
// with it; moves carry it along, and a desktop that places windows by its own rules (Wayland)
// keeps it under its window.
//
// The shadow is shown exactly while the screen is composited and the target is neither maximised
// nor minimised: only a compositor shows the picture's alpha, and none draws a shadow of its own
// for an undecorated window. When a compositor starts, the shadows of every attached target
// appear, and when it stops they go again.
//
// InitShadows prepares the process once (at start-up); before it, Attach does nothing. Every
// attached target is in one map, target window to its shadow (Find). User-interface thread only.
class GTShandowCtrl : public platform::WindowObserver {
public:
    // Status bits.
    static constexpr std::uint32_t STATUS_ENABLED = 1;
    static constexpr std::uint32_t STATUS_SHADOW_VISIBLE = 2;
    static constexpr std::uint32_t STATUS_TARGET_VISIBLE = 4;
    static constexpr std::uint32_t STATUS_COMPOSITED = 8;

    // The process-wide set-up: the watch on the compositor. False without a display (then it
    // can be tried again later); true at once on every later call.
    static bool InitShadows();
    // The shadow attached to a target window, or nothing.
    static GTShandowCtrl* Find(const platform::Window* target);

    GTShandowCtrl();
    // Takes the shadow window away and lets go of the target.
    ~GTShandowCtrl() override;
    GTShandowCtrl(const GTShandowCtrl&) = delete;
    GTShandowCtrl& operator=(const GTShandowCtrl&) = delete;

    // Gives `target` this shadow. False, and nothing attached, before InitShadows, for no target
    // or a target that has a shadow already. A control attached elsewhere lets go of that first.
    bool Attach(platform::Window* target);
    bool Attach(GTWindow& target);
    void Detach();
    // Shows or hides the shadow by the target's state and the compositor's, redrawing it when shown.
    void Update();
    // Puts the shadow around a hidden target that is about to be shown at its present size: a
    // pop-up's margin must be in place before the desktop places the pop-up.
    void Prepare();

    // Looks; they take effect at the next redraw.
    void SetDarkness(std::uint8_t darkness) { m_style.darkness = darkness; }
    void SetSharpness(std::uint8_t sharpness) { m_style.sharpness = sharpness; }
    void SetSize(std::int8_t size) { m_style.size = size; }
    void SetPosition(std::int8_t x, std::int8_t y) {
        m_style.xOffset = x;
        m_style.yOffset = y;
    }
    void SetColor(GTColor color) { m_style.color = color; }
    const GTShadowStyle& Style() const { return m_style; }

    std::uint32_t Status() const { return m_status; }
    platform::Window* Target() const { return m_target; }
    // The shadow's screen rectangle; empty while none is shown.
    platform::WindowRect ShadowRect() const;

    // Overridden from platform::WindowObserver:
    void OnWindowMoved(platform::Window& window) override;
    void OnWindowResized(platform::Window& window, int type, int width, int height) override;
    void OnWindowShown(platform::Window& window, bool shown) override;
    void OnWindowPainted(platform::Window& window) override;
    void OnWindowDestroyed(platform::Window& window) override;

private:
    // The compositor started or stopped.
    void OnCompositionChanged();
    // Leaves the map and the target, taking the shadow away from a target that stays
    // (`takeAway`); the observer is the caller's.
    void ForgetTarget(bool takeAway);
    void HideShadow();
    // Computes the picture for the target's size and shape, and puts it around the target.
    void Redraw();

    platform::Window* m_target { nullptr };
    std::uint32_t m_status { 0 };
    GTShadowStyle m_style;
    int m_lastWidth { 0 };
    int m_lastHeight { 0 };
    bool m_redrawOnPaint { false };
};
