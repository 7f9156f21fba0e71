#pragma once
#include "base/Identity.h"

#include <string>

namespace platform {
class InstancePort;
}

// The single-instance port's name: one client runs per user and session.
inline constexpr const char* INSTANCE_PORT_NAME = identity::HOST_WINDOW_NAME;

// Start-up step 1. True when this process is to run as the client: it holds `port` now, which it
// keeps for its whole life, or no client of this user runs although the port could not be had (it
// is made unusable by another user, or cannot be made at all; a client that could never start
// would be worse than two). False when another client runs: the request that the command line's
// markers name (RelayRequest.h) has been posted to that client's launcher, found by its title, or
// no launcher window was found to take it; this process ends either way.
bool RelayToRunningInstance(const std::string& commandLine, platform::InstancePort& port);
