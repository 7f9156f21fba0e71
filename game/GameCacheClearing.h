#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file part and the rules of the game window's cache clearing: the Flash player's local data
// of all sites goes, and the browser's cached records of the local resource server and of the
// resource host, so that the next page load fetches everything again. Cookies stay.

// Deletes the Flash local-data folder (platform::FlashDataDirectory()) with everything in it.
// The walk is DeleteDirectoryContents' (base/PathUtils.h): a symbolic link inside is removed as
// a link and never followed out of the folder, and a link standing in place of the folder is
// removed as a link too. It stops at the first entry it cannot delete, and then the folder
// stays. With `pumpMessages` the window's messages are dispatched between entries, so its
// timers and painting go on during a long delete. True when no folder is left at `folder` (also
// when there was none); something that is no folder is left alone.
bool ClearFlashLocalData(const std::string& folder, bool pumpMessages);

// The prefixes of the cached records to remove: "http://" + the local server's address, and the
// resource address ([URLS] resourceurl).
std::vector<std::string> GameCachePrefixes(const std::string& localServerAddress, const std::string& resourceUrl);

// One record of the browser's website data.
struct WebsiteRecord {
    // An address, or an origin ("http://host:port", no path) for a record that holds the data
    // of a whole origin. A record known by its host alone is asked as "http://" + host.
    std::string address;
    bool isCookie { false };
};

// Whether the record goes: never a cookie; an address that begins with a prefix, letter case
// aside; an origin that holds such addresses (it begins with a prefix, or a prefix is the origin
// followed by a path). An empty prefix matches nothing.
bool IsGameCacheRecord(const WebsiteRecord& record, const std::vector<std::string>& prefixes);

// The same question for the browser's cache as it keeps it: one record per site, named by a host
// ("127.0.0.1", "localhost") or by the domain its hosts belong to ("example.com" for
// www.example.com), without addresses. The site's record goes when it holds a prefix's host:
// the host is the site, or, for a named site, lies below it ("www.example.com" below
// "example.com"), letter case aside. Such a record holds every host of the site, so the
// resource host's neighbours on its domain lose their cached copies with it; other sites keep
// theirs. A prefix that is no web address matches nothing.
bool IsGameCacheSite(std::string_view site, const std::vector<std::string>& prefixes);
