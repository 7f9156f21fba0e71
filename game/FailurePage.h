#pragma once

#include <string>

#include "platform/WebView.h"

// The page a browser view of the client shows where its page failed (no connection, a server
// error, a page process that ended): in the client's colours and in the player's language, what
// failed, the address, and "重试", which loads `retryUrl` again. With `offerRepair` it also offers
// "修复", which asks the client to check its resource cache (FAILURE_ACTION_REPAIR).
//
// The page carries no script of the operator's and no remote resource: it shows whatever the
// network does.
struct FailurePage {
    platform::LoadFailure::Kind kind { platform::LoadFailure::Kind::Network };
    std::string address;   // shown to the player
    std::string retryUrl;  // what "重试" loads; empty: `address`
    int status { 0 };      // a server's status, shown with a server failure
    bool offerRepair { false };
};

// The address the failure page's "修复" navigates to: the view cancels that navigation and tells
// its window instead.
inline constexpr const char* FAILURE_ACTION_REPAIR = "tlvc-action:repair";

// The page's HTML. Every text from outside (the address) is escaped.
std::string FailurePageHtml(const FailurePage& page);

// The headline of a failure, as the page shows it.
const char* FailureHeadline(platform::LoadFailure::Kind kind);
