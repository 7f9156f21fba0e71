#include "app/InstanceRelay.h"

#include "app/CTlvcApp.h"
#include "base/ClientLog.h"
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
        if (!client.Connect(INSTANCE_PORT_NAME)) {
            LogClientEvent("relay: the running client's port took no connection");
            continue;
        }
        // Whatever the answer (posted, no such window, no answer in time), this start is over.
        const platform::PortPostResult result =
            client.PostToWindow(CTlvcApp::LAUNCHER_TITLE, WM_RELAY_REQUEST, RelayCodeFor(commandLine), 0);
        if (result == platform::PortPostResult::NoWindow)
            LogClientEvent("relay: the running client has no launcher window to take the request");
        else if (result == platform::PortPostResult::NoAnswer)
            LogClientEvent("relay: the running client did not answer in time");
        return false;
    }
    LogClientEvent("relay: the running client could not be reached; this start ends");
    return false;
}
