/*
 * Makes, keeps and ends the pop-up windows of one owner window. Each pop-up is held by a shared
 * pointer in the list until Release or CloseAll, and callers get a raw pointer that stays valid
 * while the pop-up is listed.
 */
#include "game/PopupHost.h"

#include <algorithm>

#include "base/ClientLog.h"

KXPopupFrame* PopupHost::Open(GTWindow& owner, const Options& options, KXPopupFrame::NewWindowHook hook,
                              const char* what) {
    auto popup = std::make_shared<KXPopupFrame>();
    // A window that could not be made is no window: the request is refused, nothing kept.
    if (!popup->CreateHostWindow(GTRect::FromSize(0, 0, options.width, options.height), options.caption.c_str(),
                                 options.exStyle, options.style, nullptr)) {
        LogClientEvent(std::string(what) + ": a pop-up window could not be made");
        return nullptr;
    }
    popup->SetOwner(owner.Id());
    popup->SetNewWindowHook(std::move(hook));
    popup->CentreWindow(&owner);
    popup->ShowWindow(platform::SW_SHOW);
    if (options.topmost) popup->ModifyStyleEx(0, platform::WS_EX_TOPMOST);
    m_popups.push_back(popup);
    if (!options.url.empty()) popup->Navigate(options.url);
    popup->BringToFront();
    return popup.get();
}

bool PopupHost::Release(const KXPopupFrame* popup) {
    auto it = std::find_if(m_popups.begin(), m_popups.end(),
                           [popup](const std::shared_ptr<KXPopupFrame>& held) { return held.get() == popup; });
    if (it == m_popups.end()) return false;
    // Taken out before it goes: its end may report to its owner once more.
    std::shared_ptr<KXPopupFrame> released = std::move(*it);
    m_popups.erase(it);
    // Destroying the window may post WM_POPUP_CLOSED, but the entry is already gone, so a later
    // Release for it returns false.
    released->DestroyWindow();
    return true;
}

void PopupHost::CloseAll() {
    std::vector<std::shared_ptr<KXPopupFrame>> popups;
    // The list is swapped out first, so a Release that arrives while windows are being destroyed
    // finds nothing to erase under the loop.
    popups.swap(m_popups);
    for (const auto& popup : popups) popup->DestroyWindow();
}
