#pragma once

#include <functional>
#include <string>

namespace platform {

// Opens a web address or a folder with the desktop's default handler, in a normal window, as a
// click on it in the file manager would. False when nothing could be started. User-interface
// thread.
bool ShellOpen(const std::string& target);

// What the user is told when a link's address could not be opened.
inline constexpr const char* LINK_NOT_OPENED_MESSAGE = "无法打开浏览器,地址已复制";

// Follows a link the user clicked: opens `url` in the user's browser (ShellOpen). When no browser
// could be started, the address goes to the clipboard, so that the user can paste it into a
// browser of their own, and `tell` shows LINK_NOT_OPENED_MESSAGE. False then. Every link button
// of the client goes through here. User-interface thread.
bool OpenLink(const std::string& url, const std::function<void(const std::string& message)>& tell);

// Replaces what ShellOpen does while the object lives, so tests can record the calls instead of
// starting a browser.
class ScopedShellOpener {
public:
    explicit ScopedShellOpener(std::function<bool(const std::string&)> opener);
    ~ScopedShellOpener();
    ScopedShellOpener(const ScopedShellOpener&) = delete;
    ScopedShellOpener& operator=(const ScopedShellOpener&) = delete;

private:
    std::function<bool(const std::string&)> m_previous;
};

}  // namespace platform
