#pragma once

#include <cstdint>
#include <string>

// The platform page is opened with an address signed by the account, the time and a key shared
// with the operator's page, which checks the signature before it shows the account's page.

// The key the operator's platform page checks its addresses with.
inline constexpr const char* PLATFORM_SIGNING_KEY = "!%&*QX529dawn^$4";

// The signed address of the platform page `baseUrl` for `account` (UTF-8) at `time` (whole
// seconds since 1970-01-01 00:00 UTC):
//   <baseUrl>?account=<account>&time=<time>&verify_key=<32 lowercase hexadecimal digits>
// where verify_key is the MD5 of "<account>.<time>.<key>". The account goes into the address and
// into the MD5's source as its GBK bytes, unencoded: that is what the operator's page checks.
std::string SignedPlatformPageUrl(const std::string& baseUrl, const std::string& account, std::int64_t time);

// The same for the configured page (urls.config [URLS] kxmainurl, empty by default) at the
// current time.
std::string SignedPlatformPageUrl(const std::string& account);
