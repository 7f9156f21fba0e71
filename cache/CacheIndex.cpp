/*
 * Parse turns the whole text into a path-keyed map or refuses all of it, and Format writes the map
 * back sorted by path. LoadFrom and Save tie both to the file named at load. Record and Forget
 * change the map and set m_changed, which only a successful Save clears. Record refuses the paths
 * and digests Parse would refuse, so what it records reads back.
 */
#include "cache/CacheIndex.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/FileUtils.h"
#include "base/PathUtils.h"

namespace {

// Must match the first line exactly; any other first line makes Parse refuse the whole text.
constexpr std::string_view HEADER = "tlv-cache-index 1";

bool IsMd5(std::string_view text) {
    // Only 32 lowercase hexadecimal characters pass, so an uppercase digest is refused.
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // A value beyond Number's range makes from_chars report an error, so it is refused rather than
    // wrapped.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("-0123456789") != std::string_view::npos)
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The next space-separated field of `line` from `at`; moves `at` past it and its space.
std::string_view Field(std::string_view line, std::size_t& at) {
    // With no space left it returns an empty field and leaves `at` alone: "abc 12 x" from 0 gives
    // "abc" with `at` 4, then "12" with `at` 7, then nothing.
    const std::size_t space = line.find(' ', at);
    if (space == std::string_view::npos) return {};
    std::string_view field = line.substr(at, space - at);
    at = space + 1;
    return field;
}

std::string IndexPath() { return ToBackslashes(AppPath(CacheIndex::FILE)); }

}  // namespace

std::optional<std::unordered_map<std::string, CacheIndex::Entry>> CacheIndex::Parse(const std::string& text) {
    if (text.size() > MAX_BYTES) return std::nullopt;
    std::string_view rest(text);
    const std::size_t first = rest.find('\n');
    if (first == std::string_view::npos || rest.substr(0, first) != HEADER) return std::nullopt;
    rest.remove_prefix(first + 1);
    std::unordered_map<std::string, Entry> entries;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A last line without its line break was cut short.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        std::size_t at = 0;
        Entry entry;
        const std::string_view md5 = Field(line, at);
        const std::string_view size = Field(line, at);
        const std::string_view modified = Field(line, at);
        // The path is the rest of the line after the third field, so it may hold spaces; a line
        // with fewer fields leaves one empty and fails the check below.
        const std::string_view path = at < line.size() ? line.substr(at) : std::string_view {};
        if (!IsMd5(md5) || !ParseNumber(size, entry.stamp.size) || !ParseNumber(modified, entry.stamp.modifiedNs) ||
            path.empty() || path.size() > MAX_PATH || path.find('\0') != std::string_view::npos ||
            path.find('\r') != std::string_view::npos)
            return std::nullopt;
        entry.md5 = md5;
        // A repeated path keeps the later line's entry.
        entries[std::string(path)] = std::move(entry);
        // Counted after insertion: MAX_ENTRIES distinct paths pass, one more refuses the text.
        if (entries.size() > MAX_ENTRIES) return std::nullopt;
    }
    return entries;
}

std::string CacheIndex::Format() const {
    // Sorted, so that the same cache gives the same file.
    std::vector<const std::pair<const std::string, Entry>*> sorted;
    sorted.reserve(m_entries.size());
    for (const auto& entry : m_entries) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text(HEADER);
    text += '\n';
    for (const auto* entry : sorted) {
        text += entry->second.md5;
        text += ' ';
        text += std::to_string(entry->second.stamp.size);
        text += ' ';
        text += std::to_string(entry->second.stamp.modifiedNs);
        text += ' ';
        text += entry->first;
        text += '\n';
    }
    return text;
}

std::string CacheIndex::DefaultFile() { return IndexPath(); }

void CacheIndex::Load() { LoadFrom(IndexPath()); }

void CacheIndex::LoadFrom(const std::string& file) {
    // Cleared and m_file set before reading, so an unreadable or refused file leaves an empty
    // index that Save writes over once it changes.
    m_entries.clear();
    m_changed = false;
    m_file = file;
    std::optional<std::string> text = ReadWholeFile(m_file);
    if (!text) return;
    if (auto entries = Parse(*text)) m_entries = std::move(*entries);
}

bool CacheIndex::Save() {
    if (!m_changed) return true;
    if (m_file.empty() || !ReplaceFileContents(m_file, Format())) return false;
    m_changed = false;
    return true;
}

void CacheIndex::Record(const std::string& path, const Entry& entry) {
    const bool representable = !path.empty() && path.size() <= MAX_PATH &&
                               path.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos &&
                               IsMd5(entry.md5);
    // An unrepresentable entry, or a new path once the index is full, drops any older entry of
    // that path so its stale stamp does not stay; a path already held is still updated when full.
    if (!representable || (m_entries.size() >= MAX_ENTRIES && !m_entries.contains(path))) {
        Forget(path);
        return;
    }
    m_entries[path] = entry;
    m_changed = true;
}

void CacheIndex::Forget(const std::string& path) {
    // Only an actual removal marks the index changed.
    if (m_entries.erase(path) > 0) m_changed = true;
}

const CacheIndex::Entry* CacheIndex::Find(const std::string& path) const {
    auto found = m_entries.find(path);
    return found == m_entries.end() ? nullptr : &found->second;
}
