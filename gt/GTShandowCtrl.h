#pragma once

#include <cstdint>
#include <memory>

#include "gt/GTShadowPicture.h"
#include "platform/Window.h"

class GTWindow;

// A soft drop shadow under a borderless window: a separate click-through window with per-pixel
// alpha, holding the picture of MakeShadowPicture, that follows its target's moves, sizes,
// showing and hiding and goes with it.
//
// The shadow is shown exactly while the screen is composited: only a compositor shows the
// picture's alpha, and none draws a shadow of its own for an undecorated window. Without one no
// shadow window exists; when a compositor starts, the shadows of every attached target appear,
// and when it stops they go again.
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
    // The shadow window while one exists (attached, composited screen).
    platform::Window* ShadowWindow() const;

    // Overridden from platform::WindowObserver:
    void OnWindowMoved(platform::Window& window) override;
    void OnWindowResized(platform::Window& window, int type, int width, int height) override;
    void OnWindowShown(platform::Window& window, bool shown) override;
    void OnWindowPainted(platform::Window& window) override;
    void OnWindowDestroyed(platform::Window& window) override;

private:
    class ShadowClient;

    // The compositor started or stopped.
    void OnCompositionChanged();
    bool MakeShadowWindow();
    void DropShadowWindow();
    // Leaves the map and the target, dropping the shadow window; the observer is the caller's.
    void ForgetTarget();
    void ShowShadow(bool show);
    // Computes the picture for the target's size and shape, and puts it at the target's place.
    void Redraw();
    void Follow();

    platform::Window* m_target { nullptr };
    std::unique_ptr<ShadowClient> m_client;
    std::unique_ptr<platform::Window> m_shadow;
    std::uint32_t m_status { 0 };
    GTShadowStyle m_style;
    int m_lastWidth { 0 };
    int m_lastHeight { 0 };
    bool m_redrawOnPaint { false };
};
