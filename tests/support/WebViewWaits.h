#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WebView.h"
#include "tests/support/UiWaits.h"

namespace test {

// What a script run in a page came to.
struct ScriptOutcome {
    bool finished { false };  // its answer came within the wait
    bool ok { false };        // it ran without an error
    std::string value;        // its value as text
};

// Starts a script with `start`, which hands the page its answer callback and says whether the
// script went out at all, and runs the main loop until the answer comes or `timeout` passes.
inline ScriptOutcome WaitForScript(const std::function<bool(platform::WebView::ScriptResult)>& start,
                                   std::chrono::milliseconds timeout) {
    // Shared with the callback: an answer may still come after a wait that gave up.
    auto outcome = std::make_shared<ScriptOutcome>();
    const bool started = start([outcome](bool ok, const std::string& result) {
        outcome->finished = true;
        outcome->ok = ok;
        outcome->value = result;
    });
    if (!started || !Pump([&] { return outcome->finished; }, timeout)) return ScriptOutcome {};
    return *outcome;
}

// Runs `source` in the view's page and waits for its outcome.
inline ScriptOutcome RunScriptAndWait(platform::WebView& view, const std::string& source,
                                      std::chrono::milliseconds timeout) {
    return WaitForScript(
        [&](platform::WebView::ScriptResult done) {
            view.RunScript(source, std::move(done));
            return true;
        },
        timeout);
}

// The value of `source` run in the view's page; nothing when it failed or took too long.
inline std::optional<std::string> EvaluateAndWait(platform::WebView& view, const std::string& source,
                                                  std::chrono::milliseconds timeout) {
    ScriptOutcome outcome = RunScriptAndWait(view, source, timeout);
    if (!outcome.finished || !outcome.ok) return std::nullopt;
    return std::move(outcome.value);
}

}  // namespace test
