/*
 * Reduces an http or https address to its origin by reading it the way a browser does, far enough
 * to find scheme, host and port. ParseWebOrigin trims the text, checks and lowers the scheme, cuts
 * out the authority, drops the user information and splits the host from the port. ParseHost sends
 * a bracketed host to ParseIpv6 and a host whose last label is numeric to ParseIpv4, and only
 * lowers every other host; ParsePort supplies the scheme's default. Any helper that refuses its
 * part makes the whole address refused, and the IP parsers write their result in one spelling, so
 * equal addresses compare equal as text.
 */
#include "game/WebOrigin.h"

#include <array>
#include <cstdio>
#include <vector>

#include "base/AsciiText.h"

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit's value in base 16, or -1; callers compare it with their own radix, so one call serves
// decimal, octal and hexadecimal digits.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Blanks and control characters, which a browser drops around an address.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Every piece between dots, empty ones included: "a..b." gives "a", "", "b", "". An empty host
// gives one empty piece, so the result always has at least one entry and back() is valid.
std::vector<std::string_view> SplitDots(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t dot = host.find('.', begin);
        parts.push_back(host.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin));
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return parts;
}

// One part of an IPv4 address: decimal, octal with a leading "0", hexadecimal with "0x".
std::optional<std::uint64_t> ParseIpv4Number(std::string_view part) {
    // An empty part, as in "1..2", is refused. A bare "0x" passes the prefix check and leaves no
    // digits, so it reads as 0; a lone "0" stays decimal.
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = HexValue(c);
        // A digit beyond the radix refuses the part: "08" is octal and fails, and so does "0x1g".
        if (digit < 0 || digit >= radix) return std::nullopt;
        // Anything past 32 bits is refused later; stop growing long before overflow.
        if (value < (std::uint64_t { 1 } << 40)) value = value * static_cast<std::uint64_t>(radix) + digit;
    }
    return value;
}

// Whether the host's last label is a number, which makes the whole host an IPv4 address.
bool EndsInNumber(std::string_view host) {
    std::vector<std::string_view> parts = SplitDots(host);
    // One trailing dot is set aside, so "10.0.0.1." ends in "1"; a host that is only "." ends in
    // nothing.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (last.empty()) return false;
    bool digits = true;
    for (char c : last) digits = digits && IsDigit(c);
    // A label of plain digits, or one that reads as an octal or hexadecimal number such as "0x7f",
    // makes the host an address; "com" fails both checks because 'c' is past radix 10.
    return digits || ParseIpv4Number(last).has_value();
}

