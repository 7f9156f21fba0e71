#pragma once

#include <string>

#include "gt/GTFont.h"

// The font faces the client's windows and skins name, and what each becomes here. Every face
// is mapped to installed fonts by the toolkit itself (no fontconfig file to install):
// "微软雅黑"/"Microsoft YaHei", "宋体"/"SimSun", "新宋体"/"NSimSun" → Noto Sans CJK SC; "Tahoma" →
// DejaVu Sans with Noto Sans CJK SC for Chinese; any other face is asked for as written, with
// Noto Sans CJK SC behind it.
//
// Each named face keeps its proportions: the cell (ascent + descent) and the ascent, both
// relative to the em. A positive font height names the cell, so the em is height ÷ cell; text is
// placed on the face's own ascent. Skins and window layouts for this client were measured with
// these proportions, so a text takes the room they leave for it and sits on the line they drew.
class GTFaceTable {
public:
    GTFaceTable() = delete;

    // The fontconfig family list asked for a face name.
    static std::string ResolveFamily(const std::string& face);
    // The em size in pixels of a font (see GTFont for the sign rule of its height).
    static double EmSize(const GTFont& font);
    // Height of one line of the font: its cell.
    static int CellHeight(const GTFont& font);
    // Pixels from the top of a line to its baseline.
    static int Ascent(const GTFont& font);
};
