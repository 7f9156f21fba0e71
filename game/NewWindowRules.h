#pragma once

#include <string_view>

// What happens when a page asks for a new window: in the game window, and in the pop-ups the game
// window opens. Decisions only; the windows carry them out.
//
// A new window the client does not keep (the game page for any address off the payment host; a
// pop-up for a scripted opening or a customer-chat link) opens in the user's default browser:
// the embedded view has no browser window of its own to open. Only http and https addresses are
// handed over; anything else opens nothing. The pop-ups decide by the target of the element that
// asked: the browser tells it as the target frame name of the navigation
// (NewWindowRequest::targetFrame): a link or a form with a target names it ("_blank", "help"), a
// scripted window.open names none.

enum class NewWindowAction {
    // The page opens in the user's default browser; the view's own request is cancelled.
    OPEN_IN_BROWSER,
    // A pop-up window of the client opens, and the page loads in its view.
    OPEN_POPUP,
    // Nothing opens: the address is no web address (a script, a local file), which no browser
    // window of the user should be handed.
    CANCEL,
};

// Which rule a new pop-up applies to the new windows its own pages ask for.
enum class NewWindowRule {
    GAME,   // DecideGameNewWindow: pages on the payment host stay in the client
    POPUP,  // DecidePopupNewWindow: links that name a target stay in the client
};

struct NewWindowDecision {
    NewWindowAction action { NewWindowAction::CANCEL };
    // For OPEN_POPUP: the pop-up's size (placed at the origin, then centred on the game window),
    // whether it stays above other windows, and its own rule for new windows.
    int width { 0 };
    int height { 0 };
    bool topmost { false };
    NewWindowRule rule { NewWindowRule::GAME };
};

// Pop-ups are at most this wide, and never wider than the work area of the game window's monitor.
inline constexpr int NEW_POPUP_MAX_WIDTH = 1038;
inline constexpr int GAME_POPUP_HEIGHT = 631;
inline constexpr int LINK_POPUP_HEIGHT = 664;

// A new window asked for by the game page (or a pop-up that follows its rule) for `url`: an
// address that contains the payment host's name (letter case aside) opens in a pop-up of
// GAME_POPUP_HEIGHT that keeps this rule; any other web address opens in the user's browser.
// `workAreaWidth` is that of the monitor nearest to the game window; 0 or less when unknown.
NewWindowDecision DecideGameNewWindow(std::string_view url, int workAreaWidth);

// A new window asked for in a pop-up that follows the link rule. `targetFrameName` is the frame
// name the request names: a link's or form's target ("_blank", "help"), empty for a scripted
// window.open. A named target opens a topmost pop-up of LINK_POPUP_HEIGHT that keeps this rule,
// except one naming the customer-chat service; those and requests without a target go to the
// user's browser.
NewWindowDecision DecidePopupNewWindow(std::string_view targetFrameName, std::string_view url, int workAreaWidth);
