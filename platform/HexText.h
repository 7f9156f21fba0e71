#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Hexadecimal digits and percent-escapes, as addresses, form bodies, skin colours and digests
// write them. Pure text work, shared by every layer.

// The value of one hexadecimal digit, in either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two lower-case hexadecimal digits for each byte (how digests are written).
inline std::string HexLower(const unsigned char* bytes, std::size_t length) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

// Appends "%XX" for `byte`, with upper-case digits.
inline void AppendPercentEscape(std::string& out, unsigned char byte) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    out += '%';
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 15];
}

// `bytes` with every byte for which `escaped` says so written as "%XX"; the others as they are.
template <typename Predicate>
std::string PercentEncode(std::string_view bytes, Predicate escaped) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (escaped(c)) {
            AppendPercentEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "%XX" becomes its byte; anything else, a "%" without two hexadecimal digits included, stays.
inline std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace platform
