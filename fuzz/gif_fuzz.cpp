// libFuzzer target: the GIF block walker on any bytes, and the single-frame GIFs it cuts from a
// file it accepts. Pixels are never decoded here: the walker alone stands between a file and the
// picture loader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/GifWalker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    GifLayout layout;
    if (WalkGif(bytes, layout) != GifWalkStatus::Ok) {
        // A refused file leaves nothing behind.
        if (!layout.frames.empty()) __builtin_trap();
        return 0;
    }
    if (layout.frames.empty() || layout.frames.size() > GIF_MAX_FRAMES || layout.headerLength > size) __builtin_trap();
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        const GifFrameBlocks& frame = layout.frames[i];
        if (frame.imageOffset > size || frame.imageLength > size - frame.imageOffset) __builtin_trap();
        if (frame.controlOffset > size || frame.controlLength > size - frame.controlOffset) __builtin_trap();
        const std::vector<std::uint8_t> single = StandaloneFrameGif(bytes, layout, i);
        if (single.empty()) __builtin_trap();
        // A frame with pixels is a GIF of one frame at (0, 0) of its own size.
        if (frame.width > 0 && frame.height > 0) {
            GifLayout alone;
            if (WalkGif(single, alone) != GifWalkStatus::Ok || alone.frames.size() != 1 || alone.width != frame.width ||
                alone.height != frame.height || alone.frames[0].left != 0 || alone.frames[0].delay != frame.delay ||
                alone.frames[0].disposal != frame.disposal)
                __builtin_trap();
        }
    }
    return 0;
}
