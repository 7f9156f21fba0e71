#pragma once

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/FileUtils.h"
#include "cache/CacheIndex.h"
#include "cache/Manifest.h"
#include "cache/UpdateTask.h"

// Told of every phase change of an update run.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    virtual void OnUpdateProgress(int phase, int doneCount) = 0;
};

// Keeps the resource cache ("update/" below the program directory) in step with the resource
// host: the two manifests name the files and their versions, and every file that changed since
// the previous run is fetched, committed and its superseded versions deleted. Runs on the
// user-interface thread; the transfers themselves are started by UpdateScheduler.
class ResourceUpdater {
public:
    // Transfer ids carry a task index in 16 bits, so a run holds at most this many tasks.
    static constexpr std::size_t MAX_TASKS = 65536;

    // Manifest locations, remote (below the resource root) and local (below the program directory).
    static constexpr const char* FILE_VERSION_NAME = "FileVersion.xml";
    static constexpr const char* RES_NAME = "Res.xml";
    static constexpr const char* FILE_VERSION_REMOTE_DIR = "config/";
    static constexpr const char* RES_PATH = "config/simplified/Res.xml";

    // The files of a run that could not be fetched or stored, and why: DISK_FULL when any of them
    // met a full disk (the one reason the player can act on), else the first one's reason.
    struct RunFailures {
        int files { 0 };
        TaskFailure reason { TaskFailure::NONE };
    };
    // What a repair found: the stored files it hashed, and those it removed because they differ
    // from what was committed or cannot be vouched for.
    struct RepairResult {
        int checked { 0 };
        int removed { 0 };
    };

    ResourceUpdater() = default;
    // What was committed and not yet recorded in the index is recorded now.
    ~ResourceUpdater();
    ResourceUpdater(const ResourceUpdater&) = delete;
    ResourceUpdater& operator=(const ResourceUpdater&) = delete;

    void SetListener(UpdateListener* listener) { m_listener = listener; }

    // Fills LocalVersions from the copies of the manifests stored by the previous run.
    void LoadLocalVersions();
    // The two manifest tasks: FileVersion, then Res.
    std::vector<UpdateTask> MakeManifestTasks() const;
    // Appends the tasks of a freshly stored FileVersion manifest ("update/" + storedName) that
    // must be fetched, as phase 1.
    void AddFileVersionEntries(const std::string& storedName);
    // The same for Res ("update/" + relativePath), as phase 2.
    void AddResEntries(const std::string& relativePath);

    // Queues the manifests and reports phase 0, once until ResetTasks. `sendManifests`, when given,
    // is called next, before the cache is listed and the stored manifests read: the manifests are
    // asked for first, and the local work is done while they travel.
    void StartRun(const std::function<void()>& sendManifests = {});
    // Empties the task list for a new run; the versions, counters and phase stay.
    void ResetTasks();
    // Appends a task; false when the list is full. The client upgrade adds its task
    // (MakeUpgradeTask) here.
    bool AddTask(const UpdateTask& task);
    // The index of the first pending task from the cursor on, if its phase is the current one
    // (`otherPhase` false) or another one (true); moves the cursor to it. Nothing otherwise.
    std::optional<std::size_t> NextPendingTask(bool otherPhase);
    // Task `index` is being fetched from now on; its result comes back through OnTaskDownloaded or
    // OnTaskFailed.
    void MarkTransferring(std::size_t index);
    // Commits a received file; a result for a task that is not transferring is ignored.
    // `md5`, when given, is the MD5 of `body`, computed as it arrived; otherwise the commit
    // computes it as it writes.
    void OnTaskDownloaded(std::size_t index, const std::string& body, const std::string& md5 = {});
    void OnTaskFailed(std::size_t index, TaskFailure why = TaskFailure::NETWORK);
    // Deletes the other cached versions of a committed file: every "*_" + fileName in its
    // directory but its own stored name.
    void PruneOldVersions(const UpdateTask& task);

    // Sets the phase and tells the listener.
    void EnterPhase(int phase);

    // The failed tasks of the current task list that leave a game file or a manifest missing (a
    // failed client upgrade download does not: the game runs without it).
    RunFailures Failures() const;

    // The game page asked the local server for `relative` (a path below "update/") and it was not
    // there: when the stored manifests list a file at that path and it is not already being
    // fetched, queues a task for it (phase 0) and answers true; the caller then pumps.
    bool QueueRefetch(const std::string& relative);

    // Hashes every stored file that the stored manifests list and removes each one whose size or
    // digest differs from what the index recorded at its commit, or that the index does not know;
    // a run started afterwards fetches them because they are missing. Files that match keep their
    // place (and their index entry takes their present stamp).
    RepairResult Repair();

    // The record of committed files.
    const CacheIndex& Index() const { return m_index; }

