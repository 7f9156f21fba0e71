/*
 * Folds only the ASCII letters A to Z to lower case, byte by byte, and builds the case-insensitive
 * equality, prefix and substring tests on that one fold, so no answer depends on the locale.
 */
#include "base/AsciiText.h"

#include <algorithm>

namespace {

bool SameIgnoringCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

}  // namespace

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameIgnoringCase);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), SameIgnoringCase);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // Without this, an empty part in an empty text would read as absent, because std::search then
    // returns text.end().
    if (part.empty()) return true;
    return std::search(text.begin(), text.end(), part.begin(), part.end(), SameIgnoringCase) != text.end();
}
