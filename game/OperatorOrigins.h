#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/WebOrigin.h"

// Which pages are the operator's. Only they may sign the user in, open the game window, read and
// write the stored value, read the tracking record and the launcher's page state, and write to
// log.txt through the scripting bridge; a page of any other site, in a pop-up or a frame, may not.

// The origins of every address of section URLS in urls.config (read now, the built-in defaults
// standing in for absent keys), then http://127.0.0.1 at `localServerPort` when the local
// resource server runs (0: it does not). Addresses that have no origin are left out.
std::vector<WebOrigin> OperatorOrigins(std::uint16_t localServerPort);

// Whether the page at `pageUrl` has one of those origins.
bool IsOperatorPage(std::string_view pageUrl, std::uint16_t localServerPort);