    // The run's state, read-only outside: only the operations above change it.
    std::size_t TaskCount() const { return m_tasks.size(); }
    // Task `index`; the index must be below TaskCount().
    const UpdateTask& Task(std::size_t index) const { return m_tasks[index]; }
    const std::vector<UpdateTask>& Tasks() const { return m_tasks; }
    // Name to version, from the copies of the manifests stored by earlier runs.
    const std::map<std::string, std::string>& LocalVersions() const { return m_localVersions; }
    std::size_t Cursor() const { return m_cursor; }
    int Phase() const { return m_phase; }
    // Tasks appended from both manifests, and from FileVersion alone.
    int TotalCount() const { return m_totalCount; }
    int FileVersionCount() const { return m_fileVersionCount; }
    // Finished tasks that count toward progress.
    int DoneCount() const { return m_doneCount; }
    bool Started() const { return m_started; }
    // Changes each time ResetTasks empties the list, so that a result for an index can be told to
    // belong to the list it was started for.
    unsigned TaskListId() const { return m_taskListId; }

private:
    // A manifest copy that gives some of its entries the version of the previous copy until their
    // files are committed (see AcceptManifest).
    struct HeldCopy {
        std::string relative;                              // the copy, below the program directory
        std::string body;                                  // as received: stored once none is held
        std::vector<ManifestEntry> entries;                // as received
        std::vector<std::optional<std::string>> previous;  // per entry, the version it is held at
        std::size_t held { 0 };                            // entries held
        std::size_t waiting { 0 };                         // held entries whose queued task has not been answered
        std::size_t unrecorded { 0 };                      // released since the copy was last written
        std::size_t batch { 1 };                           // releases that make the copy be written again
    };

    // The entries of the manifest copy at `relative`; nothing when it is missing or refused.
    static std::optional<std::vector<ManifestEntry>> ReadManifest(const std::string& relative);
    // The task for one manifest entry of phase `entryPhase` (its URL below `root`), or nothing
    // when the entry cannot be fetched into the cache: attributes missing, a path that leaves the
    // cache or names one of the engine's own files, no extension.
    static std::optional<UpdateTask> EntryTask(int entryPhase, const ManifestEntry& entry, const std::string& root);
    // The tasks of the entries of both stored manifest copies.
    static std::vector<UpdateTask> StoredManifestTasks();
    // False when the index knows the stored file of `task` and it has changed since its commit.
    bool StillAsCommitted(const UpdateTask& task);
    // The index as a run starts with it, and the files it knows whose stamp differs from their
    // commit (paths below "update/"), looked at on a thread of its own while the manifests travel.
    struct IndexLook {
        CacheIndex index;
        std::unordered_set<std::string> changed;
    };
    static IndexLook LookAtIndex(const std::string& file, const std::string& cacheRoot);
    // Records a commit in the index, writing the index now and then.
    void RecordCommit(const UpdateTask& task, const CommittedFile& committed);
    void LoadIndexOnce();
    void SaveIndex();
    // Stores the manifest copy at `relative` (unless `stored`: `text` is already there) and appends
    // the tasks the decision rule keeps from its `entries` as phase `entryPhase`. False, with
    // nothing queued, when the copy cannot be stored.
    bool AcceptManifest(int entryPhase, const std::string& relative, const std::string& text,
                        const std::vector<ManifestEntry>& entries, bool stored);
    // The text of a held copy: the received manifest once nothing is held any more.
    static std::string HeldText(const HeldCopy& copy);
    // Task `index` was answered: its held entries are released when it was committed.
    void SettleHeldEntries(std::size_t index, bool committed);
    void RecordHeldCopy(HeldCopy& copy);

    void ListCache();
    // Whether anything lies at the task's stored path, from the listings where they hold its
    // directory. A listing is taken at the start of the run: a file that another program adds to or
    // removes from the cache during a run is seen by the next one.
    bool StoredFileExists(const UpdateTask& task);
    // The names in one cache directory (host path with a trailing "/"), listed by the walk at the
    // start of the run or else on first use, and kept in step with what the run commits and deletes
    // there, so neither the decisions nor the pruning list a directory again or ask for each file.
    std::set<std::string>& CacheListing(const std::string& directory);

    // A task's position is its index and never changes during a run.
    std::vector<UpdateTask> m_tasks;
    std::map<std::string, std::string> m_localVersions;
    // Where the search for the next pending task starts; only moves forward until ResetTasks.
    std::size_t m_cursor { 0 };
    int m_phase { PHASE_MANIFESTS };
    // The counters and the phase live as long as the engine: ResetTasks leaves them.
    int m_totalCount { 0 };
    int m_fileVersionCount { 0 };
    int m_doneCount { 0 };
    bool m_started { false };
    unsigned m_taskListId { 0 };

    // The stored paths of the tasks in the list, with their indexes: none is queued twice in a run.
    std::unordered_map<std::string, std::size_t> m_queuedPaths;
    std::vector<HeldCopy> m_heldCopies;
    // Held entries (copy, entry) released when the task of that index commits.
    std::unordered_map<std::size_t, std::vector<std::pair<std::size_t, std::size_t>>> m_heldByTask;

    UpdateListener* m_listener { nullptr };
    std::map<std::string, std::set<std::string>> m_cacheListings;

    CacheIndex m_index;
    bool m_indexLoaded { false };
    // The cache directory's host path with a trailing "/", from the start of a run.
    std::string m_cacheRoot;
    std::future<IndexLook> m_indexLook;
    // From the look at the start of the run: known files changed since their commit.
    std::unordered_set<std::string> m_changedSinceCommit;
    bool m_looked { false };
    // Commits recorded in memory since the index was last written.
    std::size_t m_unsavedCommits { 0 };
};
