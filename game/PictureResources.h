#pragma once

#include <string>

// The program's pictures by resource id. They are files of the skin beside the program, drawn by
// the skin generator (tools/skingen.cpp) like every other picture of the client; an id names one
// file. Empty for an unknown id.
std::string PictureResourcePath(int resourceId);
