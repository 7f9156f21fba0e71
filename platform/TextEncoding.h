#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between the client's UTF-8 text and the GBK bytes the operator's servers expect.
// A character or byte sequence that has no counterpart becomes "?" and the rest of the text is
// kept, so a text with one character GBK lacks still reaches the operator's service whole.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

}  // namespace platform
