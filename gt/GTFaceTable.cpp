/*
 * Maps a font's face name to the family list asked of fontconfig and to the face's proportions.
 * Those proportions turn the font's signed height into an em size, a line height and an ascent;
 * unknown faces share one set of proportions.
 */
#include "gt/GTFaceTable.h"

#include <cmath>

namespace {

struct FaceInfo {
    const char* names[2];
    const char* family;
    double cell;
    double ascent;
};

constexpr const char* CJK_FAMILY = "Noto Sans CJK SC";

const FaceInfo FACES[] = {
    { { "微软雅黑", "Microsoft YaHei" }, "Noto Sans CJK SC", 1.320, 1.058 },
    { { "宋体", "SimSun" }, "Noto Sans CJK SC", 1.000, 0.859 },
    { { "新宋体", "NSimSun" }, "Noto Sans CJK SC", 1.000, 0.859 },
    { { "Tahoma", "tahoma" }, "DejaVu Sans, Noto Sans CJK SC", 1.207, 1.000 },
};
constexpr FaceInfo OTHER_FACE { { "", "" }, nullptr, 1.200, 0.950 };

const FaceInfo& FaceOf(const std::string& face) {
    for (const FaceInfo& info : FACES) {
        if (face == info.names[0] || face == info.names[1]) return info;
    }
    return OTHER_FACE;
}

}  // namespace

std::string GTFaceTable::ResolveFamily(const std::string& face) {
    const FaceInfo& info = FaceOf(face);
    if (info.family) return info.family;
    if (face.empty()) return CJK_FAMILY;
    return face + ", " + CJK_FAMILY + ", sans-serif";
}

double GTFaceTable::EmSize(const GTFont& font) {
    if (font.height < 0) return -font.height;
    if (font.height == 0) return 12.0;
    // A positive height is the cell: "微软雅黑" at 16 gives an em of 16 ÷ 1.32 ≈ 12.1.
    return font.height / FaceOf(font.face).cell;
}

int GTFaceTable::CellHeight(const GTFont& font) {
    if (font.height > 0) return font.height;
    // A negative or zero height is an em size, so the cell is derived from it: "微软雅黑" at -12 gives
    // 12 × 1.32 = 15.84, rounded to 16.
    return static_cast<int>(std::lround(EmSize(font) * FaceOf(font.face).cell));
}

int GTFaceTable::Ascent(const GTFont& font) {
    return static_cast<int>(std::lround(EmSize(font) * FaceOf(font.face).ascent));
}
