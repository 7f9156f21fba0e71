#include "game/GameCacheClearing.h"

#include <filesystem>
#include <system_error>

#include "base/PathUtils.h"
#include "game/AddressText.h"
#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace {

// "scheme://authority" with nothing after the authority.
bool IsOrigin(std::string_view address) {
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

bool ClearFlashLocalData(const std::string& folder, bool pumpMessages) {
    const fs::path native = platform::NativePath(folder);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(native, error);
    if (status.type() == fs::file_type::not_found) return true;
    if (fs::is_symlink(status)) return fs::remove(native, error) && !error;
    if (!fs::is_directory(status)) return true;
    // The folder's own permissions need no clearing here: removing it is a matter of its parent's.
    if (!DeleteDirectoryContents(folder, nullptr, pumpMessages)) return false;
    return fs::remove(native, error) && !error;
}

std::vector<std::string> GameCachePrefixes(const std::string& localServerAddress, const std::string& resourceUrl) {
    return { "http://" + localServerAddress, resourceUrl };
}

bool IsGameCacheRecord(const WebsiteRecord& record, const std::vector<std::string>& prefixes) {
    if (record.isCookie) return false;
    const bool origin = IsOrigin(record.address);
    for (const std::string& prefix : prefixes) {
        if (prefix.empty()) continue;
        if (origin ? OriginHolds(record.address, prefix) : StartsWithIgnoringCase(record.address, prefix)) return true;
    }
    return false;
}
