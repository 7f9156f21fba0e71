// Fuzz target: the skin's index.schema, read from text as the client reads it at start-up. The
// image sets it names are read from a scratch directory that holds one real set, so a schema that
// names "set.xml" goes on to load it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/SkinScratch.h"
#include "gt/GTResourceManager.h"

namespace {

const SkinScratch& Scratch() {
    static const SkinScratch scratch;
    static const bool written = [] {
        std::ofstream(scratch.File("set.xml")) << "<Imageset Name=\"s\" Imagefile=\"sheet.png\" RelativePath=\"1\">"
                                                  "<Image Name=\"a\" XPos=\"0\" YPos=\"0\" Width=\"2\" Height=\"2\"/>"
                                                  "<Color Name=\"c\" RGB=\"102030\"/></Imageset>\n";
        return true;
    }();
    (void)written;
    return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SkinScratch& scratch = Scratch();
    GTResourceManager skin;
    skin.LoadSchemaText(std::string(reinterpret_cast<const char*>(data), size), scratch.File("index.schema"));
    return 0;
}
