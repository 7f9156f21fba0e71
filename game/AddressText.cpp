#include "game/AddressText.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(char a, char b) { return Lower(a) == Lower(b); }

}  // namespace

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), EqualIgnoringCase);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), EqualIgnoringCase) != text.end();
}

bool IsWebAddress(std::string_view url) {
    for (std::string_view scheme : { std::string_view("http://"), std::string_view("https://") }) {
        if (url.size() > scheme.size() && StartsWithIgnoringCase(url, scheme)) return true;
    }
    return false;
}
