#include "app/InstanceRelay.h"

#include "app/CTlvcApp.h"
#include "launcher/LauncherMessages.h"
#include "launcher/RelayRequest.h"
#include "platform/InstancePort.h"

bool RelayToRunningInstance(const std::string& commandLine, platform::InstancePort& port) {
    // A holder that ends between our two looks leaves the port free: one more try takes it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (port.TryHold(INSTANCE_PORT_NAME)) {
            case platform::PortHoldResult::Held:
            case platform::PortHoldResult::InUseByOtherUser:
            case platform::PortHoldResult::Failed: return true;
            case platform::PortHoldResult::InUse: break;
        }
        platform::InstancePortClient client;
        if (!client.Connect(INSTANCE_PORT_NAME)) continue;
        // Whatever the answer (posted, no such window, no answer in time), this start is over.
        client.PostToWindow(CTlvcApp::LAUNCHER_TITLE, WM_RELAY_REQUEST, RelayCodeFor(commandLine), 0);
        return false;
    }
    return false;
}
