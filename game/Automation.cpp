/*
 * Turns a Variant into text or a 32-bit integer by its type tag. Reals on the integer path,
 * whether given as numbers or as text, meet in RealToInt32. Empty, null or unreadable values give
 * the empty text or 0.
 */
#include "game/Automation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::int32_t RealToInt32(double value) {
    // Cut toward zero; NaN and values outside the range read as 0.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    // The bounds are open, so -2147483648.7 passes and is cut to -2147483648, while 2147483648.0
    // is refused.
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string VariantToText(const Variant& value) {
    switch (value.vt) {
        case VT_BSTR: return value.bstrVal;
        case VT_I4: return std::to_string(value.lVal);
        case VT_BOOL: return value.boolVal != 0 ? "true" : "false";
        case VT_R8: {
            // Non-finite reals take the script spellings rather than to_chars's own inf and nan.
            if (!std::isfinite(value.dblVal))
                return std::isnan(value.dblVal) ? "NaN" : value.dblVal > 0 ? "Infinity" : "-Infinity";
            char text[32];
            // Without a format, to_chars writes the shortest text that reads back to the same
            // double, so 0.1 gives "0.1".
            auto result = std::to_chars(text, text + sizeof text, value.dblVal);
            return std::string(text, result.ptr);
        }
        case VT_EMPTY:
        case VT_NULL: break;
    }
    return std::string();
}

std::int32_t VariantToInt32(const Variant& value) {
    switch (value.vt) {
        case VT_I4: return value.lVal;
        case VT_BOOL: return value.boolVal != 0 ? 1 : 0;
        case VT_R8: return RealToInt32(value.dblVal);
        case VT_BSTR: {
            const std::string& text = value.bstrVal;
            std::size_t begin = 0;
            std::size_t end = text.size();
            while (begin < end && IsBlank(text[begin])) ++begin;
            while (end > begin && IsBlank(text[end - 1])) --end;
            if (begin < end && text[begin] == '+') {  // from_chars takes no plus sign
                ++begin;
                // "+-3" would otherwise reach from_chars as "-3" and read as -3.
                if (begin < end && text[begin] == '-') return 0;
            }
            if (begin == end) return 0;
            double number = 0;
            // The fixed format refuses exponents, so "1e3" stops after "1" and the whole-text
            // check below gives 0; " 42.9 " gives 42.
            auto result = std::from_chars(text.data() + begin, text.data() + end, number, std::chars_format::fixed);
            if (result.ec != std::errc() || result.ptr != text.data() + end) return 0;
            return RealToInt32(number);
        }
        case VT_EMPTY:
        case VT_NULL: break;
    }
    return 0;
}
