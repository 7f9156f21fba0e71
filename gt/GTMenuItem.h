#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gt/GTFont.h"
#include "gt/GTTypes.h"

class GTMenu;
class GTPainter;

// One entry of a menu: a command with its text and icon, or a separator. An entry may open a
// sub-menu, which it owns. The menu lays its entries out (rect) and keeps their order (index).
class GTMenuItem {
public:
    // Heights of an entry and of a separator.
    static constexpr int HEIGHT = 22;
    static constexpr int SEPARATOR_HEIGHT = 4;
    // Where the text starts and where the icon sits, from the entry's left edge.
    static constexpr int TEXT_LEFT = 45;
    static constexpr int ICON_LEFT = 5;

    GTMenuItem();
    virtual ~GTMenuItem();
    GTMenuItem(const GTMenuItem&) = delete;
    GTMenuItem& operator=(const GTMenuItem&) = delete;

    // Draws the entry into its rectangle (menu coordinates) in its menu's colours; `hot` when it
    // is the menu's hot entry.
    virtual void Paint(GTPainter& painter, bool hot) const;

    // Whether the mouse and the arrow keys may make it the hot entry: separators and disabled
    // entries never are, so a disabled command can be neither highlighted nor sent.
    bool IsSelectable() const { return !separator && enabled; }
    // Whether a hot entry shows the highlight.
    bool IsHighlighted(bool hot) const { return hot && enabled && !noHighlight && !separator; }

    // Set by the menu's layout.
    GTRect rect;
    // Sent to the owner window in its low 16 bits.
    std::uint32_t id { 0 };
    // Stored for the owner; the menu never reads it.
    std::uint32_t extra { 0 };
    std::string text;
    // Skin name of the icon, drawn at its own size; empty or unknown names draw none.
    std::string icon;
    bool separator { false };
    bool noHighlight { false };
    bool enabled { true };
    int index { 0 };
    GTMenu* owner { nullptr };
    std::unique_ptr<GTMenu> subMenu;
    GTFont font { "微软雅黑", 20, 400 };
    GTColor brush { GTRgb(23, 23, 23) };
};
