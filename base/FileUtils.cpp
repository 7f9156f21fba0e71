/*
 * Reads, hashes and replaces whole files on the client's paths. A write goes to a temporary beside
 * the target, which takes an existing regular target's permission bits and is renamed over it, so
 * a reader sees the old contents or the new ones. ReplaceFileContents can also flush to disk.
 * CommitFileContents hashes the bytes as it writes them and returns the stamp of the stored file.
 * IsStrayReplacementFile recognises such temporaries left by other processes, and FinalLinkTarget
 * resolves link chains so that a write replaces the file behind a link.
 */
#include "base/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/Md5Stream.h"
#include "platform/FileSync.h"
#include "platform/NativePath.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Shared by all threads and read once at the start of each commit, so a later switch does not
// affect a commit that is already running.
std::atomic<WriteFailure> g_failCommits { WriteFailure::NONE };

// Reads and writes go in pieces of this size: hashing a piece while it is still in the cache
// costs next to nothing.
constexpr std::size_t PIECE = 1u << 20;

// A temporary name beside `target` that no other writer of this process uses.
fs::path TemporaryBeside(const fs::path& target) {
    // Static and atomic, so two threads writing the same target get different names. The process
    // id separates processes, for example "a.ini.tlvtmp.4312.0" and "a.ini.tlvtmp.4312.1".
    static std::atomic<unsigned> counter { 0 };
    return target.string() + ".tlvtmp." + std::to_string(platform::CurrentProcessId()) + "." +
           std::to_string(counter.fetch_add(1));
}

WriteFailure FailureOf(int error) {
    // Exhausted space and exhausted quota both report DISK_FULL; every other errno is OTHER.
    return error == ENOSPC || error == EDQUOT ? WriteFailure::DISK_FULL : WriteFailure::OTHER;
}

}  // namespace

bool PathExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(platform::NativePath(path), error));
}

bool IsStrayReplacementFile(std::string_view name) {
    static constexpr std::string_view marker = ".tlvtmp.";
    const std::size_t at = name.rfind(marker);
    // at == 0 rejects a name that begins with the marker and has no target name in front of it.
    if (at == std::string_view::npos || at == 0) return false;
    // After the marker: the writer's process id, ".", the counter.
    const std::string_view rest = name.substr(at + marker.size());
    const std::size_t dot = rest.find('.');
    const auto number = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string_view::npos || !number(rest.substr(0, dot)) || !number(rest.substr(dot + 1))) return false;
    // With this process's id 500, "a.ini.tlvtmp.77.3" is stray, while "a.ini.tlvtmp.500.3" is this
    // process's own write in progress and is kept.
    return rest.substr(0, dot) != std::to_string(platform::CurrentProcessId());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::string native = platform::NativePath(path);
    std::error_code error;
    // Anything but a regular file (after following links) reads as nothing, so a directory is
    // never opened as a stream.
    if (!fs::is_regular_file(native, error)) return std::nullopt;
    std::ifstream file(native, std::ios::binary);
    if (!file) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only bad() marks a read error: reaching the end sets eof and fail, which is expected here.
    if (file.bad()) return std::nullopt;
    return data;
}

bool ReplaceFileContents(const std::string& path, std::string_view data, Durability durability) {
    const fs::path target = platform::NativePath(path);
    const fs::path temporary = TemporaryBeside(target);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.close();
        // Checking the stream after close covers both write and close errors. The temporary is
        // removed so that a failed write leaves nothing beside the target.
        if (!file || (durability == Durability::ON_DISK && !platform::FlushToDisk(temporary.string()))) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::file_status existing = fs::status(target, error);
    // A failure to copy the mode does not stop the replace, since the rename call resets the error
    // code.
    if (!error && fs::is_regular_file(existing)) fs::permissions(temporary, existing.permissions(), error);
    // The temporary lies in the target's directory, so the rename stays on one file system and
    // swaps the target in one step.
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

std::optional<CommittedFile> CommitFileContents(const std::string& path, std::string_view data, WriteFailure* failure,
                                                const std::string& md5OfData) {
    WriteFailure ignored;
    WriteFailure& why = failure ? *failure : ignored;
    // The test switch takes precedence over any real write.
    why = g_failCommits.load();
    if (why != WriteFailure::NONE) return std::nullopt;

    const fs::path target = platform::NativePath(path);
    const fs::path temporary = TemporaryBeside(target);
    // The "x" mode makes fopen fail when the temporary already exists, instead of writing into
    // another file.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file) {
        why = FailureOf(errno);
        return std::nullopt;
    }
    Md5Stream md5;
    // An empty md5OfData means the bytes are hashed here, piece by piece, as they are written.
    const bool hash = md5OfData.empty();
    int error = 0;
    for (std::size_t at = 0; at < data.size() && error == 0; at += PIECE) {
        const std::string_view piece = data.substr(at, PIECE);
        if (hash) md5.Update(piece);
        // A short write with errno unset still counts as an error, reported as EIO.
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) error = errno ? errno : EIO;
    }
    // The last of the bytes may only be refused when the buffer is written out.
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    std::error_code status;
    if (error == 0) {
        fs::file_status existing = fs::status(target, status);
        if (!status && fs::is_regular_file(existing)) fs::permissions(temporary, existing.permissions(), status);
        fs::rename(temporary, target, status);
        if (status) error = status.value();
    }
    if (error != 0) {
        fs::remove(temporary, status);
        why = FailureOf(error);
        return std::nullopt;
    }
    // The stamp is read from the target after the rename, so it describes the file as stored. When
    // it cannot be read, the commit reports OTHER even though the new contents are in place.
    std::optional<platform::FileStamp> stamp = platform::ReadFileStamp(target.string());
    if (!stamp) {
        why = WriteFailure::OTHER;
        return std::nullopt;
    }
    return CommittedFile { *stamp, hash ? md5.FinishHex() : md5OfData };
}

void FailCommitsForTesting(WriteFailure failure) { g_failCommits.store(failure); }

std::optional<std::string> FileMd5Hex(const std::string& path) {
    std::FILE* file = std::fopen(platform::NativePath(path).c_str(), "rb");
    if (!file) return std::nullopt;
    Md5Stream md5;
    std::string piece(PIECE, '\0');
    std::size_t read;
    while ((read = std::fread(piece.data(), 1, piece.size(), file)) > 0) md5.Update(piece.data(), read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return md5.FinishHex();
}

std::string FinalLinkTarget(const std::string& path) {
    constexpr int MAX_LINKS = 40;
    fs::path current = platform::NativePath(path);
    std::error_code error;
    // At most 40 links are followed, so a looping chain ends at the 40th path. A link that cannot
    // be read stops the walk at itself.
    for (int links = 0; links < MAX_LINKS && fs::is_symlink(fs::symlink_status(current, error)); ++links) {
        fs::path target = fs::read_symlink(current, error);
        if (error) break;
        // A relative target is resolved from the link's own directory: the link data/x.ini
        // pointing to ../y.ini becomes data/../y.ini.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}
