// Fuzzes the guard for outside XML and the manifest parser on arbitrary bytes.
//
// Invariants: neither fails on any bytes; text the guard lets through never makes the XML parser
// nest elements deeper than the guard's limit; a manifest that parses, written back with
// FormatManifest, reads back as the same entries; a task built from an entry covers its name; an
// upgrade task, whatever the version text, stores its program at the top of the cache.
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/XmlGuard.h"
#include "cache/Manifest.h"
#include "cache/UpdateTask.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "manifest_fuzz: %s\n", what);
    std::abort();
}

// Small limits, so that the inputs reach them.
constexpr XmlLimits SMALL { 1 << 16, 6, 6, 512 };

// The deepest element the parser builds from `text`, walked without recursion.
int ParsedDepth(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack { { &document, 0 } };
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > deepest) deepest = depth;
        for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
            stack.push_back({ child, depth + 1 });
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (XmlWithinLimits(text, SMALL) && ParsedDepth(std::string(text)) > SMALL.maxDepth)
        Fail("the guard let through text the parser nests deeper than its limit");

    const auto entries = ParseManifest(text);
    if (!entries) return 0;
    const auto again = ParseManifest(FormatManifest(*entries));
    if (!again) Fail("a formatted manifest does not parse");
    if (again->size() != entries->size()) Fail("a formatted manifest has other entries");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if ((*again)[i].attributes != (*entries)[i].attributes) Fail("a formatted entry reads back otherwise");
    }

    for (const ManifestEntry& entry : *entries) {
        const std::string* name = entry.Attribute("name");
        const std::string* version = entry.Attribute("version");
        if (!name || !version) continue;
        const UpdateTask task = MakeUpdateTask(*name, *version, *version);
        if (task.dir + task.fileName != *name) Fail("a task does not cover its name");
        StaysInsideCache(task.dir + task.storedName);
        const auto upgrade = MakeUpgradeTask(*version, *name, *version);
        if (upgrade && (!upgrade->dir.empty() || upgrade->storedName.find_first_of("/\\") != std::string::npos))
            Fail("an upgrade program would be stored below the top of the cache");
    }
    return 0;
}
