/*
 * Turns the text of layout attributes into values: integers, rectangles and sizes from comma
 * lists, booleans, hex colours, name=value lists and image references. ParseUIInt underlies the
 * others. Rectangles and sizes go through ParseList, and image references through
 * ParseUIAttributeList. Malformed input never fails: numbers that are missing stay 0, and a bad
 * colour gives 0.
 */
#include "uninstall/ui/UIAttributes.h"

#include <string>

#include "base/AsciiText.h"
#include "platform/HexText.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The numbers of a comma-separated list, at most `count`.
int ParseList(std::string_view text, int* out, int count) {
    int n = 0;
    // Each piece between commas goes through ParseUIInt, so an empty piece counts as 0. For
    // example, "1,,3" fills 1, 0, 3 and returns 3. Text after the count-th piece is ignored.
    while (n < count) {
        std::size_t comma = text.find(',');
        out[n++] = ParseUIInt(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return n;
}

}  // namespace

int ParseUIInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        // Reading stops at the first non-digit, so "12abc" gives 12, and "-" or "" gives 0.
        if (c < '0' || c > '9') break;
        if (value < 1000000000) value = value * 10 + (c - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

GTRect ParseUIRect(std::string_view text) {
    int v[4] {};
    ParseList(text, v, 4);
    return GTRect { v[0], v[1], v[2], v[3] };
}

GTSize ParseUISize(std::string_view text) {
    int v[2] {};
    ParseList(text, v, 2);
    return GTSize { v[0], v[1] };
}

bool ParseUIBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoringAsciiCase(text, "true")) return true;
    return ParseUIInt(text) != 0;
}

std::uint32_t ParseUIColor(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else {
        return 0;
    }
    // Only 6 or 8 hex digits are accepted, and six digits get a full alpha byte. For example,
    // "#FF0000" gives 0xFFFF0000, while "0x80FF0000" stays as written.
    if (text.size() != 6 && text.size() != 8) return 0;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = platform::HexDigitValue(c);
        if (digit < 0) return 0;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return text.size() == 6 ? (0xFF000000u | value) : value;
}

GTColor UIColorToGT(std::uint32_t argb) {
    // The alpha byte is dropped; only red, green and blue reach GTRgb.
    return GTRgb(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                 static_cast<int>(argb & 0xFF));
}

std::vector<std::pair<std::string, std::string>> ParseUIAttributeList(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        text = Trim(text);
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) break;
        std::string_view name = Trim(text.substr(0, equals));
        text.remove_prefix(equals + 1);
        text = Trim(text);
        std::string_view value;
        // A quoted value runs to its matching quote and may hold spaces, while an unclosed quote
        // takes the rest of the text. An unquoted value ends at the first whitespace.
        if (!text.empty() && (text.front() == '\'' || text.front() == '"')) {
            char quote = text.front();
            std::size_t end = text.find(quote, 1);
            value = text.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        } else {
            std::size_t end = text.find_first_of(" \t\r\n");
            value = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        }
        // Pairs with an empty name are dropped, and parsing stops when the remaining text has no
        // '='.
        if (!name.empty()) pairs.emplace_back(std::string(name), std::string(value));
    }
    return pairs;
}

UIImageRef ParseUIImageRef(std::string_view text) {
    UIImageRef ref;
    text = Trim(text);
    if (text.empty()) return ref;
    // Text without '=' is a bare number such as "5". Otherwise res or file sets the number and
    // dest and source set rectangles, with later keys overriding earlier ones.
    if (text.find('=') == std::string_view::npos) {
        ref.number = ParseUIInt(text);
        return ref;
    }
    for (const auto& [name, value] : ParseUIAttributeList(text)) {
        if (name == "res" || name == "file") {
            ref.number = ParseUIInt(value);
        } else if (name == "dest") {
            ref.dest = ParseUIRect(value);
            ref.hasDest = true;
        } else if (name == "source") {
            ref.source = ParseUIRect(value);
            ref.hasSource = true;
        }
    }
    return ref;
}
