#pragma once

#include <string>
#include <string_view>

// Letter case in protocol text (schemes, host names, tag and attribute names, INI names): only
// the ASCII letters A to Z and a to z fold, whatever the locale; every other byte, UTF-8 and GBK
// text included, stays as it is.

char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);
