#pragma once

#include <cstdint>
#include <string>

#include "platform/LocalTime.h"

// Where screenshots of the game area go, and how they are stored. A screenshot is the window's
// own picture: the widget tree painted off the screen by the toolkit's painter, with the browser's
// snapshot of the page pasted where the view is (the desktop is never asked for it). The game area
// is cut from it for the JPEG, which is a new file created exclusively; the whole picture goes
// onto the clipboard.

// The screenshot folder: "CaptureScreen" in the program directory (client form, "\").
std::string CaptureFolder();

// The name of a screenshot taken at `time`: the folder, "\tlv_", then year, month, day, hour,
// minute and second as plain decimal numbers without leading zeros or separators, ".jpg"
// (9:05:03 on 1 February 2024 gives tlv_202421953.jpg). Such names are not unique: two captures
// in one second share one, and so do times that differ only in how their digits group (1 January
// 11:01:05 and 11 January 1:01:05). `copy` 2, 3, ... add "_2", "_3", ... before ".jpg" for the
// later captures that meet a taken name.
std::string CaptureFileName(const std::string& folder, const platform::LocalTime& time, int copy = 1);

// Most captures kept under one name (the first and its copies up to "_<MAX>").
inline constexpr int MAX_CAPTURE_COPIES = 1000;

// Stores width × height premultiplied ARGB32 pixels (rows `stride` pixels apart) as a JPEG in
// `folder`, made first when it is no directory. The first free name of CaptureFileName's row is
// taken, and the file is created exclusively, so no screenshot ever replaces another. The
// file's path, or empty when none could be written (nothing is left behind then).
std::string SaveScreenshot(const std::string& folder, const platform::LocalTime& time, const std::uint32_t* pixels,
                           int width, int height, int stride);
