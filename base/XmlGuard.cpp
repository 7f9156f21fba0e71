#include "base/XmlGuard.h"

#include <cctype>
#include <string>

#include "base/AsciiText.h"

// The scan mirrors how the XML parser (TinyXML) tokenizes: which markup follows a "<", where each
// construct ends, how a tag's attributes are read. It does not have to accept every text the
// parser accepts, only to never see less nesting than the parser builds: wherever the two could
// part ways, the scan refuses the text. Character classes use the same <cctype> calls as the
// parser, so both agree in any locale.

namespace {

// Bytes the parser takes as one character when it reads text and attribute values in UTF-8.
int Utf8SequenceLength(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool IsByteOrderMark(std::string_view text, std::size_t at) {
    if (text.size() - at < 3 || static_cast<unsigned char>(text[at]) != 0xEF) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0xBB && third == 0xBF) || (second == 0xBF && (third == 0xBE || third == 0xBF));
}

bool IsReferenceByte(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == 'x'; }

// The byte-level conditions under which the parser reads the markup exactly where it is written.
bool ReadsAsWritten(std::string_view text) {
    std::size_t semicolon = 0;  // the first ";" at or after the last place one was looked for
    bool semicolonKnown = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = Utf8SequenceLength(c);
        if (length > 1) {
            if (text.size() - i < static_cast<std::size_t>(length)) return false;
            for (int k = 1; k < length; ++k) {
                if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
            }
            if (i != 0 && IsByteOrderMark(text, i)) return false;
            i += length;
            continue;
        }
        if (c == '&' && i + 2 < text.size() && text[i + 1] == '#') {
            // The parser takes everything up to the next ";" as the reference when the bytes just
            // before that ";" are digits; a reference must therefore hold nothing else.
            const std::size_t from = i + (text[i + 2] == 'x' ? 3 : 2);
            if (!semicolonKnown || (semicolon != std::string_view::npos && semicolon < from)) {
                semicolon = text.find(';', from);
                semicolonKnown = true;
            }
            if (semicolon != std::string_view::npos) {
                for (std::size_t k = i + 2; k < semicolon; ++k) {
                    if (!IsReferenceByte(text[k])) return false;
                }
            }
        }
        ++i;
    }
    return true;
}

class Scan {
public:
    Scan(std::string_view text, const XmlLimits& limits) : m_text(text), m_limits(limits) {}

    bool Run() {
        if (IsByteOrderMark(m_text, 0)) m_at = 3;
        for (;;) {
            SkipSpace();
            if (AtEnd()) break;
            if (m_depth == 0) {
                // Text at the top level ends the document for the parser.
                if (m_text[m_at] != '<') break;
            } else if (m_text[m_at] != '<') {
                if (!CountNode()) return false;
                m_at = m_text.find('<', m_at);
                if (m_at == std::string_view::npos) return false;  // the element is never closed
                continue;
            } else if (StartsWith("</")) {
                m_at = m_text.find('>', m_at + 2);
                if (m_at == std::string_view::npos) return false;
                ++m_at;
                --m_depth;
                continue;
            }
            if (!CountNode() || !Markup()) return false;
        }
        return m_depth == 0;
    }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    unsigned char Peek(std::size_t offset = 0) const {
        return m_at + offset < m_text.size() ? static_cast<unsigned char>(m_text[m_at + offset]) : 0;
    }
    bool StartsWith(std::string_view prefix) const { return m_text.substr(m_at).starts_with(prefix); }
    bool StartsWithIgnoringCase(std::string_view prefix) const {
        return ::StartsWithIgnoringCase(m_text.substr(m_at), prefix);
    }
    static bool IsSpace(unsigned char c) { return std::isspace(c) != 0; }
    static bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }
    static bool IsNameChar(unsigned char c) {
        return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
    }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(Peek())) ++m_at;
    }
    // Moves past the next `what`, or to the end when there is none.
    void SkipPast(std::string_view what, std::size_t from) {
        std::size_t found = m_text.find(what, from);
        m_at = found == std::string_view::npos ? m_text.size() : found + what.size();
    }
    bool CountNode() { return ++m_nodes <= m_limits.maxNodes; }

    // At a "<" that opens something other than an end tag.
    bool Markup() {
        if (StartsWithIgnoringCase("<?xml")) return Declaration();
        if (StartsWith("<!--")) {
            SkipPast("-->", m_at + 4);
        } else if (StartsWith("<![CDATA[")) {
            SkipPast("]]>", m_at + 9);
        } else if (IsNameStart(Peek(1))) {
            return Element();
        } else {
            // Anything else ("<!DOCTYPE", "<?other", "< x") runs to the next ">".
            SkipPast(">", m_at + 1);
        }
        return true;
    }

    bool Element() {
        if (m_depth + 1 > m_limits.maxDepth) return false;
        ++m_at;
        ReadName();
        std::size_t attributes = 0;
        for (;;) {
            SkipSpace();
            if (AtEnd()) return false;
            if (Peek() == '/') {
                if (Peek(1) != '>') return false;
                m_at += 2;
                return true;
            }
            if (Peek() == '>') {
                ++m_at;
                ++m_depth;
                return true;
            }
            if (++attributes > m_limits.maxAttributes || !CountNode() || !Attribute()) return false;
        }
    }

    void ReadName() {
        while (!AtEnd() && IsNameChar(Peek())) ++m_at;
    }

    // name = value, the value quoted or not, as the parser reads an attribute.
    bool Attribute() {
        if (!IsNameStart(Peek())) return false;
        ReadName();
        SkipSpace();
        if (Peek() != '=') return false;
        ++m_at;
        SkipSpace();
        if (AtEnd()) return false;
        const char quote = static_cast<char>(Peek());
        if (quote == '"' || quote == '\'') {
            std::size_t close = m_text.find(quote, m_at + 1);
            if (close == std::string_view::npos) return false;
            m_at = close + 1;
            return true;
        }
        while (!AtEnd() && !IsSpace(Peek()) && Peek() != '/' && Peek() != '>') {
            if (Peek() == '"' || Peek() == '\'') return false;
            ++m_at;
        }
        return true;
    }

    // "<?xml" up to its ">": the parser reads the version, encoding and standalone attributes,
    // whose quoted values may hold a ">", and steps over anything else up to white space or ">".
    bool Declaration() {
        m_at += 5;
        for (;;) {
            if (AtEnd()) return false;
            if (Peek() == '>') {
                ++m_at;
                return true;
            }
            SkipSpace();
            if (AtEnd()) return false;
            if (StartsWithIgnoringCase("version") || StartsWithIgnoringCase("encoding") ||
                StartsWithIgnoringCase("standalone")) {
                if (!Attribute()) return false;
            } else {
                while (!AtEnd() && Peek() != '>' && !IsSpace(Peek())) ++m_at;
            }
        }
    }

    std::string_view m_text;
    const XmlLimits& m_limits;
    std::size_t m_at { 0 };
    int m_depth { 0 };
    std::size_t m_nodes { 0 };
};

}  // namespace

bool XmlWithinLimits(std::string_view text, const XmlLimits& limits) {
    if (text.size() > limits.maxBytes) return false;
    text = text.substr(0, text.find('\0'));
    return ReadsAsWritten(text) && Scan(text, limits).Run();
}
