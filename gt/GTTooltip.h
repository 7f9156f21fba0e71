#pragma once

#include <string>

#include "gt/GTFont.h"
#include "gt/GTTypes.h"
#include "gt/GTWindow.h"
#include "platform/MainLoopTimer.h"

class GTPainter;
class GTWidget;

// The colours of a tooltip. A skin gives them as "tooltip.background", "tooltip.border" and
// "tooltip.text"; the ground and the border fall back on the theme's "theme.chrome" and
// "theme.gold", and what the skin names neither way keeps these values.
struct GTTooltipColors {
    GTColor background { GTRgb(27, 28, 31) };
    GTColor border { GTRgb(217, 165, 90) };
    GTColor text { GTRgb(244, 237, 221) };
};

// The tooltip of one window (GTWindow keeps it): a small unmanaged pop-up below the widget the
// pointer rests on, showing that widget's tooltip text (GTWidget::SetTooltip).
//
// The window tells it which widget's text the pointer is over (Hover); once the pointer has
// rested there for SHOW_DELAY_MS the tooltip opens below that widget, left edges in line (where
// the screen leaves no room below, above it). Moving to another widget, or off the window,
// closes it; a press closes it and keeps it closed until the pointer moves to another widget.
// It never takes the keyboard or grabs the mouse: it opens beside the widget, not under the pointer.
//
// Layout: the text on one line in FONT; a text wider than MAX_TEXT_WIDTH wraps at word (or, for
// Chinese, character) boundaries at that width. Around it PADDING on every side and the 1-pixel
// border.
class GTTooltip : public GTWindow, private platform::WindowObserver {
public:
    static constexpr std::uint32_t SHOW_DELAY_MS = 500;
    static constexpr int PADDING = 4;
    static constexpr int BORDER = 1;
    // A tooltip is at most 400 pixels wide.
    static constexpr int MAX_TEXT_WIDTH = 400 - 2 * (PADDING + BORDER);
    // The title of every tooltip window.
    static constexpr const char* WINDOW_TITLE = "GTUI Tooltip";
    static const GTFont FONT;

    GTTooltip();
    ~GTTooltip() override;

    // The size of a tooltip showing `text` (UTF-8), border included; needs no display.
    static GTSize Measure(const std::string& text);

    // The pointer is now over `widget`, the nearest widget with a tooltip at its position, or
    // over none (nothing). A new widget closes the tooltip and starts the delay for its own.
    void Hover(GTWindow* owner, GTWidget* widget);
    // Closes the tooltip until the pointer moves to another widget (a press, the window hiding).
    void Dismiss();
    // The widget's text changed: an open tooltip of that widget shows the new one.
    void TextChanged(GTWidget* widget);
    // Closes the tooltip and forgets the widget (it leaves the tree or hides).
    void Forget();

    bool IsShown() const { return m_shown; }
    // The widget whose tooltip is open or waiting for its delay; nothing when none.
    GTWidget* Target() const { return m_target; }
    const std::string& Text() const { return m_text; }
    // Screen rectangle of the tooltip as last placed.
    const GTRect& ScreenRect() const { return m_screen; }

    GTTooltipColors& Colors() { return m_colors; }
    const GTTooltipColors& Colors() const { return m_colors; }
    // Reads the colours from the loaded skin (see GTTooltipColors).
    void LoadSkinColors();

    // Draws the tooltip for `text` into a `size` area at (0, 0).
    void PaintTooltip(GTPainter& painter, const std::string& text, GTSize size) const;

    // Overridden from GTWindow:
    void OnPaint(platform::WindowSurface& surface, const platform::WindowRect& area) override;
    void OnMove(int x, int y) override;

protected:
    // Overridden from GTWindow:
    void OnCreateParams(platform::WindowCreateParams& params) override;

private:
    void Show();
    void Hide();
    // Hears of the owner's window hiding, minimising and going.
    void Observe(platform::Window* window);

    // Overridden from platform::WindowObserver:
    void OnWindowShown(platform::Window& window, bool shown) override;
    void OnWindowResized(platform::Window& window, int type, int width, int height) override;
    void OnWindowDestroyed(platform::Window& window) override;

    GTWindow* m_owner { nullptr };
    GTWidget* m_target { nullptr };
    std::string m_text;
    GTSize m_size;
    GTRect m_screen;
    bool m_shown { false };
    GTTooltipColors m_colors;
    platform::Window* m_observed { nullptr };
    platform::MainLoopTimer m_delay;
};
