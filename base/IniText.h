#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of one INI file, read and edited by the rules the client's files were written for:
// lines end at LF, CR LF or a lone CR; every line starting with "[" heads a section (its name
// ends at the last "]", or at the line's end when there is none); section and key names match
// without regard to case and without their surrounding white space, in the file and in the
// caller's names alike; the first section of a name and the first key of a name inside it win;
// surrounding white space and one pair of matching quotes are not part of a value; lines without
// "=" and lines starting with ";" (comments) are no keys. Editing changes only the line of its
// own key (or adds lines) and keeps every other byte.
class IniText {
public:
    explicit IniText(std::string text = {}) : m_text(std::move(text)) {}

    // The value, or nothing when the section or key is absent.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Stores `value`, adding the key after the last line of its section, or the section at the
    // end. A line break in `value` becomes a space so a value can never add lines of its own; the
    // value ends at a NUL byte. Names that no line could carry so that Get finds them again (a
    // line break in either, a key holding "=" or starting with ";" or "[") change nothing.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
