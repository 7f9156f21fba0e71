/*
 * Keeps one font per style key; on first request a key's font is copied from the key-0 font, and
 * then its style and height are changed.
 */
#include "gt/GTFontPool.h"

GTFontPool& GTFontPool::Instance() {
    static GTFontPool pool;
    return pool;
}

GTFontPool::GTFontPool() {
    m_fonts.reserve(17);
    m_fonts.max_load_factor(0.75f);
    GTFont base;
    base.face = FACE;
    base.height = BASE_HEIGHT;
    base.weight = 400;
    m_fonts.emplace(0u, base);
}

const GTFont& GTFontPool::Lookup(std::uint32_t styleKey) {
    styleKey &= MEANINGFUL_BITS;
    auto found = m_fonts.find(styleKey);
    if (found != m_fonts.end()) return found->second;
    GTFont font = m_fonts.at(0u);
    font.weight = (styleKey & BOLD) ? 700 : 400;
    font.italic = (styleKey & ITALIC) != 0;
    font.underline = (styleKey & UNDERLINE) != 0;
    // The size byte is read signed: 0x02 gives a height of -14, and 0xFE gives -10.
    font.height = BASE_HEIGHT - static_cast<std::int8_t>((styleKey >> SIZE_SHIFT) & 0xFFu);
    // References to unordered_map elements survive rehashing, so the returned reference stays
    // valid as the pool grows.
    return m_fonts.emplace(styleKey, font).first->second;
}

std::uint32_t GTFontPool::StyleKey(bool bold, bool italic, bool underline, std::int8_t sizeChange) {
    // Going through uint8_t keeps a negative change to eight bits: -2 gives 0xFE00.
    return (bold ? BOLD : 0u) | (italic ? ITALIC : 0u) | (underline ? UNDERLINE : 0u) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(sizeChange)) << SIZE_SHIFT);
}
