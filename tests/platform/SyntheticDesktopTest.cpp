#include "platform/SyntheticDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/Process.h"
#include "platform/SyntheticInput.h"
#include "platform/Window.h"

using namespace std::chrono_literals;

namespace {

class PlainWindow : public platform::WindowClient {
public:
    void OnClose() override {}
};

// The watch listens before the window shows, so it hears the showing itself, with a time taken
// after the show was asked for; a window already shown answers at once, and a title nobody shows
// answers nothing once the bound has passed.
TEST(DesktopWindowWatch, HearsTheWindowOfItsTitleShowAndNoOther) {
    if (const char* reason = platform::synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    ASSERT_TRUE(platform::Window::OpenDisplay());
    platform::synthetic::ExclusiveUse display;
    const std::string title = "watched window " + std::to_string(platform::CurrentProcessId());
    PlainWindow client;
    platform::WindowCreateParams params;
    params.rect = { 40, 40, 240, 190 };
    params.title = title;
    params.style = platform::WS_POPUP;
    std::unique_ptr<platform::Window> window;
    ASSERT_TRUE(platform::Window::Create(client, params, window));

    {
        platform::synthetic::DesktopWindowWatch watch(title);
        ASSERT_TRUE(watch.Listening());
        EXPECT_FALSE(watch.Wait(50ms)) << "the window is still hidden";
        const auto asked = std::chrono::steady_clock::now();
        window->Show(platform::SW_SHOW);
        const auto shown = watch.Wait(10s);
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(*shown, asked);
    }
    platform::synthetic::DesktopWindowWatch again(title);
    EXPECT_TRUE(again.Wait(0ms).has_value()) << "a window already shown";
    platform::synthetic::DesktopWindowWatch other(title + " (another)");
    EXPECT_FALSE(other.Wait(200ms).has_value());
    window->Destroy();
}

}  // namespace
