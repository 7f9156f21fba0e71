#include "platform/gtk/ToolkitStart.h"

#include <gtk/gtk.h>

#include <cstring>

namespace platform {

namespace {

// A desktop without any input device (a headless compositor) has no seat. The toolkit still looks
// up the keyboard's key map for every widget class and web view it makes, and asserts on the
// missing seat each time before it falls back to a key map of its own: nothing is wrong with the
// program, and nothing is lost. Those assertions, and only while the display has no seat, are not
// printed; every other message goes the usual way.
void OnToolkitMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    static constexpr const char* NO_SEAT_KEYBOARD = "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed";
    if (message && std::strcmp(message, NO_SEAT_KEYBOARD) == 0) {
        GdkDisplay* display = gdk_display_get_default();
        if (display && !gdk_display_get_default_seat(display)) return;
    }
    g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

bool StartToolkit() {
    static bool started = false;
    if (started) return true;
    static const guint handler = g_log_set_handler("Gdk", G_LOG_LEVEL_CRITICAL, OnToolkitMessage, nullptr);
    (void)handler;
    started = gtk_init_check(nullptr, nullptr);
    return started;
}

}  // namespace platform
