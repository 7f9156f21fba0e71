#pragma once

#include <string>

// A font as the client's windows name it: a face ("微软雅黑", "宋体", "新宋体", "Tahoma" or any
// other) and a height in pixels with a sign rule:
// - height > 0: cell height (ascent + descent of the face);
// - height < 0: character height (the em size), as -height;
// - height = 0: the default, 12.
// The face table (GTFaceTable.h) maps the face to an installed font and turns the height into an
// em size with the face's own proportions, so a text takes the room that window layouts and
// skins leave for it.
struct GTFont {
    std::string face { "宋体" };
    int height { 12 };
    int weight { 400 };  // 400 normal, 700 bold
    bool italic { false };
    bool underline { false };

    friend bool operator==(const GTFont&, const GTFont&) = default;
};
