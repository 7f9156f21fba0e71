// Fuzz target: a skin sheet, decoded as the skin loader decodes its PNGs. The bytes go to a
// scratch file that GTResourceManager::LoadPngImage reads back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/SkinScratch.h"
#include "gt/GTResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SkinScratch scratch;
    static const std::string path = scratch.File("input.png");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::unique_ptr<GTImage> image = GTResourceManager::LoadPngImage(path);
    return 0;
}
