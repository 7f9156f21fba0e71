/*
 * Puts a status icon with a fixed menu on the desktop through an app indicator, and reports each
 * menu choice back by its item id. Create builds the indicator and a menu whose widgets carry
 * their ids as object data. Impl keeps an id-to-widget map, which the enable, activate-target and
 * testing calls look up. Items with id zero become separators and are never mapped, so those calls
 * ignore them. The destructor hides the indicator before it releases the indicator and the menu.
 */
#include "platform/TrayIcon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <map>

namespace platform {

struct TrayIcon::Impl {
    TrayIcon* owner { nullptr };
    AppIndicator* indicator { nullptr };
    GtkWidget* menu { nullptr };
    // Only items with a nonzero id are mapped. A repeated id keeps the last widget, though every
    // widget stays in the menu.
    std::map<std::uint32_t, GtkWidget*> items;

    static void OnItem(GtkMenuItem* item, Impl* self) {
        // The id comes back from the widget's own data, set in Create: GUINT_TO_POINTER stored the
        // uint32, and GPOINTER_TO_UINT reads it back.
        const auto id = static_cast<std::uint32_t>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "tlv-id")));
        // The handler must not destroy the icon from here (the menu is still emitting): it posts its work.
        if (self->owner->onCommand) self->owner->onCommand(id);
    }
};

std::unique_ptr<TrayIcon> TrayIcon::Create(const std::string& identity, const std::string& iconPath,
                                           const std::string& tooltip, const std::vector<Item>& items) {
    // Without a default display there is nothing to show the icon on, so the caller gets null.
    if (!gdk_display_get_default()) return nullptr;
    auto* impl = new Impl();
    std::unique_ptr<TrayIcon> icon(new TrayIcon(impl));
    // OnItem reaches onCommand through this back pointer.
    impl->owner = icon.get();
    impl->indicator = app_indicator_new(identity.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
#ifdef GDK_WINDOWING_WAYLAND
    // Where no status-notifier host runs, the indicator falls back to an icon in an X11 system
    // tray, which a Wayland desktop does not have: there the icon simply waits for a host.
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
        AppIndicatorClass* indicatorClass = APP_INDICATOR_GET_CLASS(impl->indicator);
        // These are the class's hooks, so clearing them affects every indicator of that class in
        // the process, not only this one.
        indicatorClass->fallback = nullptr;
        indicatorClass->unfallback = nullptr;
    }
#endif
    app_indicator_set_icon_full(impl->indicator, iconPath.c_str(), tooltip.c_str());
    app_indicator_set_title(impl->indicator, tooltip.c_str());
    impl->menu = gtk_menu_new();
    // Impl holds its own full reference to the menu, so the menu lives until the destructor's
    // unref.
    g_object_ref_sink(impl->menu);
    for (const Item& item : items) {
        GtkWidget* widget =
            item.id == 0 ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
        if (item.id != 0) {
            g_object_set_data(G_OBJECT(widget), "tlv-id", GUINT_TO_POINTER(item.id));
            gtk_widget_set_sensitive(widget, item.enabled);
            // Impl is passed as a raw pointer. It stays valid until the destructor, which destroys
            // the menu and its items.
            g_signal_connect(widget, "activate", G_CALLBACK(Impl::OnItem), impl);
            impl->items[item.id] = widget;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), widget);
        gtk_widget_show(widget);
    }
    app_indicator_set_menu(impl->indicator, GTK_MENU(impl->menu));
    app_indicator_set_status(impl->indicator, APP_INDICATOR_STATUS_ACTIVE);
    return icon;
}

TrayIcon::~TrayIcon() {
    // The status is made passive first, so the icon leaves the desktop before the indicator object
    // is released.
    app_indicator_set_status(m_impl->indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(m_impl->indicator);
    // Destroy takes the menu and its items out of use, and the unref then drops the reference
    // taken by ref_sink.
    gtk_widget_destroy(m_impl->menu);
    g_object_unref(m_impl->menu);
    delete m_impl;
}

void TrayIcon::SetItemEnabled(std::uint32_t id, bool enabled) {
    auto found = m_impl->items.find(id);
    if (found != m_impl->items.end()) gtk_widget_set_sensitive(found->second, enabled);
}

bool TrayIcon::IsItemEnabled(std::uint32_t id) const {
    auto found = m_impl->items.find(id);
    return found != m_impl->items.end() && gtk_widget_get_sensitive(found->second);
}

void TrayIcon::SetActivateItem(std::uint32_t id) {
    auto found = m_impl->items.find(id);
    // An id that is not in the map, a separator's zero included, clears the target by passing
    // null.
    app_indicator_set_secondary_activate_target(m_impl->indicator,
                                                found == m_impl->items.end() ? nullptr : found->second);
}

bool TrayIcon::ActivateItemForTesting(std::uint32_t id) {
    auto found = m_impl->items.find(id);
    // This acts like a user's click: a disabled or unknown item is not activated, and the call
    // returns false.
    if (found == m_impl->items.end() || !gtk_widget_get_sensitive(found->second)) return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(found->second));
    return true;
}

}  // namespace platform
