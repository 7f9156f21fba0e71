#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "gt/GTResourceManager.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"
#include "platform/SyntheticInput.h"
#include "tests/gt/WidgetTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"

namespace test {

// A message target that keeps what reaches it.
class RecordingTarget : public platform::MessageTarget {
public:
    std::vector<std::uint32_t> messages;

protected:
    void OnMessage(platform::Message& message) override { messages.push_back(message.id); }
};

// Delivers the messages posted so far on this thread.
inline void Deliver() {
    platform::MessageQueue::Instance().BindToCurrentThread();
    platform::MessageQueue::Instance().Pump();
}

// A window built without a desktop window, laid out at a size, as a window's creation and first
// size message would.
inline void BuildWithoutDesktop(GTWindow& window, int width, int height) {
    platform::MessageQueue::Instance().BindToCurrentThread();
    ASSERT_EQ(window.OnCreate(), 0);
    window.OnSize(platform::SIZE_RESTORED, width, height);
    Deliver();
}

// The whole window painted into a picture of its size.
inline std::unique_ptr<gttest::ImageWindowSurface> PaintWhole(GTWindow& window) {
    GTRect all = window.GetClientRect();
    auto surface = std::make_unique<gttest::ImageWindowSurface>(all.Width(), all.Height());
    window.OnPaint(*surface, platform::WindowRect { all.left, all.top, all.right, all.bottom });
    return surface;
}

// For tests that open real windows and drive them with real input: skipped where the display
// cannot take synthetic input; holds the display for the test.
class RealDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = platform::synthetic::WhyUnusable()) GTEST_SKIP() << reason;
        m_display = std::make_unique<platform::synthetic::ExclusiveUse>();
    }
    void TearDown() override {
        if (m_display) platform::synthetic::Release(1);
        GTResourceManager::Instance().Clear();
    }

    // Moves the pointer onto a client point of a window and clicks there.
    static void ClickAt(const GTWindow& window, int x, int y) {
        window.ClientToScreen(x, y);
        test::ClickAt(x, y);
    }

    test::TempDir m_dir;
    std::unique_ptr<platform::synthetic::ExclusiveUse> m_display;
};

// Clicks the middle of a widget of a window on the display.
inline void ClickWidget(const GTWindow& window, const GTWidget& widget) {
    const GTRect r = widget.Geometry();
    int x = r.left + r.Width() / 2, y = r.top + r.Height() / 2;
    window.ClientToScreen(x, y);
    ClickAt(x, y);
}

// Whether a window that is part of its owner's window (a bar, an overlay) shows the colour
// `front` (0xRRGGBB) at its client point (x, y) at `alpha` of 255 over what its owner shows
// there: the point is read with the part shown and again with it hidden.
inline ::testing::AssertionResult ShowsTranslucentlyOverItsOwner(GTWindow& part, int x, int y, std::uint32_t front,
                                                                 int alpha) {
    using namespace std::chrono_literals;
    namespace synthetic = platform::synthetic;
    std::optional<std::uint32_t> shown;
    if (!Pump([&] { return (shown = synthetic::ReadWindowPixel(*part.Host(), x, y)).has_value(); }, 5s))
        return ::testing::AssertionFailure() << "the part shows nothing at " << x << "," << y;
    // The same screen point in the owner's window, without the part.
    platform::Window* owner = part.Host()->Parent();
    int ox = x, oy = y;
    part.ClientToScreen(ox, oy);
    owner->ScreenToClient(ox, oy);
    // Where the front colour equals what lies below, the point does not change: the waits end
    // by their time-out then, and the comparison below still holds.
    part.ShowWindow(platform::SW_HIDE);
    std::optional<std::uint32_t> below;
    Pump([&] { return (below = synthetic::ReadWindowPixel(*owner, ox, oy)) != shown; }, 1s);
    part.ShowWindow(platform::SW_SHOW);
    Pump([&] { return synthetic::ReadWindowPixel(*part.Host(), x, y) == shown; }, 1s);
    if (!below) return ::testing::AssertionFailure() << "the owner shows nothing below the part";
    for (int shift : { 16, 8, 0 }) {
        const int f = static_cast<int>((front >> shift) & 0xFF);
        const int b = static_cast<int>((*below >> shift) & 0xFF);
        const int s = static_cast<int>((*shown >> shift) & 0xFF);
        const int expected = (f * alpha + b * (255 - alpha) + 127) / 255;
        if (std::abs(s - expected) > 2)
            return ::testing::AssertionFailure()
                   << std::hex << "shown 0x" << *shown << " over 0x" << *below << ", expected channel 0x" << expected
                   << " of 0x" << front << " at alpha " << std::dec << alpha;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
