/*
 * Turns GDK's raw input numbers into the client's terms: modifier masks into InputState bits,
 * button numbers into MouseButton, key values into the client's key codes, and cursor kinds and
 * hit-test zones into cursor choices. Each function is a plain lookup with no display and no
 * shared state, so they can be called in any order. Every unknown input falls to a neutral answer:
 * false, 0 or the default arrow.
 */
#include "platform/gtk/InputMapping.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

namespace platform {

// Each GDK mask bit is tested on its own, so any mix comes through; Shift held with button 1 gives
// Shift | LeftButton, and every other bit GDK sets is dropped.
std::uint32_t InputStateOf(unsigned gdkState) {
    std::uint32_t out = 0;
    if (gdkState & GDK_SHIFT_MASK) out |= InputState::Shift;
    if (gdkState & GDK_CONTROL_MASK) out |= InputState::Control;
    if (gdkState & GDK_MOD1_MASK) out |= InputState::Alt;
    if (gdkState & GDK_BUTTON1_MASK) out |= InputState::LeftButton;
    if (gdkState & GDK_BUTTON2_MASK) out |= InputState::MiddleButton;
    if (gdkState & GDK_BUTTON3_MASK) out |= InputState::RightButton;
    return out;
}

// GDK numbers the buttons 1, 2 and 3 as left, middle and right; out is left untouched whenever
// false is returned.
bool MouseButtonOf(unsigned gdkButton, MouseButton& out) {
    switch (gdkButton) {
        case 1: out = MouseButton::Left; return true;
        case 2: out = MouseButton::Middle; return true;
        case 3: out = MouseButton::Right; return true;
        default: return false;
    }
}

std::uint32_t KeyCodeOf(unsigned keyval) {
    // Both letter cases use the same range offset: GDK_KEY_c is two past GDK_KEY_a, so it gives
    // 'A' + 2, the code of 'C'.
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
    // Keypad digits count up from 0x60 and function keys from 0x70: KP_3 gives 0x63, and F5 gives
    // 0x70 + 4 = 0x74.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + (keyval - GDK_KEY_KP_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + (keyval - GDK_KEY_F1);
    // The remaining keys are matched one by one; a main key and its keypad twin share a code, and
    // ISO_Left_Tab (what Shift+Tab reports) still reads as Tab.
    switch (keyval) {
        case GDK_KEY_BackSpace: return 0x08;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab: return 0x09;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return 0x0D;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R: return 0x10;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R: return 0x11;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R: return 0x12;
        case GDK_KEY_Pause: return 0x13;
        case GDK_KEY_Caps_Lock: return 0x14;
        case GDK_KEY_Escape: return 0x1B;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space: return 0x20;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up: return 0x21;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down: return 0x22;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: return 0x23;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: return 0x24;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: return 0x25;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: return 0x26;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: return 0x27;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: return 0x28;
        case GDK_KEY_Insert:
        case GDK_KEY_KP_Insert: return 0x2D;
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete: return 0x2E;
        case GDK_KEY_Menu: return 0x5D;
        case GDK_KEY_KP_Multiply: return 0x6A;
        case GDK_KEY_KP_Add: return 0x6B;
        case GDK_KEY_KP_Subtract: return 0x6D;
        case GDK_KEY_KP_Decimal: return 0x6E;
        case GDK_KEY_KP_Divide: return 0x6F;
        default: return 0;
    }
}

const char* CursorNameOf(CursorKind cursor) {
    switch (cursor) {
        case CursorKind::Hand: return "pointer";
        case CursorKind::IBeam: return "text";
        case CursorKind::Wait: return "wait";
        case CursorKind::SizeAll: return "move";
        case CursorKind::SizeWE: return "ew-resize";
        case CursorKind::SizeNS: return "ns-resize";
        case CursorKind::SizeNWSE: return "nwse-resize";
        case CursorKind::SizeNESW: return "nesw-resize";
        case CursorKind::None:
        case CursorKind::Arrow:
        default: return "default";
    }
}

// Opposite edges and opposite corners share a cursor because each pair resizes along the same axis
// or diagonal.
CursorKind ZoneCursor(int zone) {
    switch (zone) {
        case HTLEFT:
        case HTRIGHT: return CursorKind::SizeWE;
        case HTTOP:
        case HTBOTTOM: return CursorKind::SizeNS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return CursorKind::SizeNWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return CursorKind::SizeNESW;
        default: return CursorKind::Arrow;
    }
}

}  // namespace platform
