#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/Process.h"

// A directory of its own for a skin fuzz target, holding a small 8-bit RGBA picture under every
// sheet name the seeds use, so that image sets that name one load it and go on to their slices.
// Removed when the process ends.
class SkinScratch {
public:
    SkinScratch() {
        m_path =
            std::filesystem::temp_directory_path() / ("tlv-skin-fuzz-" + std::to_string(platform::CurrentProcessId()));
        std::filesystem::create_directories(m_path);
        // 4×4 pixels: opaque, transparent, half-transparent and white columns.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e, 0x7e, 0x00,
            0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x91, 0x62, 0xf4, 0x9f, 0x01, 0x08,
            0xb8, 0x44, 0xe4, 0x1a, 0xfe, 0x03, 0x01, 0x03, 0xe9, 0x02, 0x00, 0x93, 0x13, 0x1c, 0x55, 0xf3, 0x47,
            0xb1, 0x15, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
        };
        for (const char* name : { "sheet.png", "frames.png", "buttons.png", "dialogs.png", "progress.png", "menu.png" })
            std::ofstream(m_path / name, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    }
    ~SkinScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    SkinScratch(const SkinScratch&) = delete;
    SkinScratch& operator=(const SkinScratch&) = delete;

    // The path of `name` inside the directory.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
