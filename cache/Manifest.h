#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/XmlGuard.h"

// One entry of a manifest: a child element of the root, described only by its attributes (its
// tag and anything nested in it mean nothing).
struct ManifestEntry {
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order

    // The value of attribute `name`; nullptr when the entry has none (an empty value is a value).
    const std::string* Attribute(std::string_view name) const;
};

// What a manifest may be. Real ones are a few hundred kilobytes and two levels deep; the node
// bound leaves room for four times the entries one run can queue, with three attributes each.
inline constexpr XmlLimits MANIFEST_LIMITS { 16u << 20, 64, 64, 1u << 20 };

// The entries of a manifest's text, or nothing when the text is refused by MANIFEST_LIMITS, does
// not parse as XML (read as UTF-8), or has no root element. Any bytes at all may be passed.
std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text);

// A manifest of `entries`, which ParseManifest reads back as they are: each entry an element of
// its own with its attributes in order, below a root element.
std::string FormatManifest(const std::vector<ManifestEntry>& entries);
