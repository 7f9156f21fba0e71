#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/ShellOpen.h"
#include "platform/gtk/ToolkitStart.h"

namespace {

// A link either opens in the browser and nothing else happens, or its address lands on the
// clipboard and the user is told so. Without a display only the clipboard goes unchecked.
TEST(OpenLink, AnAddressNoBrowserTookGoesToTheClipboardAndTheUserIsTold) {
    const std::string url = "http://127.0.0.1:8080/forum.php?tid=7";
    const bool display = platform::StartToolkit();
    for (bool opens : { true, false }) {
        SCOPED_TRACE(opens ? "a browser opened" : "no browser");
        std::vector<std::string> opened;
        platform::ScopedShellOpener opener([&](const std::string& target) {
            opened.push_back(target);
            return opens;
        });
        if (display) {
            ASSERT_TRUE(platform::SetClipboardText("held before"));
        }
        std::vector<std::string> told;
        EXPECT_EQ(platform::OpenLink(url, [&](const std::string& message) { told.push_back(message); }), opens);
        EXPECT_EQ(opened, std::vector<std::string> { url });
        EXPECT_EQ(told, opens ? std::vector<std::string> {} : std::vector<std::string> { "无法打开浏览器,地址已复制" });
        if (display) {
            EXPECT_EQ(platform::ReadClipboardText(), opens ? "held before" : url);
        }
    }
}

}  // namespace
