#include "launcher/JumpList.h"

#include <filesystem>
#include <system_error>

#include "base/FileUtils.h"
#include "base/Identity.h"
#include "base/PathUtils.h"
#include "platform/ExecutablePath.h"
#include "platform/NativePath.h"
#include "platform/UserFolders.h"

namespace {

// The launcher's title and the picture the desktop shows for the entry itself.
constexpr const char* ENTRY_NAME = "Talvane微端";
constexpr const char* ENTRY_ICON = "skin/default/app_icon_128.png";
// The program class of the client's windows.

bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// A string value: the backslash is the one character to escape (control characters are refused
// before).
std::string EntryString(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// One argument of an Exec value: always quoted, since "#" and blanks are reserved there; inside
// the quotes '"', '`', '$' and '\' take a backslash, '%' is doubled as field codes require; then
// the whole is a string value.
std::string ExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EntryString(quoted);
}

}  // namespace

std::string JumpListEntryText(const std::string& executable, const std::string& programDirectory) {
    if (HasControlCharacter(executable) || HasControlCharacter(programDirectory)) return {};
    auto icon = [&](const char* relative) { return EntryString(programDirectory + platform::NativePath(relative)); };
    const std::string program = ExecArgument(executable);

    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + std::string(ENTRY_NAME) + "\n";
    text += "Exec=" + program + "\n";
    text += "Icon=" + icon(ENTRY_ICON) + "\n";
    text += "StartupWMClass=" + std::string(identity::PROGRAM_CLASS) + "\n";
    // The client has its menu entry already; this one carries its tasks.
    text += "NoDisplay=true\n";
    text += "Actions=";
    for (const JumpTask& task : JUMP_TASKS) text += std::string(task.action) + ";";
    text += "\n";
    for (const JumpTask& task : JUMP_TASKS) {
        text += "\n[Desktop Action " + std::string(task.action) + "]\n";
        text += "Name=" + std::string(task.title) + "\n";
        text += "Exec=" + program + " " + ExecArgument(task.arguments) + "\n";
        if (task.icon) text += "Icon=" + icon(task.icon) + "\n";
    }
    return text;
}

std::string JumpListPath() { return platform::ProgramsDirectory() + "/" + JUMP_LIST_ENTRY; }

bool BuildJumpList() {
    const std::string executable = platform::ExecutablePath();
    if (executable.empty()) return false;
    const std::string text = JumpListEntryText(executable, platform::NativePath(ProgramDirectory()));
    if (text.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(platform::ProgramsDirectory(), error);
    if (error) return false;
    return ReplaceFileContents(JumpListPath(), text);
}

void DeleteJumpList() {
    std::error_code ignored;
    std::filesystem::remove(JumpListPath(), ignored);
}
