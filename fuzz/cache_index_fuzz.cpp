// Fuzzes the cache index reader on arbitrary bytes.
//
// Invariants: no failure on any bytes; an index that reads, recorded entry by entry and written
// back, reads back as the same entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cache/CacheIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entries = CacheIndex::Parse(text);
    if (!entries) return 0;
    CacheIndex index;
    for (const auto& [path, entry] : *entries) index.Record(path, entry);
    const auto again = CacheIndex::Parse(index.Format());
    if (!again || again->size() != entries->size()) {
        std::fprintf(stderr, "cache_index_fuzz: a written index reads back with other entries\n");
        std::abort();
    }
    for (const auto& [path, entry] : *entries) {
        auto found = again->find(path);
        if (found == again->end() || found->second.md5 != entry.md5 || !(found->second.stamp == entry.stamp)) {
            std::fprintf(stderr, "cache_index_fuzz: an entry reads back otherwise\n");
            std::abort();
        }
    }
    return 0;
}
