#include "launcher/RelayRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(RelayRequest, TheFirstMarkerOfTheTableFoundAnywhereDecidesTheCode) {
    struct Case {
        const char* commandLine;
        RelayCode code;
    } cases[] = {
        { "/opt/tlv/Tlvc", RELAY_BRING_TO_FRONT },
        { "/opt/tlv/Tlvc auto min", RELAY_BRING_TO_FRONT },
        { "/opt/tlv/Tlvc #game#", RELAY_GAME },
        { "/opt/tlv/Tlvc #kx#", RELAY_PLATFORM },
        { "/opt/tlv/Tlvc #AccountInfo#", RELAY_ACCOUNT_INFO },
        { "/opt/tlv/Tlvc #ModifyPwd#", RELAY_MODIFY_PASSWORD },
        { "/opt/tlv/Tlvc #SwitchAccount#", RELAY_SWITCH_ACCOUNT },
        // The table's order decides, not the order on the command line.
        { "/opt/tlv/Tlvc #AccountInfo# #game#", RELAY_GAME },
        { "/opt/tlv/Tlvc #SwitchAccount# #ModifyPwd# #kx#", RELAY_PLATFORM },
        // A marker counts wherever it stands: inside a longer argument, in the program path.
        { "/opt/tlv/Tlvc --page=ab#ModifyPwd#cd", RELAY_MODIFY_PASSWORD },
        { "\"/home/a #SwitchAccount#/Tlvc\"", RELAY_SWITCH_ACCOUNT },
        // Markers are matched whole and case-sensitively.
        { "/opt/tlv/Tlvc #GAME#", RELAY_BRING_TO_FRONT },
        { "/opt/tlv/Tlvc #Kx#", RELAY_BRING_TO_FRONT },
        { "/opt/tlv/Tlvc #kx #game", RELAY_BRING_TO_FRONT },
        { "/opt/tlv/Tlvc AccountInfo ModifyPwd", RELAY_BRING_TO_FRONT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(RelayCodeFor(c.commandLine), c.code);
    }
}

TEST(RelayRequest, OnlyASignedInLauncherActsAndAnUnknownCodeOnlyBringsItToTheFront) {
    struct Case {
        bool signedIn;
        std::uintptr_t code;
        RelayAction action;
    } cases[] = {
        { false, RELAY_BRING_TO_FRONT, RelayAction::Ignore },
        { false, RELAY_GAME, RelayAction::Ignore },
        { false, RELAY_SWITCH_ACCOUNT, RelayAction::Ignore },
        { false, 77, RelayAction::Ignore },
        { true, RELAY_BRING_TO_FRONT, RelayAction::BringToFront },
        { true, RELAY_GAME, RelayAction::ShowHallPage },
        { true, RELAY_PLATFORM, RelayAction::ShowPlatformPage },
        { true, RELAY_ACCOUNT_INFO, RelayAction::AccountInfo },
        { true, RELAY_MODIFY_PASSWORD, RelayAction::ModifyPassword },
        { true, RELAY_SWITCH_ACCOUNT, RelayAction::SwitchAccount },
        { true, 6, RelayAction::BringToFront },
        { true, static_cast<std::uintptr_t>(-1), RelayAction::BringToFront },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signedIn) + " " + std::to_string(c.code));
        EXPECT_EQ(DecodeRelayRequest(c.signedIn, c.code), c.action);
    }
}

}  // namespace
