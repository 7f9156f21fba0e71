#include "base/IniText.h"

#include <vector>

#include "base/AsciiText.h"

namespace {

struct Line {
    std::size_t begin;  // first byte of the line
    std::size_t end;    // one past its last byte before the line break
    std::size_t next;   // first byte of the following line
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// A line ends at LF, CR LF or a lone CR: files edited by hand carry all three.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    // A UTF-8 byte order mark written by an editor is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::size_t next;
        if (end == std::string::npos) {
            end = next = text.size();
        } else {
            next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        lines.push_back({ pos, end, next });
        pos = next;
    }
    return lines;
}

// The line break that added lines get: the file's own (CR LF, LF or a lone CR), LF in a new file.
std::string LineBreakOf(const std::string& text) {
    if (text.find("\r\n") != std::string::npos) return "\r\n";
    if (text.find('\n') == std::string::npos && text.find('\r') != std::string::npos) return "\r";
    return "\n";
}

// Every line that starts with "[" heads a section. Its name runs to the last "]", or to the end
// of the line when the "]" was lost, so that the keys below it never fall into the section above.
std::optional<std::string_view> SectionName(std::string_view trimmed) {
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    std::size_t close = trimmed.rfind(']');
    return Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// Where the first section named `section` starts (index of its header) and ends (index of the
// next header, or the line count).
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> FindSection(const std::string& text, const std::vector<Line>& lines,
                                        std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(Trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin)));
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() &&
               !SectionName(Trim(std::string_view(text).substr(lines[end].begin, lines[end].end - lines[end].begin))))
            ++end;
        return SectionRange { i, end };
    }
    return std::nullopt;
}

// Position of the "=" of a key line named `key`, or npos. A line that starts with ";" is a
// comment and names no key.
std::size_t KeyEquals(std::string_view line, std::string_view key) {
    std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed.front() == ';') return std::string_view::npos;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::string_view::npos;
    return SameName(Trim(line.substr(0, equals)), key) ? equals : std::string_view::npos;
}

std::string CleanValue(std::string_view value) {
    std::string clean(value.substr(0, value.find('\0')));
    for (char& c : clean) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return clean;
}

// Whether a line written for these names reads back as them: a name holds no line break, and a
// key starts with neither ";" (a comment) nor "[" (a section) and holds no "=".
bool CanBeWritten(std::string_view section, std::string_view key) {
    auto breaks = [](std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; };
    if (breaks(section) || breaks(key) || key.find('=') != std::string_view::npos) return false;
    return key.empty() || (key.front() != ';' && key.front() != '[');
}

}  // namespace

// Names are asked for without their surrounding white space, as the file's lines carry them.
std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    std::vector<Line> lines = SplitLines(m_text);
    auto range = FindSection(m_text, lines, section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        std::string_view line = std::string_view(m_text).substr(lines[i].begin, lines[i].end - lines[i].begin);
        std::size_t equals = KeyEquals(line, key);
        if (equals == std::string_view::npos) continue;
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value.substr(0, value.find('\0')));
    }
    return std::nullopt;
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!CanBeWritten(section, key)) return;
    const std::string clean = CleanValue(value);
    const std::string eol = LineBreakOf(m_text);
    std::vector<Line> lines = SplitLines(m_text);

    auto range = FindSection(m_text, lines, section);
    if (!range) {
        if (!m_text.empty() && m_text.back() != '\n' && m_text.back() != '\r') m_text += eol;
        m_text += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + clean + eol;
        return;
    }

    std::size_t lastFilled = range->header;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        std::string_view line = std::string_view(m_text).substr(lines[i].begin, lines[i].end - lines[i].begin);
        if (!Trim(line).empty()) lastFilled = i;
        std::size_t equals = KeyEquals(line, key);
        if (equals == std::string_view::npos) continue;
        std::size_t valueBegin = lines[i].begin + equals + 1;
        m_text.replace(valueBegin, lines[i].end - valueBegin, clean);
        return;
    }

    const Line& after = lines[lastFilled];
    std::string added = std::string(key) + "=" + clean + eol;
    if (after.next == after.end) added = eol + added;  // the last line had no line break
    m_text.insert(after.next, added);
}
