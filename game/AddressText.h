#pragma once

#include <string_view>

#include "base/AsciiText.h"

// Address texts as the game window compares them: schemes and host names ignore letter case, so
// every comparison here does (ASCII letters only, base/AsciiText.h).

// True for an http or https address with something after the scheme.
bool IsWebAddress(std::string_view url);
