/*
 * Converts manifest text to entries and back. ParseManifest checks the text against
 * MANIFEST_LIMITS, parses it with TinyXML and keeps each root child's attributes in order.
 * FormatManifest writes entries as self-closing elements under one root, escaping values so they
 * read back unchanged.
 */
#include "cache/Manifest.h"

#include <tinyxml.h>

// A linear scan; the first attribute of that name wins.
const std::string* ManifestEntry::Attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text) {
    if (!XmlWithinLimits(text, MANIFEST_LIMITS)) return std::nullopt;
    // TinyXML reads a NUL-terminated string, so the view is copied, after the cheaper limit check.
    const std::string terminated(text);
    TiXmlDocument document;
    document.SetTabSize(0);  // no line and column tracking: a sixth of the parse, and never read
    document.Parse(terminated.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return std::nullopt;
    const TiXmlElement* root = document.RootElement();
    if (!root) return std::nullopt;
    std::vector<ManifestEntry> entries;
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        // Every child element becomes an entry whatever its tag; nested elements are not read.
        ManifestEntry& entry = entries.emplace_back();
        std::size_t count = 0;
        // A first pass counts attributes so the vector is sized once.
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++count;
        entry.attributes.reserve(count);
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            entry.attributes.emplace_back(a->NameTStr(), a->ValueStr());
        }
    }
    return entries;
}

namespace {

// The three characters the guard refuses anywhere but at the start of a text, as the parser takes
// them for white space in places.
const char* ByteOrderMarkReference(std::string_view rest) {
    if (rest.starts_with("\xEF\xBB\xBF")) return "&#xFEFF;";
    if (rest.starts_with("\xEF\xBF\xBE")) return "&#xFFFE;";
    if (rest.starts_with("\xEF\xBF\xBF")) return "&#xFFFF;";
    return nullptr;
}

void AppendQuoted(std::string& out, std::string_view value) {
    out += '"';
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (const char* mark = ByteOrderMarkReference(value.substr(i))) {
            out += mark;
            // With the loop's own step this skips all three bytes: x, the sequence, y is written
            // as x&#xFEFF;y.
            i += 2;
            continue;
        }
        // Only these four characters are escaped; every other byte is copied as it is.
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '\0': out += "&#0;"; break;
            default: out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string FormatManifest(const std::vector<ManifestEntry>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<files>\n";
    for (const ManifestEntry& entry : entries) {
        // Each entry gets the tag f, which ParseManifest ignores; attribute names are written
        // unescaped.
        out += "<f";
        for (const auto& [name, value] : entry.attributes) {
            out += ' ';
            out += name;
            out += '=';
            AppendQuoted(out, value);
        }
        out += "/>\n";
    }
    out += "</files>\n";
    return out;
}