std::optional<std::string> ParseIpv4(std::string_view host) {
    std::vector<std::string_view> parts = SplitDots(host);
    // After a trailing dot is dropped there may be up to four numbers. Each number but the last is
    // one byte, and the last fills the bytes that remain.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = ParseIpv4Number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number may span every byte the others leave: with two numbers it gets 24 bits.
    // "127.1" gives 127 and 1, a limit of 1 << 24 and the address 127 << 24 | 1, written
    // 127.0.0.1. A lone number gets 32 bits, so "2130706433" also gives 127.0.0.1.
    const std::uint64_t lastLimit = std::uint64_t { 1 } << (8 * (5 - numbers.size()));
    if (numbers.back() >= lastLimit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(address >> 24),
                  static_cast<unsigned>((address >> 16) & 0xFF), static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return std::string(text);
}

// An IPv6 address between the brackets, written back in its shortest form: lower-case pieces
// without leading zeros, the first longest run of two or more zero pieces as "::".
std::optional<std::string> ParseIpv6(std::string_view s) {
    std::array<std::uint16_t, 8> pieces {};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t p = 0;
    const std::size_t n = s.size();
    // A leading colon is allowed only as "::". It consumes both colons, leaves piece 0 zero and
    // marks index 1 as the point from which the pieces read next are later moved to the end.
    if (p < n && s[p] == ':') {
        if (p + 1 >= n || s[p + 1] != ':') return std::nullopt;
        p += 2;
        compress = ++pieceIndex;
    }
    while (p < n) {
        if (pieceIndex == 8) return std::nullopt;
        if (s[p] == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            // A colon at the start of a piece is the second colon of a "::", and only one "::" is
            // allowed.
            compress = ++pieceIndex;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // At most four hex digits make a piece; a fifth leaves p on a digit, which is refused
        // below as an unexpected character.
        while (length < 4 && p < n && HexValue(s[p]) >= 0) {
            value = value * 16 + static_cast<unsigned>(HexValue(s[p]));
            ++p;
            ++length;
        }
        if (p < n && s[p] == '.') {
            // The last 32 bits written as an IPv4 address.
            if (length == 0) return std::nullopt;
            // The digits just read were the first IPv4 number, so reading restarts at them in
            // decimal. The dotted part needs two free pieces, so it may start at index 6 at most.
            p -= static_cast<std::size_t>(length);
            if (pieceIndex > 6) return std::nullopt;
            int numbersSeen = 0;
            while (p < n) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (s[p] != '.' || numbersSeen >= 4) return std::nullopt;
                    ++p;
                }
                if (p >= n || !IsDigit(s[p])) return std::nullopt;
                while (p < n && IsDigit(s[p])) {
                    int digit = s[p] - '0';
                    if (ipv4Piece == -1) {
                        ipv4Piece = digit;
                    } else if (ipv4Piece == 0) {
                        // A number with a leading zero, such as "01", is refused here, unlike the
                        // numbers of a host's IPv4 address.
                        return std::nullopt;
                    } else {
                        ipv4Piece = ipv4Piece * 10 + digit;
                    }
                    if (ipv4Piece > 255) return std::nullopt;
                    ++p;
                }
                pieces[static_cast<std::size_t>(pieceIndex)] =
                    static_cast<std::uint16_t>(pieces[static_cast<std::size_t>(pieceIndex)] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
            }
            if (numbersSeen != 4) return std::nullopt;
            break;
        }
        if (p < n && s[p] == ':') {
            ++p;
            // A single colon at the very end, as in "1:", is refused; a "::" at the end goes
            // through the compress branch instead.
            if (p >= n) return std::nullopt;
        } else if (p < n) {
            return std::nullopt;
        }
        pieces[static_cast<std::size_t>(pieceIndex++)] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        // The pieces read after the "::" move to the end of the array, last first, and the gap
        // keeps its zeros. "1::2" stores 1 and 2 at indexes 0 and 1 with compress 1, and then 2
        // moves to index 7.
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(pieces[static_cast<std::size_t>(pieceIndex)],
                      pieces[static_cast<std::size_t>(compress + swaps - 1)]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        // Without a "::", all eight pieces must be given.
        return std::nullopt;
    }

    int bestStart = -1;
    // Because bestLength starts at 1, a single zero piece is never shortened, and the strict
    // comparison keeps the first of two equally long runs.
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        if (pieces[static_cast<std::size_t>(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    std::string text = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            // The piece before the run has already written its colon, so one more makes "::"; a
            // run at the start writes both colons. Skipping to the end of the run lets the next
            // piece follow directly, and a run at the end writes nothing after it.
            text += i == 0 ? "::" : ":";
            i += bestLength - 1;
            continue;
        }
        char piece[8];
        std::snprintf(piece, sizeof piece, "%x", pieces[static_cast<std::size_t>(i)]);
        text += piece;
        if (i != 7) text += ':';
    }
    return text + "]";
}

std::optional<std::string> ParseHost(std::string_view host) {
    if (host.empty()) return std::nullopt;
    if (host.front() == '[') {
        // A bracketed host must also end in "]", so a lone "[" is refused.
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        return ParseIpv6(host.substr(1, host.size() - 2));
    }
    std::string lower;
    lower.reserve(host.size());
    for (char c : host) {
        // Percent escapes and non-ASCII names fall outside this set and are refused rather than
        // decoded.
        if (!IsAsciiAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_') return std::nullopt;
        lower += AsciiLower(c);
    }
    // A host ending in a numeric label is an IPv4 address or nothing: for "a.1", ParseIpv4 fails
    // on "a" and the host is not taken as a name.
    if (EndsInNumber(lower)) return ParseIpv4(lower);
    return lower;
}

std::optional<std::uint16_t> ParsePort(std::string_view port, std::uint16_t defaultPort) {
    if (port.empty()) return defaultPort;
    std::uint32_t value = 0;
    for (char c : port) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // The check after each digit keeps the value small, so leading zeros such as "00080" read
        // as 80, and a long port stops at the first digit that goes too far.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string WebOrigin::ToString() const { return scheme + "://" + host + ":" + std::to_string(port); }

std::optional<WebOrigin> ParseWebOrigin(std::string_view url) {
    while (!url.empty() && IsBlankOrControl(url.front())) url.remove_prefix(1);
    while (!url.empty() && IsBlankOrControl(url.back())) url.remove_suffix(1);

    std::size_t colon = url.find(':');
    // The scheme is everything before the first colon and must start with a letter; any scheme
    // other than http and https is refused below.
    if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(url[0])) return std::nullopt;
    WebOrigin origin;
    for (char c : url.substr(0, colon)) {
        if (!IsAsciiAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        origin.scheme += AsciiLower(c);
    }
    std::uint16_t defaultPort = 0;
    if (origin.scheme == "http") {
        defaultPort = 80;
    } else if (origin.scheme == "https") {
        defaultPort = 443;
    } else {
        return std::nullopt;
    }

    std::string_view rest = url.substr(colon + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    // The authority ends at the first path, query or fragment mark.
    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    for (char c : authority) {
        if (IsBlankOrControl(c) || c == 0x7F) return std::nullopt;
    }
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    // A bracketed host runs to its first "]", which keeps the colons of an IPv6 address out of the
    // port search; anything after it must be a port.
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else if (std::size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }

    auto parsedHost = ParseHost(host);
    // Both parts are parsed before either is checked, and a failure in either one refuses the
    // whole address.
    auto parsedPort = ParsePort(port, defaultPort);
    if (!parsedHost || !parsedPort) return std::nullopt;
    origin.host = std::move(*parsedHost);
    origin.port = *parsedPort;
    return origin;
}
