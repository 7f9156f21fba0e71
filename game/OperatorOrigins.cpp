/*
 * Builds the list of origins counted as the operator's from the configured URLS addresses plus the
 * local resource server, and checks a page address against it. The list is rebuilt on every check,
 * so the current configuration always applies.
 */
#include "game/OperatorOrigins.h"

#include <algorithm>
#include <string>

#include "base/Config.h"

namespace {

// Every address key of section URLS, with the default each reader gives it.
constexpr const ConfigString* OPERATOR_ADDRESSES[] = {
    &config::LOGIN_URL,
    &config::KX_MAIN_URL,
    &config::GAME_VIEW_URL,
    &config::SUGGEST_URL,
    &config::MAIN_PAGE,
    &config::RESOURCE_URL_UPDATE,
    &config::RESOURCE_URL_CLEAR_CACHE,
    &config::LOG_STAT,
    &config::LOG_UNINSTALL_REASON,
    &config::FLASH_TIP,
    &config::VERSION_URL,
};

}  // namespace

std::vector<WebOrigin> OperatorOrigins(std::uint16_t localServerPort) {
    std::vector<WebOrigin> origins;
    for (const ConfigString* entry : OPERATOR_ADDRESSES) {
        auto origin = ParseWebOrigin(ReadConfigString(*entry));
        // An origin shared by several keys, such as two addresses on one host, is kept once, and
        // an address that yields no origin is skipped.
        if (origin && std::find(origins.begin(), origins.end(), *origin) == origins.end()) origins.push_back(*origin);
    }
    if (localServerPort != 0) origins.push_back(WebOrigin { "http", "127.0.0.1", localServerPort });
    return origins;
}

bool IsOperatorPage(std::string_view pageUrl, std::uint16_t localServerPort) {
    auto origin = ParseWebOrigin(pageUrl);
    if (!origin) return false;
    std::vector<WebOrigin> trusted = OperatorOrigins(localServerPort);
    return std::find(trusted.begin(), trusted.end(), *origin) != trusted.end();
}
