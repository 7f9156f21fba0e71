#include "cache/Manifest.h"

#include <tinyxml.h>

const std::string* ManifestEntry::Attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text) {
    if (!XmlWithinLimits(text, MANIFEST_LIMITS)) return std::nullopt;
    const std::string terminated(text);
    TiXmlDocument document;
    document.Parse(terminated.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return std::nullopt;
    const TiXmlElement* root = document.RootElement();
    if (!root) return std::nullopt;
    std::vector<ManifestEntry> entries;
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        ManifestEntry& entry = entries.emplace_back();
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
            entry.attributes.emplace_back(attribute->NameTStr(), attribute->ValueStr());
        }
    }
    return entries;
}
