#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gt/GTTypes.h"
#include "platform/SyntheticDesktop.h"
#include "tests/support/UiWaits.h"

namespace test {

// With TLV_ROAD_PICTURES=DIR, the screen as the player sees it at a step of a road test:
// DIR/NAME.png and, in DIR/NAME.crop, the window's place on it (ImageMagick's WxH+X+Y), which
// tools/readme-pictures.sh cuts out for the README. Nothing without the variable.
inline void RoadPicture(const std::string& name, const GTRect& window,
                        std::chrono::milliseconds settle = std::chrono::milliseconds(500)) {
    const char* dir = std::getenv("TLV_ROAD_PICTURES");
    if (!dir || !*dir) return;
    // Time for what the page draws after it has loaded (the game deals its table from script).
    TurnLoop(settle);
    platform::synthetic::SaveScreenshot((std::filesystem::path(dir) / (name + ".png")).string());
    std::ofstream((std::filesystem::path(dir) / (name + ".crop")).string())
        << window.Width() << "x" << window.Height() << "+" << window.left << "+" << window.top << "\n";
}

}  // namespace test
