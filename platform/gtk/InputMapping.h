#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace platform {

// What GDK reports about the mouse and keyboard, in the client's own terms. The arguments are
// GDK's plain numbers (key values, modifier masks, button numbers), so the mapping needs no
// display and this header no GDK include.

// InputState bits for a GDK modifier state: Shift, Control, Alt and the first three buttons.
std::uint32_t InputStateOf(unsigned gdkState);

// The client's button for GDK's button number; false for buttons beyond the third.
bool MouseButtonOf(unsigned gdkButton, MouseButton& out);

// The client's key code (see KeyInput) for a GDK key value; 0 for keys the client never asks
// about. Letters map to their capital whatever the case, keypad keys to the keys they stand for
// except the digits and operators, which keep codes of their own.
std::uint32_t KeyCodeOf(unsigned gdkKeyval);

// The desktop cursor name ("pointer", "ew-resize", ...) that shows a cursor kind; None and
// Arrow show the default arrow.
const char* CursorNameOf(CursorKind cursor);

// The cursor over a hit-test zone of a resizable window: the resize arrows over its edges and
// corners, the arrow anywhere else.
CursorKind ZoneCursor(int zone);

}  // namespace platform
