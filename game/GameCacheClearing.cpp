/*
 * Decides which stored website data belongs to the game's own servers, using the prefixes from
 * GameCachePrefixes: the local server reached over http, and the resource address. Records are
 * compared by case-insensitive address prefix, and site names are compared by host.
 */
#include "game/GameCacheClearing.h"

#include <filesystem>
#include <system_error>

#include "base/PathUtils.h"
#include "game/AddressText.h"
#include "game/WebOrigin.h"
#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace {

// "scheme://authority" with nothing after the authority.
bool IsOrigin(std::string_view address) {
    // True only when no path, query or fragment follows the authority.
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return false;
    return address.find_first_of("/?#", scheme + 3) == std::string_view::npos;
}

bool OriginHolds(std::string_view origin, std::string_view prefix) {
    if (StartsWithIgnoringCase(origin, prefix)) return true;
    if (!StartsWithIgnoringCase(prefix, origin)) return false;
    const std::string_view rest = prefix.substr(origin.size());
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace

std::vector<std::string> GameCachePrefixes(const std::string& localServerAddress, const std::string& resourceUrl) {
    return { "http://" + localServerAddress, resourceUrl };
}

bool IsGameCacheRecord(const WebsiteRecord& record, const std::vector<std::string>& prefixes) {
    // Cookies are never counted as cache.
    if (record.isCookie) return false;
    const bool origin = IsOrigin(record.address);
    for (const std::string& prefix : prefixes) {
        if (prefix.empty()) continue;
        if (origin ? OriginHolds(record.address, prefix) : StartsWithIgnoringCase(record.address, prefix)) return true;
    }
    return false;
}

// A site matches a prefix's host exactly, or as a parent domain: site game.test matches host
// cdn.game.test because a dot precedes the suffix. Numeric and bracketed sites match only exactly.
bool IsGameCacheSite(std::string_view site, const std::vector<std::string>& prefixes) {
    const std::string name = AsciiLower(site);
    if (name.empty()) return false;
    // A site named by an address (IPv4 digits, an IPv6 literal) has no hosts below it.
    const bool named = name.find_first_not_of("0123456789.[]:") != std::string::npos && name.front() != '[';
    for (const std::string& prefix : prefixes) {
        const std::optional<WebOrigin> origin = ParseWebOrigin(prefix);
        if (!origin) continue;
        const std::string& host = origin->host;
        if (host == name) return true;
        if (named && host.size() > name.size() && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
            host[host.size() - name.size() - 1] == '.')
            return true;
    }
    return false;
}
