#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileSync.h"

// What the update engine committed into the cache: for each stored file (its path below
// "update/"), the stamp it had once stored and the MD5 of the bytes written. A file whose stamp
// no longer matches was changed by something else since (cut short, edited, replaced) and is
// fetched again; a repair hashes the files and compares the digests.
//
// Kept in CacheIndex::FILE beside the manifest copies, as text: a first line naming the format,
// then one line per file, "<md5> <size> <modified ns> <path>". The file is rewritten whole through
// a new file and a rename. An index that is missing, damaged or too large knows nothing: every
// file is then unknown, which the engine treats as before there was an index.
class CacheIndex {
public:
    // Below the program directory.
    static constexpr const char* FILE = "update/CacheIndex.txt";
    // Limits on what is read back: larger or longer means damaged.
    static constexpr std::size_t MAX_BYTES = 64u << 20;
    static constexpr std::size_t MAX_ENTRIES = 262144;
    static constexpr std::size_t MAX_PATH = 4096;

    struct Entry {
        platform::FileStamp stamp;
        std::string md5;
    };

    // Replaces what the index holds with the contents of the program directory's index file;
    // nothing when it cannot be read or trusted. The index is saved to the file it was loaded from.
    void Load();
    // The same from `file` (a client path); any thread, for an index of its own.
    void LoadFrom(const std::string& file);
    // The program directory's index file, as Load reads it (a client path).
    static std::string DefaultFile();
    // Writes the index when it changed since it was loaded or saved; false when it could not be
    // written (it stays changed, for the next try) or was never loaded.
    bool Save();

    // Records a committed file; a path the format cannot hold (a line break in it) stays unknown.
    void Record(const std::string& path, const Entry& entry);
    void Forget(const std::string& path);
    // The entry of `path`, or nothing when the file is unknown.
    const Entry* Find(const std::string& path) const;
    std::size_t Size() const { return m_entries.size(); }
    bool Changed() const { return m_changed; }
    // Every entry, for a look at all of them.
    const std::unordered_map<std::string, Entry>& Entries() const { return m_entries; }

    // The text of an index, and an index read from text (nothing when damaged); for Load, Save
    // and the fuzz target.
    std::string Format() const;
    static std::optional<std::unordered_map<std::string, Entry>> Parse(const std::string& text);

private:
    std::unordered_map<std::string, Entry> m_entries;
    bool m_changed { false };
    std::string m_file;  // where it was loaded from
};
