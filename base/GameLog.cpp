#include "base/GameLog.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/PathUtils.h"
#include "platform/NativePath.h"

namespace {

// The local server's thread and the user-interface thread may both write.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string OneLine(const std::string& text, std::uint64_t maxBytes) {
    std::string line = text.substr(0, text.find('\0'));
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    const std::uint64_t room = maxBytes > 2 ? maxBytes - 2 : 0;
    if (line.size() > room) {
        std::size_t cut = static_cast<std::size_t>(room);
        // Step back over UTF-8 continuation bytes so the last character stays whole.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line + "\r\n";
}

}  // namespace

void AppendLogLine(const std::string& path, const std::string& oldPath, const std::string& text,
                   std::uint64_t maxBytes) {
    namespace fs = std::filesystem;
    const std::string line = OneLine(text, maxBytes);
    const fs::path file = platform::NativePath(path);
    std::lock_guard<std::mutex> lock(LogMutex());

    std::error_code error;
    std::uint64_t size = fs::is_regular_file(file, error) ? fs::file_size(file, error) : 0;
    if (error) size = 0;
    if (size > 0 && size + line.size() > maxBytes) {
        fs::rename(file, platform::NativePath(oldPath), error);
        // A file that cannot be moved aside is not let grow past the limit: the line is dropped.
        if (error) return;
    }
    std::ofstream log(file, std::ios::binary | std::ios::app);
    if (log) log << line;
}

void AppendGameLog(const std::string& text) {
    AppendLogLine(AppPath(GAME_LOG_FILE), AppPath(GAME_LOG_OLD_FILE), text, GAME_LOG_MAX_BYTES);
}
