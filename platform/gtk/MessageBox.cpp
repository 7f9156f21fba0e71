/*
 * Shows modal GTK dialogs that either ask an OK/Cancel question or ask for a line of text, both
 * built by NewBox above the owner's top-level window. Each call runs its dialog in a nested loop
 * until it is answered, then destroys the dialog before returning. Without a display no dialog is
 * shown and a fixed answer comes back.
 */
#include "platform/MessageBox.h"

#include <gtk/gtk.h>

namespace platform {

namespace {

// Climbs from the owner's native container to its top-level widget; a dead owner, a missing
// container or a top level that is not a GtkWindow leaves the dialog with no parent.
GtkWindow* OwnerWindow(Window* owner) {
    if (!owner || !owner->IsAlive()) return nullptr;
    auto* container = static_cast<GtkWidget*>(owner->NativeContainer());
    if (!container) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(container);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

bool HaveDisplay() { return gdk_display_get_default() != nullptr; }

// A message dialog with our caption and buttons; OK is the default, so Enter answers it.
GtkWidget* NewBox(Window* owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons) {
    const GtkMessageType type = buttons == MessageBoxButtons::Ok ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION;
    // Passing the text as the argument of "%s" keeps any percent signs in it from being read as
    // format directives.
    GtkWidget* box =
        gtk_message_dialog_new(OwnerWindow(owner), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    gtk_window_set_default_size(GTK_WINDOW(box), 300, -1);
    if (buttons == MessageBoxButtons::OkCancel) gtk_dialog_add_button(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    // The box takes the keyboard at once, so Enter answers it.
    gtk_window_present(GTK_WINDOW(box));
    return box;
}

}  // namespace

bool ShowMessageBox(Window* owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons) {
    // With no display, an OK-only notice counts as acknowledged and a question counts as declined.
    if (!HaveDisplay()) return buttons == MessageBoxButtons::Ok;
    GtkWidget* box = NewBox(owner, text, caption, buttons);
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // An OK-only box reports true however it was closed, even by Escape or by the window's close
    // button.
    return buttons == MessageBoxButtons::Ok || response == GTK_RESPONSE_OK;
}

std::optional<std::string> ShowPromptBox(Window* owner, const std::string& text, const std::string& caption,
                                         const std::string& defaultText) {
    if (!HaveDisplay()) return std::nullopt;
    GtkWidget* box = NewBox(owner, text, caption, MessageBoxButtons::OkCancel);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), defaultText.c_str());
    // Enter in the entry fires the default response, which NewBox set to OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
    gtk_widget_show(entry);
    gtk_widget_grab_focus(entry);
    std::optional<std::string> answer;
    // The text is copied into the string before the dialog is destroyed, because the entry owns
    // the buffer it returns.
    if (gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK) answer = gtk_entry_get_text(GTK_ENTRY(entry));
    gtk_widget_destroy(box);
    return answer;
}

}  // namespace platform
