#pragma once

#include <charconv>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "game/GTHtmlView.h"
#include "gt/GTWindow.h"
#include "tests/support/UiWaits.h"
#include "tests/support/WebViewWaits.h"

namespace test {

// Waits on the program's browser views (GTHtmlView); see WebViewWaits.h for the bare browser.

// Starts a load with `navigate` (the view's own Navigate or its window's) and runs the main loop
// until the view's document has completed and, where given, `until` holds as well.
inline bool LoadAndWait(GTHtmlView& view, const std::function<void()>& navigate, std::chrono::milliseconds timeout,
                        const std::function<bool()>& until = {}) {
    bool completed = false;
    sigc::connection c = view.DocumentCompleted.connect([&](const std::string&) { completed = true; });
    navigate();
    const bool ok = Pump([&] { return completed && (!until || until()); }, timeout);
    c.disconnect();
    return ok;
}

inline bool LoadAndWait(GTHtmlView& view, const std::string& url, std::chrono::milliseconds timeout) {
    return LoadAndWait(
        view, [&] { view.Navigate(url); }, timeout);
}

// The value of `source` evaluated in the view's page; nothing when there is no page, or the
// script failed or took longer than `timeout`.
inline std::optional<std::string> EvaluateAndWait(GTHtmlView& view, const std::string& source,
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ScriptOutcome outcome = WaitForScript(
        [&](GTHtmlView::ScriptResult done) { return view.CallScript("eval", { source }, std::move(done)); }, timeout);
    if (!outcome.finished || !outcome.ok) return std::nullopt;
    return std::move(outcome.value);
}

inline bool WaitForTitle(const GTHtmlView& view, const std::string& title, std::chrono::milliseconds timeout) {
    return Pump([&] { return view.GetDocumentTitle() == title; }, timeout);
}

inline bool WaitForTitlePrefix(const GTHtmlView& view, const std::string& prefix, std::chrono::milliseconds timeout) {
    return Pump([&] { return view.GetDocumentTitle().rfind(prefix, 0) == 0; }, timeout);
}

// The screen point at the centre of the page element `selector` in `view` of `window`; nothing
// while the page has no such element.
inline std::optional<std::pair<int, int>> ElementOnScreen(const GTWindow& window, GTHtmlView& view,
                                                          const std::string& selector) {
    const std::optional<std::string> place = EvaluateAndWait(
        view, "(function () { var e = document.querySelector('" + selector +
                  "'); if (!e) return ''; var r = e.getBoundingClientRect();"
                  " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()");
    if (!place || place->find(',') == std::string::npos) return std::nullopt;
    int x = 0, y = 0;
    const std::size_t comma = place->find(',');
    std::from_chars(place->data(), place->data() + comma, x);
    std::from_chars(place->data() + comma + 1, place->data() + place->size(), y);
    x += view.GetRect().left;
    y += view.GetRect().top;
    window.ClientToScreen(x, y);
    return std::make_pair(x, y);
}

}  // namespace test
