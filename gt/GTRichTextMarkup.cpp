#include "gt/GTRichTextMarkup.h"

#include <tinyxml.h>

#include <cctype>

namespace {

constexpr std::string_view WRAPPER_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext>";
constexpr std::string_view WRAPPER_TAIL = "</richtext>";

std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Copies the children of an element of the parsed document.
void Convert(const TiXmlElement& element, GTRichTextNode& node) {
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
        node.attributes.emplace_back(a->Name(), a->Value());
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            GTRichTextNode& added = node.children.emplace_back();
            added.isText = true;
            added.text = text->Value();
        } else if (const TiXmlElement* inner = child->ToElement()) {
            GTRichTextNode& added = node.children.emplace_back();
            added.name = Lower(inner->Value());
            Convert(*inner, added);
        }
    }
}

}  // namespace

const std::string* GTRichTextNode::Attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) return &value;
    }
    return nullptr;
}

bool GTRichTextMarkup::Parse(std::string_view text, GTRichTextNode& root) {
    std::string wrapped;
    wrapped.reserve(WRAPPER_HEAD.size() + text.size() + WRAPPER_TAIL.size());
    wrapped.append(WRAPPER_HEAD).append(text).append(WRAPPER_TAIL);

    // White space in rich text is drawn as written. The switch is the parser's, for the whole
    // process; no other XML the program reads holds text that white space would change.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(wrapped.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    const TiXmlElement* element = document.RootElement();
    if (!element || std::string_view(element->Value()) != "richtext") return false;

    GTRichTextNode parsed;
    parsed.name = "richtext";
    Convert(*element, parsed);
    root = std::move(parsed);
    return true;
}
