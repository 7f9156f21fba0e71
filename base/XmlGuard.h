#pragma once

#include <cstddef>
#include <string_view>

// Bounds for XML from outside the program (manifests, skins, rich text), checked before the XML
// parser sees the text. The parser descends one level of recursion per nested element, so deep
// nesting ends the stack; it builds every node on the heap, so the count of nodes decides the
// memory; and it compares each attribute with the earlier ones of its element, so one element
// with very many attributes takes quadratic time.
struct XmlLimits {
    std::size_t maxBytes;
    int maxDepth;               // elements nested in one another; the root element is at depth 1
    std::size_t maxAttributes;  // attributes of one element
    std::size_t maxNodes;       // elements, attributes, texts, comments and the like, all together
};

// True when `text` may be handed to the XML parser: it is within `limits`, and a linear scan could
// follow it the way the parser reads it. Refused besides: what the parser would read differently
// from the plain text (a UTF-8 lead byte not followed by its continuation bytes, which the parser
// steps over whatever they are; a character reference "&#...;" with anything but hexadecimal
// digits and "x" before its ";", which the parser steps over too; a byte-order mark anywhere but at
// the start, which the parser takes for white space in some places only), and what the parser
// would refuse anyway (an element left open, a quote left open, a malformed tag). Text after a NUL
// byte is ignored, as the parser ignores it.
bool XmlWithinLimits(std::string_view text, const XmlLimits& limits);
