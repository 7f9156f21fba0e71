#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace test {

// Mouse messages for a window client that has no desktop window (a toolkit window, a layout
// window), made and delivered as the desktop makes them: a client point, the same point on a
// screen where the client area's top-left corner sits at the given origin, and the buttons held
// before the message (a press does not include its own button yet; a release still does).
class MouseInputBuilder {
public:
    MouseInputBuilder(platform::WindowClient& client, int screenLeft, int screenTop)
        : m_client(client), m_screenLeft(screenLeft), m_screenTop(screenTop) {}
    MouseInputBuilder(const MouseInputBuilder&) = delete;
    MouseInputBuilder& operator=(const MouseInputBuilder&) = delete;

    // The message for (x, y) with the buttons held now.
    platform::MouseInput At(int x, int y, platform::MouseButton button = platform::MouseButton::Left) const {
        platform::MouseInput input;
        input.button = button;
        input.x = x;
        input.y = y;
        input.screenX = x + m_screenLeft;
        input.screenY = y + m_screenTop;
        input.state = m_held;
        return input;
    }

    void Move(int x, int y) { m_client.OnMouseMove(At(x, y)); }
    void Press(int x, int y, platform::MouseButton button = platform::MouseButton::Left, bool doubleClick = false) {
        platform::MouseInput input = At(x, y, button);
        input.doubleClick = doubleClick;
        m_held |= ButtonBit(button);
        m_client.OnMouseDown(input);
    }
    void Release(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
        platform::MouseInput input = At(x, y, button);
        m_held &= ~ButtonBit(button);
        m_client.OnMouseUp(input);
    }
    // A left press and release at one point, without moving there first.
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // The mouse comes to (x, y), presses the left button, moves to the release point with the
    // button down and lets go there.
    void MoveAndClick(int x, int y, int releaseX, int releaseY) {
        Move(x, y);
        Press(x, y);
        Move(releaseX, releaseY);
        Release(releaseX, releaseY);
    }

    // InputState bits of the buttons held now.
    std::uint32_t Held() const { return m_held; }

private:
    static std::uint32_t ButtonBit(platform::MouseButton button) {
        switch (button) {
            case platform::MouseButton::Left: return platform::InputState::LeftButton;
            case platform::MouseButton::Middle: return platform::InputState::MiddleButton;
            case platform::MouseButton::Right: return platform::InputState::RightButton;
        }
        return 0;
    }

    platform::WindowClient& m_client;
    int m_screenLeft;
    int m_screenTop;
    std::uint32_t m_held { 0 };
};

}  // namespace test
