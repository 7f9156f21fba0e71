#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The origin of a web address: scheme, host and port, the unit by which the client decides
// whether a page is one of the operator's. Two addresses are the same origin exactly when the
// three parts are equal after the forms a browser treats as one are made one.
struct WebOrigin {
    // "http" or "https".
    std::string scheme;
    // Lower case. An IPv4 address in dotted decimal; an IPv6 address in brackets in its
    // shortest form ("[::1]").
    std::string host;
    // The scheme's default port when the address names none.
    std::uint16_t port { 0 };

    // "scheme://host:port".
    std::string ToString() const;

    friend bool operator==(const WebOrigin&, const WebOrigin&) = default;
};

// The origin of `url`, read the way a browser reads an http or https address: surrounding blanks
// and control characters dropped; the scheme in any case; "\" standing for "/" and any number of
// slashes after the scheme; user information before the last "@" of the authority ignored; the
// host in any case; a port with leading zeros; IPv4 addresses in the shortened, octal and
// hexadecimal forms; IPv6 literals in any spelling. Nothing for every other scheme (file:,
// about:, data:, …) and for anything that is no valid address: a control character or blank
// inside, an empty host, a host with characters outside letters, digits, "-", "." and "_"
// (percent escapes and international names included), a port past 65535.
std::optional<WebOrigin> ParseWebOrigin(std::string_view url);
