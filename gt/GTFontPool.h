#pragma once

#include <cstdint>
#include <unordered_map>

#include "gt/GTFont.h"

// The process's fonts for rich text, by style key. A style key is an unsigned number:
// - bit 0 italic, bit 1 underline, bit 2 bold;
// - bits 8 to 15 a size change taken as a signed 8-bit number: the font height is the base
//   height (−12, a character height of 12 pixels) minus it. The height is negative, a character
//   height, so a positive value gives larger characters and a negative one smaller ones.
// Other bits carry no meaning and are ignored, so the pool holds at most 8 × 256 fonts.
//
// Every font has the face "宋体" (through the face table, GTFaceTable.h); the one for key 0 is made
// with the pool, the others on first request. A font once made stays at the same address for the
// process. User-interface thread only.
class GTFontPool {
public:
    static constexpr std::uint32_t ITALIC = 0x1;
    static constexpr std::uint32_t UNDERLINE = 0x2;
    static constexpr std::uint32_t BOLD = 0x4;
    static constexpr std::uint32_t SIZE_SHIFT = 8;
    static constexpr int BASE_HEIGHT = -12;
    static constexpr const char* FACE = "宋体";

    // The process's pool, made on first use.
    static GTFontPool& Instance();

    GTFontPool(const GTFontPool&) = delete;
    GTFontPool& operator=(const GTFontPool&) = delete;

    // The font of a style key, made and kept on first request.
    const GTFont& Lookup(std::uint32_t styleKey);
    // The key of a style; `sizeChange` is subtracted from the base height.
    static std::uint32_t StyleKey(bool bold, bool italic, bool underline, std::int8_t sizeChange = 0);
    // How many fonts the pool holds.
    std::size_t Count() const { return m_fonts.size(); }

private:
    static constexpr std::uint32_t MEANINGFUL_BITS = ITALIC | UNDERLINE | BOLD | (0xFFu << SIZE_SHIFT);

    GTFontPool();

    std::unordered_map<std::uint32_t, GTFont> m_fonts;
};
