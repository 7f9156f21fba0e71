/*
 * Tests XmlWithinLimits, a check made before parsing on size, nesting depth, attributes per
 * element and node count. TinyXML serves as the reference: every accepted text is parsed, and its
 * deepest element must not exceed maxDepth. The refused cases hide markup in comments, CDATA,
 * quotes, declarations, unfinished character references and partial UTF-8 sequences, where the
 * parser reads the text differently from a naive scan.
 */
#include "base/XmlGuard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// 4096 bytes, depth 4, 4 attributes and 64 nodes; the cases below test each of these at its edge.
constexpr XmlLimits LIMITS { 4096, 4, 4, 64 };

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// The deepest element the XML parser builds from `text`, a failed parse's partial tree included.
int ParsedDepth(const std::string& text) {
    TiXmlDocument document;
    // Parse errors are ignored, so the partial tree built before the error is still measured.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack { { &document, 0 } };
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
            stack.push_back({ child, depth + 1 });
    }
    return deepest;
}

// What the guard lets through never nests deeper in the parser than the limit, however the text is
// laid out; each refused case is one a scan that reads markup more simply would have let through.
TEST(XmlGuard, RefusesWhatTheParserWouldNestTooDeeplyOrReadUnlikeTheScan) {
    // Exactly the depth limit; other cases reuse it as a prefix.
    const std::string four = "<a><b><c><d/></c></b></a>";
    // A "/>" inside a quoted value does not close the element. Text after a NUL is beyond what the
    // parser reads from c_str(), and the parsed-depth check confirms that markup after the root
    // builds nothing deeper.
    struct Case {
        const char* what;
        std::string text;
        bool allowed;
    } cases[] = {
        { "a flat manifest",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<files>\n <f a=\"1\"/>\n <f a='2' b=x/>\n</files>", true },
        { "four levels", four, true },
        { "five levels, the last one empty", "<a><b><c><d><e/></d></c></b></a>", false },
        { "five levels", "<a><b><c><d><e></e></d></c></b></a>", false },
        { "markup in comments, sections, quotes and unknown tags",
          "<a x=\"/>\" y='<b>'><!-- <b><b><b><b><b> --><![CDATA[<b><b><b><b><b>]]><!DOCTYPE <b>>" + four + "</a>",
          false },
        { "the same three levels shallower",
          "<a x=\"/>\" y='<b>'><!-- <b><b><b><b><b> --><![CDATA[<b><b><b><b><b>]]><!DOCTYPE <b>><c><d/></c></a>",
          true },
        { "self-closing look-alikes in quoted values", Repeat("<a x=\"/>\">", 5) + Repeat("</a>", 5), false },
        { "a declaration whose quoted version holds end tags",
          "<a><a><a><?xml version=\"></a></a></a>\"?><a><a></a></a></a></a></a>", false },
        { "a comment that does not end at its own opening", "<a><a><a><!--></a></a></a>--><a><a></a></a></a></a></a>",
          false },
        { "a character reference the parser reads across end tags",
          "<a><a><a><a>&#x</a></a></a></a>x1;<a/></a></a></a></a>", false },
        { "a decimal one", "<a><a>&#</a></a>#1;<a><a><a/></a></a></a></a>", false },
        { "well-formed references", "<a x=\"&#x4E2D;&#20013;&amp;\">&#x41;&lt;</a>", true },
        { "a UTF-8 lead byte the parser reads with the markup after it",
          "<a><a><a>\xE4</a>\xE4</a><a><a></a></a></a></a></a>", false },
        { "a lead byte before the closing quote", "<a x=\"\xF0\"/>", false },
        { "whole UTF-8 characters", "<a x=\"\xE4\xB8\xAD\xF0\x9F\x98\x80\">\xC3\xA9</a>", true },
        { "a byte-order mark at the start", "\xEF\xBB\xBF" + four, true },
        { "a byte-order mark inside a tag", "<a\xEF\xBB\xBF x=\"1\"/>", false },
        { "nesting after a NUL byte", four + std::string(1, '\0') + Repeat("<a>", 9), true },
        { "text after the root", four + " trailing <a><a><a><a><a>", true },
        { "an element left open", "<a><b>", false },
        { "a quote left open", "<a x=\"1/>", false },
        { "a stray quote", "<a x=1\"/>", false },
        { "four attributes", "<a p=\"1\" q=\"2\" r=\"3\" s=\"4\"/>", true },
        { "five attributes", "<a p=\"1\" q=\"2\" r=\"3\" s=\"4\" t=\"5\"/>", false },
        { "too many nodes", "<a>" + Repeat("<b/>", 64) + "</a>", false },
        { "too many bytes", "<a>" + std::string(4096, ' ') + "</a>", false },
        { "no XML at all", "not xml", true },
        { "nothing", "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XmlWithinLimits(c.text, LIMITS), c.allowed);
        // Only accepted texts are parsed; a refused one might be deep enough to matter.
        if (XmlWithinLimits(c.text, LIMITS)) {
            EXPECT_LE(ParsedDepth(c.text), LIMITS.maxDepth);
        }
    }
}

TEST(XmlGuard, ScansDeepTextWithoutRecursing) {
    const std::string deep = Repeat("<a>", 200000) + Repeat("</a>", 200000);
    // 200000 levels against a depth limit of 64 are refused without the scan recursing.
    EXPECT_FALSE(XmlWithinLimits(deep, { 16u << 20, 64, 64, 1u << 20 }));
    // The same text passes when the limit equals its depth exactly.
    EXPECT_TRUE(XmlWithinLimits(deep, { 16u << 20, 200000, 64, 1u << 20 }));
}

}  // namespace
