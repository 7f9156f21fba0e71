#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/KXPopupFrame.h"

// The pop-up browser windows one window keeps open (the launcher's and the game window's). It
// makes them, owns them until each one's end is reported to its owner (WM_POPUP_CLOSED, then
// Release), and closes those left when its owner goes.
class PopupHost {
public:
    // How a pop-up is made.
    struct Options {
        int width { 0 };
        int height { 0 };
        std::string caption;
        std::uint32_t exStyle { KXPopupFrame::EX_STYLE };
        std::uint32_t style { KXPopupFrame::STYLE_RESIZABLE };
        // Kept above other windows.
        bool topmost { false };
        // The page it loads at once; none for a pop-up whose page its opener's page loads.
        std::string url;
    };

    PopupHost() = default;
    ~PopupHost() = default;
    PopupHost(const PopupHost&) = delete;
    PopupHost& operator=(const PopupHost&) = delete;

    // A pop-up owned by `owner` (who hears of its end), whose pages' new windows go to `hook`,
    // centred on `owner`, shown in front and kept. Null when the desktop refused the window:
    // nothing is kept then, and the refusal is logged under `what`.
    KXPopupFrame* Open(GTWindow& owner, const Options& options, KXPopupFrame::NewWindowHook hook, const char* what);
    // Forgets `popup` after its end was reported; it goes once the caller's call is over. False
    // when it is none of these.
    bool Release(const KXPopupFrame* popup);
    // Closes every pop-up still open.
    void CloseAll();

    const std::vector<std::shared_ptr<KXPopupFrame>>& Popups() const { return m_popups; }

private:
    std::vector<std::shared_ptr<KXPopupFrame>> m_popups;
};
