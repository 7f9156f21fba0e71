#include "platform/Composition.h"

#include <gtk/gtk.h>

#include <map>
#include <vector>

namespace platform {
namespace {

struct Watches {
    std::map<unsigned, std::function<void()>> calls;
    unsigned next { 1 };
    GdkScreen* screen { nullptr };
    gulong handler { 0 };
};

Watches& AllWatches() {
    static Watches watches;
    return watches;
}

void OnCompositedChanged(GdkScreen*, gpointer) {
    Watches& watches = AllWatches();
    // A call may add or remove watches: walk a copy of the ids.
    std::vector<unsigned> ids;
    for (const auto& [id, call] : watches.calls) ids.push_back(id);
    for (unsigned id : ids) {
        auto found = watches.calls.find(id);
        if (found == watches.calls.end()) continue;
        std::function<void()> call = found->second;
        call();
    }
}

}  // namespace

bool IsCompositionEnabled() {
    // No default screen until the toolkit has opened a display.
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && gdk_screen_is_composited(screen);
}

unsigned WatchComposition(std::function<void()> changed) {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen || !changed) return 0;
    Watches& watches = AllWatches();
    if (watches.screen != screen) {
        // The default screen lives as long as its display, which the process keeps open.
        watches.screen = screen;
        watches.handler = g_signal_connect(screen, "composited-changed", G_CALLBACK(OnCompositedChanged), nullptr);
    }
    unsigned id = watches.next++;
    watches.calls.emplace(id, std::move(changed));
    return id;
}

void UnwatchComposition(unsigned id) { AllWatches().calls.erase(id); }

}  // namespace platform
