/*
 * Tests the two decision functions for a page's new-window request against tables of addresses and
 * work-area widths. Each case's NewWindowDecision is compared with an Expected through
 * ExpectDecision.
 */
#include "game/NewWindowRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where a page's request for a new window goes: from the game page by the payment-host rule, from
// a pop-up by the target rule.

namespace {

using Action = NewWindowAction;
using Rule = NewWindowRule;

// The defaults let a case give only an action; the size, topmost and rule fields matter only for
// OPEN_POPUP.
struct Expected {
    Action action;
    int width { 0 };
    int height { 0 };
    bool topmost { false };
    Rule rule { Rule::GAME };
};

void ExpectDecision(const NewWindowDecision& decision, const Expected& expected) {
    EXPECT_EQ(decision.action, expected.action);
    // For CANCEL and OPEN_IN_BROWSER the decision's other fields go unchecked, so any values there
    // pass.
    if (expected.action != Action::OPEN_POPUP) return;
    EXPECT_EQ(decision.width, expected.width);
    EXPECT_EQ(decision.height, expected.height);
    EXPECT_EQ(decision.topmost, expected.topmost);
    EXPECT_EQ(decision.rule, expected.rule);
}

// A payment page opens a 1038 by 631 pop-up that is not topmost. Its width shrinks to a narrower
// work area (800 gives 800), but a width of 0 leaves it at 1038. The payment host is found
// anywhere in the whole address with letter case aside, even inside another address's query.
// Empty, about:, javascript:, file: and bare-scheme addresses are cancelled rather than sent to
// the browser.
TEST(NewWindowRulesTest, GamePageKeepsPaymentPagesInAPopupAndSendsTheRestToTheBrowser) {
    struct Case {
        const char* url;
        int workAreaWidth;
        Expected expected;
    };
    // The payment pop-up as most cases expect it; the narrow-area case spells out its own width.
    const Expected payment { Action::OPEN_POPUP, 1038, 631, false, Rule::GAME };
    const std::vector<Case> cases = {
        { "http://www.talvane.example/news.html", 1920, { Action::OPEN_IN_BROWSER } },
        { "https://elsewhere.example/", 1920, { Action::OPEN_IN_BROWSER } },
        { "http://pay.talvane.example/v2/pay.php?sid=7", 1920, payment },
        { "HTTP://PAY.Talvane.Example/v2/pay.php", 1920, payment },
        // The rule is about the whole address, as it has always been.
        { "http://gateway.example/pay?back=http://pay.talvane.example/", 1920, payment },
        { "http://pay.talvane.example/v2/pay.php", 1038, payment },
        { "http://pay.talvane.example/v2/pay.php", 800, { Action::OPEN_POPUP, 800, 631, false, Rule::GAME } },
        { "http://pay.talvane.example/v2/pay.php", 0, payment },
        // Nothing that is no web address reaches the user's browser.
        { "", 1920, { Action::CANCEL } },
        { "about:blank", 1920, { Action::CANCEL } },
        { "javascript:alert(1)", 1920, { Action::CANCEL } },
        { "file:///etc/passwd", 1920, { Action::CANCEL } },
        { "http://", 1920, { Action::CANCEL } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " on " + std::to_string(c.workAreaWidth));
        ExpectDecision(DecideGameNewWindow(c.url, c.workAreaWidth), c.expected);
    }
}

// A named target, _blank included, opens a 1038 by 664 topmost pop-up under the pop-up rule,
// narrowed to the work area. An empty target sends even a payment page to the browser. The
// customer-chat target, matched with letter case aside, goes to the browser too, and a javascript:
// address is cancelled.
TEST(NewWindowRulesTest, PopupOpensANamedTargetInAnotherPopupAndLeavesScriptedOpeningsToTheBrowser) {
    struct Case {
        const char* target;
        const char* url;
        int workAreaWidth;
        Expected expected;
    };
    const Expected popup { Action::OPEN_POPUP, 1038, 664, true, Rule::POPUP };
    const std::vector<Case> cases = {
        { "_blank", "http://www.talvane.example/help.html", 1920, popup },
        { "help", "http://www.talvane.example/help.html", 1920, popup },
        { "help", "http://www.talvane.example/help.html", 1024, { Action::OPEN_POPUP, 1024, 664, true, Rule::POPUP } },
        // A scripted window.open names no target.
        { "", "http://www.talvane.example/faq.html", 1920, { Action::OPEN_IN_BROWSER } },
        { "", "http://pay.talvane.example/v2/pay.php", 1920, { Action::OPEN_IN_BROWSER } },
        { "chat_wpa.customer-chat.example",
          "http://wpa.customer-chat.example/msg?uin=1",
          1920,
          { Action::OPEN_IN_BROWSER } },
        { "WPA.Customer-Chat.Example", "http://wpa.customer-chat.example/", 1920, { Action::OPEN_IN_BROWSER } },
        { "", "javascript:void(0)", 1920, { Action::CANCEL } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("target '") + c.target + "' " + c.url);
        ExpectDecision(DecidePopupNewWindow(c.target, c.url, c.workAreaWidth), c.expected);
    }
}

}  // namespace
