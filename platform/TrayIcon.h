#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The client's icon in the desktop's tray (a status-notifier indicator), with its menu. The menu
// is the desktop's own: its items carry ids that reach onCommand; a separator has id 0.
// Activating the icon (where the tray lets it be activated: the middle button, or the first
// action of a tray that has no menu of its own) reaches onActivate. Where the desktop has no tray
// the icon simply shows nowhere; everything else works the same. User-interface thread only.
class TrayIcon {
public:
    struct Item {
        std::uint32_t id { 0 };  // 0: a separator
        std::string text;
        bool enabled { true };
    };

    // `identity` names the icon for the desktop (the program's class), `iconPath` is a picture
    // file, `tooltip` the icon's title. Nothing without a display.
    static std::unique_ptr<TrayIcon> Create(const std::string& identity, const std::string& iconPath,
                                            const std::string& tooltip, const std::vector<Item>& items);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void SetItemEnabled(std::uint32_t id, bool enabled);
    bool IsItemEnabled(std::uint32_t id) const;
    // The id of the item that activating the icon chooses (the "show" item); 0 for none.
    void SetActivateItem(std::uint32_t id);
    // Chooses an item as the desktop's menu would (tests; the item must be enabled).
    bool ActivateItemForTesting(std::uint32_t id);

    std::function<void(std::uint32_t id)> onCommand;

    struct Impl;

private:
    explicit TrayIcon(Impl* impl) : m_impl(impl) {}
    Impl* m_impl;
};

}  // namespace platform
