/*
 * Maps a command line to a relay code by the first marker found in it, and maps a received code to
 * an action. Every code is ignored while signed out.
 */
#include "launcher/RelayRequest.h"

RelayCode RelayCodeFor(std::string_view commandLine) {
    // Table order decides: a line holding both "#kx#" and "#game#" gives RELAY_GAME.
    for (const RelayMarker& entry : RELAY_MARKERS) {
        if (commandLine.find(entry.marker) != std::string_view::npos) return entry.code;
    }
    return RELAY_BRING_TO_FRONT;
}

RelayAction DecodeRelayRequest(bool signedIn, std::uintptr_t code) {
    if (!signedIn) return RelayAction::Ignore;
    switch (code) {
        case RELAY_GAME: return RelayAction::ShowHallPage;
        case RELAY_PLATFORM: return RelayAction::ShowPlatformPage;
        case RELAY_ACCOUNT_INFO: return RelayAction::AccountInfo;
        case RELAY_MODIFY_PASSWORD: return RelayAction::ModifyPassword;
        case RELAY_SWITCH_ACCOUNT: return RelayAction::SwitchAccount;
        // RELAY_BRING_TO_FRONT and any unknown code both end here.
        default: return RelayAction::BringToFront;
    }
}
