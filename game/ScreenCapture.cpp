/*
 * Saves a screenshot as a JPEG in the program's CaptureScreen folder, naming it by local time and
 * adding a copy number when that name is taken.
 */
#include "game/ScreenCapture.h"

#include "base/PathUtils.h"
#include "platform/ImageWriter.h"
#include "platform/NativePath.h"

std::string CaptureFolder() { return AppPath("CaptureScreen"); }

std::string CaptureFileName(const std::string& folder, const platform::LocalTime& time, int copy) {
    std::string name = folder + "\\tlv_";
    // Parts are joined unpadded with no separators, so hour 9, minute 7 and second 2 add 972.
    for (int part : { time.year, time.month, time.day, time.hour, time.minute, time.second })
        name += std::to_string(part);
    if (copy > 1) name += "_" + std::to_string(copy);
    return name + ".jpg";
}

std::string SaveScreenshot(const std::string& folder, const platform::LocalTime& time, const std::uint32_t* pixels,
                           int width, int height, int stride) {
    if (!DirectoryExists(folder) && !CreateDirectoryPath(folder)) return {};
    // Copies 1 to MAX_CAPTURE_COPIES are tried in turn. An existing file moves on to the next
    // copy, any other failure stops at once, and when every name is taken the result is empty.
    for (int copy = 1; copy <= MAX_CAPTURE_COPIES; ++copy) {
        const std::string name = CaptureFileName(folder, time, copy);
        switch (platform::WriteNewJpegFile(platform::NativePath(name), pixels, width, height, stride)) {
            case platform::NewFileResult::WRITTEN: return name;
            case platform::NewFileResult::EXISTS: continue;
            case platform::NewFileResult::FAILED: return {};
        }
    }
    return {};
}
