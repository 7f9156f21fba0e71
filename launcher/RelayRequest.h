#pragma once

#include <cstdint>
#include <string_view>

// The requests a second start of the client hands to the running one (WM_RELAY_REQUEST, the code
// in wParam). They come from markers on the command line, where the desktop's actions for the
// client (JumpList.h) put them; any other text on the command line means nothing.
enum RelayCode : std::uintptr_t {
    RELAY_BRING_TO_FRONT = 0,
    RELAY_GAME = 1,
    RELAY_PLATFORM = 2,
    RELAY_ACCOUNT_INFO = 3,
    RELAY_MODIFY_PASSWORD = 4,
    RELAY_SWITCH_ACCOUNT = 5,
};

struct RelayMarker {
    const char* marker;
    RelayCode code;
};

// In the order in which they are searched for.
inline constexpr RelayMarker RELAY_MARKERS[] = {
    { "#game#", RELAY_GAME },
    { "#kx#", RELAY_PLATFORM },
    { "#AccountInfo#", RELAY_ACCOUNT_INFO },
    { "#ModifyPwd#", RELAY_MODIFY_PASSWORD },
    { "#SwitchAccount#", RELAY_SWITCH_ACCOUNT },
};

// The code for a start's whole raw command line, program path included: the first marker of
// RELAY_MARKERS that occurs anywhere in it, case-sensitively, even inside a longer argument;
// RELAY_BRING_TO_FRONT when none does.
RelayCode RelayCodeFor(std::string_view commandLine);

// What the running launcher does with a relay request.
enum class RelayAction {
    Ignore,            // not signed in: nothing, the login window stays as it is (answer 0)
    BringToFront,      // Restore only (also for a code it does not know)
    ShowHallPage,      // Restore, then the top bar's game button
    ShowPlatformPage,  // Restore, then the top bar's platform button
    AccountInfo,       // Restore, then the account-information pop-up
    ModifyPassword,    // Restore, then the password pop-up
    SwitchAccount,     // Restore, then switch account (confirmed first while a game window is open)
};

// Every action but Ignore restores the launcher first and answers 1.
RelayAction DecodeRelayRequest(bool signedIn, std::uintptr_t code);
