#include "gt/GTRichTextMarkup.h"

#include <tinyxml.h>

#include <cctype>

#include "base/AsciiText.h"
#include "base/XmlGuard.h"
#include "platform/Utf8Text.h"

namespace {

constexpr std::string_view WRAPPER_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext>";
constexpr std::string_view WRAPPER_TAIL = "</richtext>";

// The bounds every piece of XML from outside meets before it is parsed (base/XmlGuard.h), on the
// wrapped text: the wrapper adds one level. They also bound the attributes of one element, which
// the parser compares with each other.
constexpr XmlLimits RICH_TEXT_LIMITS { GTRichTextMarkup::MAX_BYTES + 128, GTRichTextMarkup::MAX_DEPTH + 2, 32,
                                       8 * GTRichTextMarkup::MAX_TAGS };

// The length of the UTF-8 character at `at`, or 0 when the bytes there are not one (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF, NUL).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] == '\0') return 0;
    return platform::Utf8SequenceLength(text, at);
}

// The length of the reference at `at` (an "&"), or 0 when it is not a well-formed one.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at + 1);
    for (std::string_view name : { "amp;", "lt;", "gt;", "quot;", "apos;" }) {
        if (rest.starts_with(name)) return 1 + name.size();
    }
    if (!rest.starts_with('#')) return 0;
    const bool hex = rest.starts_with("#x");
    const std::size_t first = hex ? 2 : 1;
    unsigned long value = 0;
    std::size_t i = first;
    for (; i < rest.size() && i - first < 8; ++i) {
        const char c = rest[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (i == first || i >= rest.size() || rest[i] != ';') return 0;
    // A Unicode character: not NUL, not a surrogate, not beyond U+10FFFF.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    return 1 + i + 1;
}

// What may be handed to the parser (see the bounds in GTRichTextMarkup.h). Comments and
// character data sections hold text that is not read for references.
bool WithinBounds(std::string_view text) {
    if (text.size() > GTRichTextMarkup::MAX_BYTES) return false;
    std::size_t tags = 0;
    std::size_t sectionEnd = 0;  // a comment or character data section ends before this
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '<') {
            if (++tags > GTRichTextMarkup::MAX_TAGS) return false;
            for (auto [open, close] : { std::pair<std::string_view, std::string_view> { "<!--", "-->" },
                                        std::pair<std::string_view, std::string_view> { "<![CDATA[", "]]>" } }) {
                if (at < sectionEnd || !text.substr(at).starts_with(open)) continue;
                const std::size_t found = text.find(close, at + open.size());
                if (found == std::string_view::npos) return false;
                sectionEnd = found + close.size();
            }
        }
        const std::size_t length = (c == '&' && at >= sectionEnd) ? ReferenceLength(text, at) : Utf8Length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Copies the children of an element of the parsed document that lies `depth` elements deep in
// the text (the wrapper at 0); false when elements nest deeper than the bound.
bool Convert(const TiXmlElement& element, GTRichTextNode& node, int depth) {
    if (depth > GTRichTextMarkup::MAX_DEPTH) return false;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
        node.attributes.emplace_back(a->Name(), a->Value());
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            GTRichTextNode& added = node.children.emplace_back();
            added.isText = true;
            added.text = text->Value();
        } else if (const TiXmlElement* inner = child->ToElement()) {
            GTRichTextNode& added = node.children.emplace_back();
            added.name = AsciiLower(inner->Value());
            if (!Convert(*inner, added, depth + 1)) return false;
        }
    }
    return true;
}

}  // namespace

const std::string* GTRichTextNode::Attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) return &value;
    }
    return nullptr;
}

bool GTRichTextMarkup::Parse(std::string_view text, GTRichTextNode& root) {
    if (!WithinBounds(text)) return false;
    std::string wrapped;
    wrapped.reserve(WRAPPER_HEAD.size() + text.size() + WRAPPER_TAIL.size());
    wrapped.append(WRAPPER_HEAD).append(text).append(WRAPPER_TAIL);
    if (!XmlWithinLimits(wrapped, RICH_TEXT_LIMITS)) return false;

    // White space in rich text is drawn as written. The switch is the parser's, for the whole
    // process; no other XML the program reads holds text that white space would change.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    const char* end = document.Parse(wrapped.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    // The parser stops without a complaint at text after the root element, and takes further
    // elements after it as further roots: either means the text closed the wrapper early.
    for (; end && *end; ++end) {
        if (!std::isspace(static_cast<unsigned char>(*end))) return false;
    }
    const TiXmlElement* element = document.RootElement();
    if (!element || element->NextSibling() || std::string_view(element->Value()) != "richtext") return false;

    GTRichTextNode parsed;
    parsed.name = "richtext";
    if (!Convert(*element, parsed, 0)) return false;
    root = std::move(parsed);
    return true;
}
