#include "base/Config.h"

#include <cstdint>
#include <cstdio>

#include "base/AsciiText.h"
#include "base/FileUtils.h"
#include "base/IniText.h"
#include "base/PathUtils.h"

namespace {

constexpr std::size_t MAX_VALUE_LENGTH = 259;

std::string CutValue(std::string value) {
    if (value.size() <= MAX_VALUE_LENGTH) return value;
    std::size_t cut = MAX_VALUE_LENGTH;
    // Step back over UTF-8 continuation bytes so the last character stays whole.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
    return value;
}

std::optional<std::string> ReadValue(const std::string& file, const std::string& section, const std::string& key) {
    auto text = ReadWholeFile(AppPath(file));
    if (!text) return std::nullopt;
    return IniText(std::move(*text)).Get(section, key);
}

}  // namespace

int ParseProfileInt(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    // Digits past 32 bits wrap around instead of saturating: a stored number keeps the value the
    // client's files were written to give it.
    std::uint32_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = result * 10u + static_cast<std::uint32_t>(value[i] - '0');
    if (negative) result = 0u - result;
    return static_cast<int>(result);
}

std::string ReadConfigString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
    if (auto value = ReadValue(file, section, key)) return CutValue(std::move(*value));
    // A default loses its trailing spaces, as a value read from the file does.
    std::string fallback = defaultValue;
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return CutValue(std::move(fallback));
}

int ReadConfigInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
    auto value = ReadValue(file, section, key);
    if (!value || value->empty()) return defaultValue;
    return ParseProfileInt(CutValue(*value));
}

void WriteConfigString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
    const std::string path = AppPath(file);
    auto existing = ReadWholeFile(path);
    if (!existing && PathExists(path)) return;  // never replace a file that could not be read
    IniText text(existing.value_or(std::string()));
    text.Set(section, key, value);
    // A file that is a link is changed where it lies, and the link stays. A setting written is
    // there after a power cut as well (the upgrade hand-off depends on it).
    ReplaceFileContents(FinalLinkTarget(path), text.Text(), Durability::ON_DISK);
}

void WriteConfigInt(const std::string& file, const std::string& section, const std::string& key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteConfigString(file, section, key, text);
}

std::string ReadConfigString(const ConfigString& entry) {
    return ReadConfigString(entry.file, entry.section, entry.key, entry.defaultValue);
}

std::string ReadConfigUrl(const ConfigString& entry) {
    const std::string value = ReadConfigString(entry);
    std::size_t hostStart = 0;
    for (std::string_view scheme : { "http://", "https://" }) {
        if (StartsWithIgnoringCase(value, scheme)) hostStart = scheme.size();
    }
    bool usable = hostStart > 0 && hostStart < value.size() && value.find_first_of("/?#", hostStart) != hostStart;
    for (unsigned char c : value) {
        if (c <= ' ' || c == 0x7F) usable = false;
    }
    return usable ? value : entry.defaultValue;
}

int ReadConfigInt(const ConfigInt& entry) {
    return ReadConfigInt(entry.file, entry.section, entry.key, entry.defaultValue);
}

void WriteConfigString(const ConfigString& entry, const std::string& value) {
    WriteConfigString(entry.file, entry.section, entry.key, value);
}

void WriteConfigInt(const ConfigInt& entry, int value) { WriteConfigInt(entry.file, entry.section, entry.key, value); }
