#pragma once

#include <cstdint>
#include <string>

// What the launcher hands the game window before showing it.
struct GameLaunch {
    // Set when the page that opened the game named its address; otherwise the game page is the
    // configured [URLS] mainpage.
    bool gameUrlGiven { false };
    std::string gameUrl;
    // The local resource server the game page fetches its files from.
    std::int32_t serverPort { 0 };
    std::string serverAddress { "127.0.0.1" };
};

// The address the game view loads: the base (the given game URL, or `mainPage`) followed by
// "&client=1051", "&rpid=" and the port, "&ipid=" and the address, "&v=" and the tick count as a
// signed 32-bit number, which makes every load a fresh address. The base carries its query
// already; no "?" is added.
std::string GamePageUrl(const GameLaunch& launch, const std::string& mainPage, std::uint32_t tickCount);
