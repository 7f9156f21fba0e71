#pragma once

#include <gtk/gtk.h>

namespace platform {

// Places a child control's widget (a web view, a text field, a child window) at (x, y) in a
// window's container (Window::NativeContainer). The window's parts stay drawn and clicked above
// it. Platform code only.
void PutInWindow(GtkWidget* container, GtkWidget* child, int x, int y);

}  // namespace platform
