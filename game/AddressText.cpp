#include "game/AddressText.h"

bool IsWebAddress(std::string_view url) {
    for (std::string_view scheme : { std::string_view("http://"), std::string_view("https://") }) {
        if (url.size() > scheme.size() && StartsWithIgnoringCase(url, scheme)) return true;
    }
    return false;
}
