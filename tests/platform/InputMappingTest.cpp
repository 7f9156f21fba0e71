/*
 * Checks the translation helpers between GDK input values and the client's own codes. Key values
 * become key codes, modifier masks and button numbers become input state and mouse buttons, and
 * window hit-test zones become cursor kinds and the cursor names requested from the toolkit. Each
 * check is a table of cases run under SCOPED_TRACE, so a failure names its case.
 */
#include "platform/gtk/InputMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::CursorKind;

TEST(InputMappingTest, KeysBecomeTheClientsKeyCodes) {
    // GDK key values are the X key symbols.
    struct Case {
        const char* key;
        unsigned keyval;
        std::uint32_t code;
    };
    // Letters map to their upper-case code whatever the key value's case. Keypad and main-keyboard
    // variants of a key share one code (KP_Enter and Return give 13; KP_Left and Left give 0x25).
    // ISO_Left_Tab counts as Tab. Function keys run on from 0x70, so F24 is 0x70 + 23 = 0x87. A
    // key with no code, such as eacute, gives 0.
    const Case cases[] = {
        { "a", 0x61, 'A' },
        { "Z", 0x5A, 'Z' },
        { "5", 0x35, '5' },
        { "KP_7", 0xFFB7, 0x67 },
        { "F1", 0xFFBE, 0x70 },
        { "F24", 0xFFD5, 0x87 },
        { "Return", 0xFF0D, 13 },
        { "KP_Enter", 0xFF8D, 13 },
        { "Tab", 0xFF09, 9 },
        { "ISO_Left_Tab", 0xFE20, 9 },
        { "space", 0x20, 32 },
        { "Escape", 0xFF1B, 0x1B },
        { "Left", 0xFF51, 0x25 },
        { "KP_Left", 0xFF96, 0x25 },
        { "KP_Delete", 0xFF9F, 0x2E },
        { "KP_Add", 0xFFAB, 0x6B },
        { "Shift_R", 0xFFE2, 0x10 },
        { "eacute", 0xE9, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::KeyCodeOf(c.keyval), c.code);
    }
}

TEST(InputMappingTest, ModifiersAndTheFirstThreeButtonsAreKept) {
    // GDK's masks: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Button1..3 256, 512, 1024.
    EXPECT_EQ(platform::InputStateOf(1 | 2 | 4 | 8),
              platform::InputState::Shift | platform::InputState::Control | platform::InputState::Alt);
    // Lock (2) in the mask above has no flag of its own and vanishes; here Button1 is the left
    // button and Button3 the right.
    EXPECT_EQ(platform::InputStateOf(256 | 1024), platform::InputState::LeftButton | platform::InputState::RightButton);
    // 2048 is Button4, outside the first three, so it is dropped and only Button2, the middle
    // button, remains.
    EXPECT_EQ(platform::InputStateOf(512 | 2048), platform::InputState::MiddleButton);

    platform::MouseButton button = platform::MouseButton::Left;
    // Button numbers follow X: 1 left, 2 middle, 3 right; the out-parameter is written only on
    // success.
    ASSERT_TRUE(platform::MouseButtonOf(3, button));
    EXPECT_EQ(button, platform::MouseButton::Right);
    ASSERT_TRUE(platform::MouseButtonOf(2, button));
    EXPECT_EQ(button, platform::MouseButton::Middle);
    EXPECT_FALSE(platform::MouseButtonOf(4, button));  // the wheel's buttons are no clicks
    // A refused button leaves the out-parameter as the last success set it.
    EXPECT_EQ(button, platform::MouseButton::Middle);
}

TEST(InputMappingTest, EdgesAndCornersShowTheirResizeCursors) {
    struct Case {
        int zone;
        CursorKind cursor;
        const char* name;
    };
    // Edges give two-way arrows along their axis and corners give the diagonal ones; the caption
    // and the client area keep the plain arrow, named "default".
    const Case cases[] = {
        { platform::HTLEFT, CursorKind::SizeWE, "ew-resize" },
        { platform::HTBOTTOM, CursorKind::SizeNS, "ns-resize" },
        { platform::HTTOPLEFT, CursorKind::SizeNWSE, "nwse-resize" },
        { platform::HTBOTTOMLEFT, CursorKind::SizeNESW, "nesw-resize" },
        { platform::HTCAPTION, CursorKind::Arrow, "default" },
        { platform::HTCLIENT, CursorKind::Arrow, "default" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(platform::ZoneCursor(c.zone), c.cursor);
        EXPECT_EQ(std::string(platform::CursorNameOf(c.cursor)), c.name);
    }
    EXPECT_EQ(std::string(platform::CursorNameOf(CursorKind::Hand)), "pointer");
    // None has no name of its own and falls back to "default", the same name Arrow gets.
    EXPECT_EQ(std::string(platform::CursorNameOf(CursorKind::None)), "default");
}

}  // namespace
