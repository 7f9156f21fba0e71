#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules of the game window's cache clearing: the browser's cached records of the local
// resource server and of the resource host go, so that the next page load fetches everything
// again. Cookies stay, and so does every file outside the browser's profile.
//
// The browser keeps its cache (disk and memory) as one record per site, named by a host
// ("127.0.0.1") or by the domain its hosts belong to ("talvane.example"), with no addresses. The
// clearing removes the records that hold the local server's or the resource host's host
// (IsGameCacheSite), for the two cache kinds only, so cookies and the pages' stored data stay. A
// domain record goes whole: the resource host's neighbours on its domain lose their cached copies
// with it.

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
