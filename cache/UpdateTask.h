#pragma once

#include <optional>
#include <string>

// Task states.
inline constexpr int TASK_PENDING = 1;
inline constexpr int TASK_TRANSFERRING = 2;
inline constexpr int TASK_FAILED = 3;
inline constexpr int TASK_DONE = 4;

// Update phases: 0 manifests and single tasks, 1 FileVersion files, 2 Res files, 3 finished.
inline constexpr int PHASE_MANIFESTS = 0;
inline constexpr int PHASE_FILE_VERSION = 1;
inline constexpr int PHASE_RES = 2;
inline constexpr int PHASE_FINISHED = 3;

// What committing a task does besides storing its file.
enum class TaskKind {
    File,                 // a resource named by a manifest, or any other single file
    FileVersionManifest,  // the run's FileVersion manifest: its entries are queued as phase 1
    ResManifest,          // the run's Res manifest: its entries are queued as phase 2
    Upgrade,              // the client upgrade program: recorded for the next start to run
};

// Why a task failed.
enum class TaskFailure {
    NONE,
    NETWORK,    // the host could not be reached
    SERVER,     // the host answered with an error or with nothing
    STALLED,    // nothing arrived for the stall limit, twice
    CUT,        // the transfer broke off, or the body passed the size limit
    DAMAGED,    // the body is not what was asked for (digest, a manifest that does not parse)
    DISK_FULL,  // the cache's file system has no room left
    WRITE,      // the file could not be stored for another reason
};

// One file to fetch into the cache. Paths use "/" until a file is touched.
struct UpdateTask {
    std::string dir;         // path up to and including its last "/"
    std::string fileName;    // path after its last "/"
    std::string prefix;      // naming prefix, may be empty
    std::string version;     // empty for the manifests themselves
    std::string storedName;  // prefix + "_" + fileName, or fileName without a prefix
    std::string extension;   // after the last "." of fileName, may be empty
    int state { TASK_PENDING };
    std::string url;  // without the "?v=" suffix added when the transfer starts
    int phase { PHASE_MANIFESTS };
    TaskKind kind { TaskKind::File };
    // When set (64 lowercase hexadecimal digits), only a body with this SHA-256 is committed.
    std::string sha256;
    // Set when the task failed.
    TaskFailure failure { TaskFailure::NONE };

    // Below the program directory: "update/" + dir, and "update/" + dir + storedName.
    std::string CacheDirectory() const { return "update/" + dir; }
    std::string StoredPath() const { return "update/" + dir + storedName; }
};

// Builds a pending task of phase 0 with an empty URL; the caller sets both.
UpdateTask MakeUpdateTask(const std::string& path, const std::string& prefix, const std::string& version);

// The task that downloads client version `newVersion` from `url`: "upgrade_" + newVersion + ".exe"
// at the top of the cache, fetched with the running client's version `clientVersion`, phase 0.
// Nothing when the version text cannot be part of a file name there (empty, or holding a path
// separator or a NUL): the version comes from the network. With `sha256` (a digest as
// NormalizeSha256Hex gives it) only a program with that digest is committed; nothing when it is
// set and no such digest.
std::optional<UpdateTask> MakeUpgradeTask(const std::string& newVersion, const std::string& url,
                                          const std::string& clientVersion, const std::string& sha256 = "");

// True when `relative` stays inside the directory it is resolved against: not absolute, no drive
// letter, no ".." component, whichever separator it uses. Manifests are operator input; an entry
// that would reach outside the cache is skipped like an entry missing its attributes. A NUL byte
// anywhere refuses the path as well: the file system would read only the part before it.
bool StaysInsideCache(const std::string& relative);
