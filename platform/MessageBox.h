#pragma once

#include <optional>
#include <string>

#include "platform/Window.h"

namespace platform {

// The client's modal message box: the text, the caption the caller chooses, and its buttons.
// It stays above `owner`'s window (when given and alive) and runs the main loop until it is
// answered, so other windows keep painting and messages keep arriving meanwhile.
// User-interface thread only; without a display nothing is shown and the answer is "cancelled".

enum class MessageBoxButtons { Ok, OkCancel };

// True when the user chose OK (for Ok alone: when the box was dismissed in any way).
bool ShowMessageBox(Window* owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons);

// A box with a line of text to enter, filled with `defaultText`; the entered text, or nothing
// when the user cancelled.
std::optional<std::string> ShowPromptBox(Window* owner, const std::string& text, const std::string& caption,
                                         const std::string& defaultText);

}  // namespace platform
