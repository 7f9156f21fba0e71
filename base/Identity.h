#pragma once

// The names by which the desktop, a second start of the client, the uninstaller and the skin
// reader know this program. Each is written here once because several parts must agree on it.
namespace identity {

// The product's name as players see it: the game window's title, the tray icon, the folder of the
// installed programs.
inline constexpr const char* PRODUCT_TITLE = "Talvane";
// The desktop's class of the client's windows (WM_CLASS and the Wayland application id): the
// desktop groups the windows, the tray icon and the start-menu entry under it.
inline constexpr const char* PROGRAM_CLASS = "bf.tlvc";
// The title of the client's host windows, which is also the name of its single-instance port: a
// second start and the uninstaller find the running client by it.
inline constexpr const char* HOST_WINDOW_NAME = "Tlvc - HostWnd";
// The default skin's schema, relative to the program's folder.
inline constexpr const char* SKIN_SCHEMA_PATH = "skin/default/index.schema";

}  // namespace identity
