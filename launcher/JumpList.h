#pragma once

#include <string>

// The client's tasks on the desktop: the desktop entry "bf.tlvc.desktop" in the user's
// applications folder. Its name is the program class that the client's windows carry (see
// CTlvcApp), which is how the desktop matches the running client to it and offers its actions:
// one per task, each starting the client with the task's relay marker, which a second start hands
// to the running client (RelayRequest.h). It exists from login until logout.

inline constexpr const char* JUMP_LIST_ENTRY = "bf.tlvc.desktop";

struct JumpTask {
    const char* action;     // the action's name inside the entry
    const char* title;      // shown by the desktop
    const char* arguments;  // the relay marker the client is started with
    const char* icon;       // below the program directory, or none
};

// In the order the desktop lists them. There is no task for the game hall. The icons are the PNG
// twins of the skin's task icons: desktops read PNG icons.
inline constexpr JumpTask JUMP_TASKS[] = {
    { "kx", "大神直播", "#kx#", "skin/default/kx.png" },
    { "AccountInfo", "账号详情", "#AccountInfo#", nullptr },
    { "ModifyPwd", "修改密码", "#ModifyPwd#", nullptr },
    { "SwitchAccount", "切换账号", "#SwitchAccount#", "skin/default/switch.png" },
};

// The entry's text for the client program `executable` (a host path) whose files lie in
// `programDirectory` (a host path with its trailing "/"). Empty when a path holds a character an
// entry cannot carry (a line break or another control character).
std::string JumpListEntryText(const std::string& executable, const std::string& programDirectory);

// Host path of the entry: $XDG_DATA_HOME/applications/bf.tlvc.desktop.
std::string JumpListPath();

// Writes the entry for the running client, whole or not at all (an entry already there stays
// when the new one cannot be written). False when it could not be written.
bool BuildJumpList();

// Removes the entry; failures are ignored.
void DeleteJumpList();
