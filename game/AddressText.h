#pragma once

#include <string_view>

// Address texts as the game window compares them: schemes and host names ignore letter case, so
// every comparison here does (ASCII letters only).

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// True for an http or https address with something after the scheme.
bool IsWebAddress(std::string_view url);
