/*
 * Appends fixed query fields to the launch's given URL, or else to the configured main page.
 */
#include "game/GamePageUrl.h"

std::string GamePageUrl(const GameLaunch& launch, const std::string& mainPage, std::uint32_t tickCount) {
    std::string url = launch.gameUrlGiven ? launch.gameUrl : mainPage;
    url += "&client=1051";
    url += "&rpid=" + std::to_string(launch.serverPort);
    // Example: a tick count of 3000000000 is written as -1294967296.
    url += "&ipid=" + launch.serverAddress + "&v=" + std::to_string(static_cast<std::int32_t>(tickCount));
    return url;
}
