/*
 * Opens a file, folder or URI with the desktop's default handler, unless a ScopedShellOpener has
 * installed a replacement opener, which ShellOpen then calls instead. OpenLink builds on
 * ShellOpen; when opening fails, it puts the URL on the clipboard and passes a fixed message to
 * the callback.
 */
#include "platform/ShellOpen.h"

#include <gio/gio.h>

#include "platform/Clipboard.h"

namespace platform {
namespace {

std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

bool OpenWithDefaultHandler(const std::string& target) {
    if (target.empty()) return false;
    std::string uri = target;
    // A path (folder or file) becomes a file URI; anything with a scheme is used as written.
    if (!g_uri_peek_scheme(target.c_str())) {
        std::string path = target;
        // Backslash separators become slashes, so a path written with backslashes still names its
        // folders before it is turned into a file URI.
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
        GFile* file = g_file_new_for_path(path.c_str());
        char* fileUri = g_file_get_uri(file);
        uri = fileUri;
        g_free(fileUri);
        g_object_unref(file);
    }
    return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
}

}  // namespace

bool ShellOpen(const std::string& target) {
    if (Opener()) return Opener()(target);
    return OpenWithDefaultHandler(target);
}

bool OpenLink(const std::string& url, const std::function<void(const std::string& message)>& tell) {
    if (ShellOpen(url)) return true;
    SetClipboardText(url);
    if (tell) tell(LINK_NOT_OPENED_MESSAGE);
    return false;
}

// The previous opener is saved here and put back by the destructor, so nested scopes restore in
// reverse order.
ScopedShellOpener::ScopedShellOpener(std::function<bool(const std::string&)> opener) : m_previous(Opener()) {
    Opener() = std::move(opener);
}

ScopedShellOpener::~ScopedShellOpener() { Opener() = std::move(m_previous); }

}  // namespace platform
