#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One node of rich-text markup: an element with its attributes and children, or a text.
struct GTRichTextNode {
    bool isText { false };
    // Element name in lower case (names are compared without regard to case).
    std::string name;
    // A text node's text, entities resolved.
    std::string text;
    // Attributes in document order; names as written.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<GTRichTextNode> children;

    // The attribute's value, or nothing when the element has no such attribute.
    const std::string* Attribute(std::string_view attributeName) const;
};

// Rich-text markup: the text of a GTRichText, a fragment of XML inside an implicit root element.
//
// The text is UTF-8 (the program's narrow encoding). It is wrapped as
//   <?xml version="1.0" encoding="UTF-8"?><richtext> + text + </richtext>
// and parsed by the XML parser with white space kept as written; the parser drops a text between
// two elements that is only white space, so "+ " (see GTRichText) is how markup writes a space
// there. Comments, processing instructions and declarations inside the text are left out.
//
// The text comes from the operator's servers, so it is refused unless it is well-formed and
// within bounds: at most MAX_BYTES bytes and MAX_TAGS "<" characters (every element starts with
// one, so this bounds how many elements the parser builds and how deep it descends), elements
// nested at most MAX_DEPTH deep, UTF-8 without NUL, every "&" the start of a character or entity
// reference ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#N;", "&#xH;" of a Unicode
// character), and nothing after the text's last element but the wrapper's end tag.
class GTRichTextMarkup {
public:
    static constexpr std::size_t MAX_BYTES = 32 * 1024;
    static constexpr std::size_t MAX_TAGS = 1024;
    static constexpr int MAX_DEPTH = 32;

    GTRichTextMarkup() = delete;

    // Parses `text` into `root` (an element named "richtext" holding the text's nodes). False,
    // and `root` untouched, when the text is not well-formed markup.
    static bool Parse(std::string_view text, GTRichTextNode& root);
};
