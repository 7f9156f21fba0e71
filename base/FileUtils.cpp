#include "base/FileUtils.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/FileSync.h"
#include "platform/NativePath.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(platform::NativePath(path), error));
}

bool IsStrayReplacementFile(std::string_view name) {
    static constexpr std::string_view marker = ".tlvtmp.";
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at == 0) return false;
    // After the marker: the writer's process id, ".", the counter.
    const std::string_view rest = name.substr(at + marker.size());
    const std::size_t dot = rest.find('.');
    const auto number = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string_view::npos || !number(rest.substr(0, dot)) || !number(rest.substr(dot + 1))) return false;
    return rest.substr(0, dot) != std::to_string(platform::CurrentProcessId());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::string native = platform::NativePath(path);
    std::error_code error;
    if (!fs::is_regular_file(native, error)) return std::nullopt;
    std::ifstream file(native, std::ios::binary);
    if (!file) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return data;
}

bool ReplaceFileContents(const std::string& path, std::string_view data, Durability durability) {
    static std::atomic<unsigned> counter { 0 };
    const fs::path target = platform::NativePath(path);
    const fs::path temporary = target.string() + ".tlvtmp." + std::to_string(platform::CurrentProcessId()) + "." +
                               std::to_string(counter.fetch_add(1));
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.close();
        if (!file || (durability == Durability::ON_DISK && !platform::FlushToDisk(temporary.string()))) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::file_status existing = fs::status(target, error);
    if (!error && fs::is_regular_file(existing)) fs::permissions(temporary, existing.permissions(), error);
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    // The new name is in place for every reader; a failed flush of the directory changes nothing.
    if (durability == Durability::ON_DISK)
        platform::FlushToDisk(target.parent_path().empty() ? "." : target.parent_path().string());
    return true;
}

std::string FinalLinkTarget(const std::string& path) {
    constexpr int MAX_LINKS = 40;
    fs::path current = platform::NativePath(path);
    std::error_code error;
    for (int links = 0; links < MAX_LINKS && fs::is_symlink(fs::symlink_status(current, error)); ++links) {
        fs::path target = fs::read_symlink(current, error);
        if (error) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}
