/*
 * Turns a page's request for a new window into a decision. The game rule keeps payment-host
 * addresses in a client pop-up, and the pop-up rule keeps named targets other than customer chat.
 * Everything else goes to the user's browser when it is a web address, or is cancelled otherwise.
 */
#include "game/NewWindowRules.h"

#include <algorithm>

#include "base/ConfigKeys.h"
#include "game/AddressText.h"

namespace {

NewWindowDecision InBrowser(std::string_view url) {
    NewWindowDecision decision;
    decision.action = IsWebAddress(url) ? NewWindowAction::OPEN_IN_BROWSER : NewWindowAction::CANCEL;
    return decision;
}

NewWindowDecision Popup(int workAreaWidth, int height, bool topmost, NewWindowRule rule) {
    NewWindowDecision decision;
    decision.action = NewWindowAction::OPEN_POPUP;
    // For example, a work area 900 wide gives 900, while 1920 or an unknown 0 gives 1038.
    decision.width = workAreaWidth > 0 ? std::min(NEW_POPUP_MAX_WIDTH, workAreaWidth) : NEW_POPUP_MAX_WIDTH;
    decision.height = height;
    decision.topmost = topmost;
    decision.rule = rule;
    return decision;
}

}  // namespace

NewWindowDecision DecideGameNewWindow(std::string_view url, int workAreaWidth) {
    if (!ContainsIgnoringCase(url, config::PAYMENT_HOST_NAME)) return InBrowser(url);
    return Popup(workAreaWidth, GAME_POPUP_HEIGHT, false, NewWindowRule::GAME);
}

NewWindowDecision DecidePopupNewWindow(std::string_view targetFrameName, std::string_view url, int workAreaWidth) {
    if (targetFrameName.empty() || ContainsIgnoringCase(targetFrameName, config::CUSTOMER_CHAT_HOST_NAME))
        return InBrowser(url);
    return Popup(workAreaWidth, LINK_POPUP_HEIGHT, true, NewWindowRule::POPUP);
}
