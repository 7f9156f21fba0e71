#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/Window.h"

namespace platform::synthetic {

// What tests see of the whole display, beyond their own windows (see SyntheticInput.h for the
// mouse). Needs an X display.

// Screen rectangle of a shown top-level window of any program on the display whose title is
// exactly `title`; nothing when there is none.
std::optional<WindowRect> FindDesktopWindow(const std::string& title);

// Hears the display server show a top-level window of any program whose title is exactly
// `title` (set before the window is shown, as the toolkit does). It listens from construction
// on, so a program started after it cannot show its window unheard; Wait sleeps on the display's
// notices, no polling, and answers the steady clock's time at which the notice arrived. Only for
// a process that runs no main loop meanwhile (it reads the toolkit's own display connection).
class DesktopWindowWatch {
public:
    explicit DesktopWindowWatch(std::string title);
    ~DesktopWindowWatch();
    DesktopWindowWatch(const DesktopWindowWatch&) = delete;
    DesktopWindowWatch& operator=(const DesktopWindowWatch&) = delete;

    // False without an X display.
    bool Listening() const { return m_listening; }
    // When the window was shown: at once for one already shown; nothing when `timeout` passed.
    std::optional<std::chrono::steady_clock::time_point> Wait(std::chrono::milliseconds timeout);

private:
    std::string m_title;
    long m_rootMask { 0 };
    bool m_listening { false };
};

// Presses or releases a key through the display server, named as X names key symbols ("u",
// "Return", "Control_L", "space"). False when the display has no key for it.
bool KeyDown(const std::string& keysym);
bool KeyUp(const std::string& keysym);
// Presses and releases the key while the modifiers (key symbol names) are held.
bool TypeKey(const std::string& keysym, std::initializer_list<const char*> modifiers = {});

// What the screen shows at a point, as 0xFFRRGGBB; nothing outside the screen.
std::optional<std::uint32_t> ReadScreenPixel(int x, int y);

// Writes what the screen shows into a PNG file.
bool SaveScreenshot(const std::string& path);

}  // namespace platform::synthetic
