// Fuzz target: one image-set file of the skin, read from text as the client reads it from disk.
// Its sheets are looked up beside it, in a scratch directory where the seeds' sheet names exist.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/SkinScratch.h"
#include "gt/GTResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SkinScratch scratch;
    GTResourceManager skin;
    skin.LoadImageSetText(std::string(reinterpret_cast<const char*>(data), size), scratch.File("set.xml"));
    return 0;
}
