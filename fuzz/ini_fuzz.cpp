// Fuzzes the INI text reader and writer on arbitrary bytes.
//
// Input: three bytes give the lengths of a section name, a key name and a value, which follow;
// the rest is the file's text. Invariants: reading and writing never fail on any bytes; a write
// is found again by a read unless its names could not be carried by a line, in which case it
// changes nothing; writing the same value twice changes nothing the second time; a plain value
// reads back exactly; a write never changes the value of another key of the same section.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/IniText.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A value that a line carries unchanged: no line break or NUL, no blank at either end, and no
// quote that could pair with another at its ends.
bool IsPlain(std::string_view value) {
    if (value.empty()) return true;
    if (IsBlank(value.front()) || IsBlank(value.back())) return false;
    if (value.front() == '"' || value.front() == '\'') return false;
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lengths[3] = { data[0] % 24u, data[1] % 24u, data[2] % 48u };
    input.remove_prefix(3);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = input.substr(0, lengths[i]);
        input.remove_prefix(parts[i].size());
    }
    const std::string_view section = parts[0];
    const std::string_view key = parts[1];
    const std::string_view value = parts[2];
    const std::string text(input);

    IniText ini(text);
    (void)ini.Get(section, key);
    // Another key of the section, to see that the write leaves it alone.
    const std::string other = std::string(key) + "x";
    const auto otherBefore = ini.Get(section, other);

    ini.Set(section, key, value);
    const std::string written = ini.Text();
    if (written == text) {
        // Nothing written: the names could not be carried, or the key held that value already.
        if (ini.Get(section, key).has_value() && IsPlain(value) && ini.Get(section, key) != std::string(value))
            Fail("a write that changed nothing left another value");
    } else {
        auto read = ini.Get(section, key);
        if (!read) Fail("a write is not found again");
        if (IsPlain(value) && *read != value) Fail("a plain value reads back changed");
    }
    if (ini.Get(section, other) != otherBefore) Fail("a write changed another key");

    ini.Set(section, key, value);
    if (ini.Text() != written) Fail("the same write twice changed the text again");
    return 0;
}
