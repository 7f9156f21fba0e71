#include "cache/ResourceUpdater.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/ClientLog.h"
#include "base/Config.h"
#include "base/FileUtils.h"
#include "base/PathUtils.h"
#include "base/Sha256.h"
#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace {

// FileVersion entries that keep their plain names, so the game page finds the loaders under one
// path whatever their content tag.
bool IsLoaderMovie(const std::string& name) {
    return name == "assets/loader_new_simplified.swf" || name == "Talvane.swf";
}

std::string ClientPath(const std::string& relative) { return ToBackslashes(AppPath(relative)); }

// The cache files that belong to the engine and the client rather than to the game: the copies of
// the two manifests and the upgrade hand-off record. A stored path equal to one of them, or below
// one (which would make a directory of it), is never taken from a manifest.
bool IsEngineFile(const std::string& stored) {
    static const std::string files[] = {
        std::string("update/") + ResourceUpdater::FILE_VERSION_NAME,
        std::string("update/") + ResourceUpdater::RES_PATH,
        ToForwardSlashes(config::UPGRADE_INI),
        CacheIndex::FILE,
    };
    for (const std::string& file : files) {
        if (stored == file || (stored.starts_with(file) && stored[file.size()] == '/')) return true;
    }
    return false;
}

// A cache path without its leading "update/": the server's and the index's name for it.
std::string BelowCache(const std::string& stored) { return stored.substr(std::string_view("update/").size()); }

const char* FailureText(TaskFailure why) {
    switch (why) {
        case TaskFailure::NETWORK: return "the host could not be reached";
        case TaskFailure::SERVER: return "the host answered with an error or nothing";
        case TaskFailure::STALLED: return "nothing arrived for too long, twice";
        case TaskFailure::CUT: return "the transfer broke off";
        case TaskFailure::DAMAGED: return "the body is damaged";
        case TaskFailure::DISK_FULL: return "the disk is full";
        case TaskFailure::WRITE: return "the file could not be written";
        case TaskFailure::NONE: break;
    }
    return "failed";
}

}  // namespace

ResourceUpdater::~ResourceUpdater() {
    if (m_indexLook.valid()) m_indexLook.wait();
    if (m_indexLoaded) m_index.Save();
}

std::optional<std::vector<ManifestEntry>> ResourceUpdater::ReadManifest(const std::string& relative) {
    auto text = ReadWholeFile(ClientPath(relative));
    if (!text) return std::nullopt;
    return ParseManifest(*text);
}

void ResourceUpdater::LoadLocalVersions() {
    for (const std::string& copy : { std::string("update/") + FILE_VERSION_NAME, std::string("update/") + RES_PATH }) {
        // A copy that cannot be read, parsed or trusted is as good as none.
        auto entries = ReadManifest(copy);
        if (!entries) continue;
        for (const ManifestEntry& entry : *entries) {
            const std::string* name = entry.Attribute("name");
            const std::string* version = entry.Attribute("version");
            if (name && version) m_localVersions[*name] = *version;
        }
    }
}

std::vector<UpdateTask> ResourceUpdater::MakeManifestTasks() const {
    const std::string root = ReadConfigString(config::RESOURCE_URL_UPDATE);
    UpdateTask fileVersion = MakeUpdateTask(FILE_VERSION_NAME, "", "");
    fileVersion.url = root + FILE_VERSION_REMOTE_DIR + FILE_VERSION_NAME;
    fileVersion.kind = TaskKind::FileVersionManifest;
    UpdateTask res = MakeUpdateTask(RES_PATH, "", "");
    res.url = root + res.dir + res.fileName;
    res.kind = TaskKind::ResManifest;
    return { fileVersion, res };
}

void ResourceUpdater::AddFileVersionEntries(const std::string& storedName) {
    const std::string copy = "update/" + storedName;
    auto text = ReadWholeFile(ClientPath(copy));
    if (!text) return;
    if (auto entries = ParseManifest(*text)) AcceptManifest(PHASE_FILE_VERSION, copy, *text, *entries, true);
}

void ResourceUpdater::AddResEntries(const std::string& relativePath) {
    const std::string copy = "update/" + relativePath;
    auto text = ReadWholeFile(ClientPath(copy));
    if (!text) return;
    if (auto entries = ParseManifest(*text)) AcceptManifest(PHASE_RES, copy, *text, *entries, true);
}

std::optional<UpdateTask> ResourceUpdater::EntryTask(int entryPhase, const ManifestEntry& entry,
                                                     const std::string& root) {
    const bool fileVersion = entryPhase == PHASE_FILE_VERSION;
    static const std::string noMd5;
    const std::string* name = entry.Attribute("name");
    const std::string* version = entry.Attribute("version");
    const std::string* md5 = fileVersion ? entry.Attribute("md5") : &noMd5;
    if (!name || !version || !md5) return std::nullopt;

    std::string prefix = fileVersion ? (IsLoaderMovie(*name) ? "" : *md5) : *version;
    UpdateTask task = MakeUpdateTask(*name, prefix, *version);
    if (!StaysInsideCache(*name) || !StaysInsideCache(task.dir + task.storedName)) return std::nullopt;
    // The engine's own files are not the manifests' to replace.
    if (IsEngineFile(task.StoredPath()) || task.extension.empty()) return std::nullopt;
    task.url = root + task.dir + (fileVersion ? task.storedName : task.fileName);
    task.phase = entryPhase;
    return task;
}

std::vector<UpdateTask> ResourceUpdater::StoredManifestTasks() {
    const std::string root = ReadConfigString(config::RESOURCE_URL_UPDATE);
    std::vector<UpdateTask> tasks;
    const std::pair<int, std::string> copies[] = {
        { PHASE_FILE_VERSION, std::string("update/") + FILE_VERSION_NAME },
        { PHASE_RES, std::string("update/") + RES_PATH },
    };
    for (const auto& [phase, copy] : copies) {
        auto entries = ReadManifest(copy);
        if (!entries) continue;
        for (const ManifestEntry& entry : *entries) {
            if (auto task = EntryTask(phase, entry, root)) tasks.push_back(std::move(*task));
        }
    }
    return tasks;
}

ResourceUpdater::IndexLook ResourceUpdater::LookAtIndex(const std::string& file, const std::string& cacheRoot) {
    IndexLook look;
    look.index.LoadFrom(file);
    for (const auto& [path, entry] : look.index.Entries()) {
        std::string native = cacheRoot + path;
        std::replace(native.begin() + static_cast<std::ptrdiff_t>(cacheRoot.size()), native.end(), '\\', '/');
        const std::optional<platform::FileStamp> stamp = platform::ReadFileStamp(native);
        if (!stamp || !(*stamp == entry.stamp)) look.changed.insert(path);
    }
    return look;
}

bool ResourceUpdater::StillAsCommitted(const UpdateTask& task) {
    LoadIndexOnce();
    if (m_index.Size() == 0) return true;
    const std::string relative = task.dir + task.storedName;
    if (m_looked) return !m_changedSinceCommit.contains(relative);
    const CacheIndex::Entry* entry = m_index.Find(relative);
    if (!entry) return true;
    // The host path as NativePath would make it, without its round trip through backslashes: a
    // run looks at thousands of files.
    std::string native = m_cacheRoot + task.dir + task.storedName;
    std::replace(native.begin() + static_cast<std::ptrdiff_t>(m_cacheRoot.size()), native.end(), '\\', '/');
    auto stamp = platform::ReadFileStamp(native);
    return stamp && *stamp == entry->stamp;
}

// An entry whose stored file is fetched again in place (its stored name does not change with its
// version: a loader movie, an entry without a content tag, a version that changed while the tag
// did not) must not be recorded in the copy with its new version before the file is committed:
// the next run would find the old file under the current version and keep it. Such an entry is
// held: the copy gives it the version of the previous copy until its task commits. Entries whose
// stored file is missing need nothing of the kind; a later run fetches them because it is missing.
bool ResourceUpdater::AcceptManifest(int entryPhase, const std::string& copy, const std::string& text,
                                     const std::vector<ManifestEntry>& entries, bool stored) {
    const std::string root = ReadConfigString(config::RESOURCE_URL_UPDATE);
    const bool fileVersion = entryPhase == PHASE_FILE_VERSION;

    HeldCopy held;
    held.relative = copy;
    held.previous.resize(entries.size());
    std::vector<UpdateTask> planned;
    std::unordered_map<std::string, std::size_t> plannedPaths;  // stored path to its future index
    std::vector<std::pair<std::size_t, std::size_t>> links;     // held entry's task index, entry
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::optional<UpdateTask> entryTask = EntryTask(entryPhase, entries[i], root);
        if (!entryTask) continue;
        UpdateTask& task = *entryTask;
        const std::string path = task.StoredPath();

        auto known = m_localVersions.find(task.dir + task.fileName);
        const bool changed = known != m_localVersions.end() && known->second != task.version;
        bool exists = StoredFileExists(task);
        // A file changed since its commit (cut short, edited) is fetched again like a missing one.
        // One look at its stamp each; nothing is read.
        if (!changed && exists && !StillAsCommitted(task)) {
            LogClientEvent("cache: " + path + " changed since it was stored; fetching it again");
            exists = false;
        }
        if (!changed && exists) continue;
        if (exists) {
            held.previous[i] = known->second;
            ++held.held;
        }

        // One stored file is fetched once per run: a manifest that names itself or repeats an
        // entry queues it no more. A held repeat is released with the task already queued.
        std::optional<std::size_t> queued;
        if (auto found = m_queuedPaths.find(path); found != m_queuedPaths.end()) {
            queued = found->second;
        } else if (auto mine = plannedPaths.find(path); mine != plannedPaths.end()) {
            queued = mine->second;
        } else if (m_tasks.size() + planned.size() < MAX_TASKS) {
            // Beyond the cap an entry waits for a later run: its file is still missing, or it is
            // held with its previous version.
            plannedPaths.emplace(path, m_tasks.size() + planned.size());
            planned.push_back(std::move(task));
            if (exists) links.emplace_back(m_tasks.size() + planned.size() - 1, i);
            continue;
        }
        if (!exists || !queued) continue;
        const int state = *queued < m_tasks.size() ? m_tasks[*queued].state : TASK_PENDING;
        if (state == TASK_DONE) {
            held.previous[i].reset();  // committed in this run already
            --held.held;
        } else if (state != TASK_FAILED) {
            links.emplace_back(*queued, i);
        }
    }

    // The copy is stored before its tasks are queued; a copy that cannot be stored queues nothing.
    if (held.held > 0) {
        held.body = text;
        held.entries = entries;
        held.batch = std::max<std::size_t>(1, held.held / 16);
        if (!ReplaceFileContents(ClientPath(copy), HeldText(held))) return false;
    } else if (!stored && !ReplaceFileContents(ClientPath(copy), text)) {
        return false;
    }
    for (UpdateTask& task : planned) {
        ++m_totalCount;
        if (fileVersion) ++m_fileVersionCount;
        AddTask(task);
    }
    if (held.held > 0) {
        const std::size_t copyIndex = m_heldCopies.size();
        held.waiting = links.size();
        m_heldCopies.push_back(std::move(held));
        for (auto [task, entry] : links) m_heldByTask[task].emplace_back(copyIndex, entry);
    }
    return true;
}

std::string ResourceUpdater::HeldText(const HeldCopy& copy) {
    if (copy.held == 0) return copy.body;
    std::vector<ManifestEntry> entries = copy.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!copy.previous[i]) continue;
        for (auto& [key, value] : entries[i].attributes) {
            if (key == "version") value = *copy.previous[i];
        }
    }
    return FormatManifest(entries);
}

void ResourceUpdater::SettleHeldEntries(std::size_t index, bool committed) {
    auto found = m_heldByTask.find(index);
    if (found == m_heldByTask.end()) return;
    const std::vector<std::pair<std::size_t, std::size_t>> entries = std::move(found->second);
    m_heldByTask.erase(found);
    for (auto [copyIndex, entry] : entries) {
        HeldCopy& copy = m_heldCopies[copyIndex];
        --copy.waiting;
        if (committed && copy.previous[entry]) {
            copy.previous[entry].reset();
            --copy.held;
            ++copy.unrecorded;
        }
    }
    // Few held entries (the loader movies) are recorded as each commits; many are recorded in
    // batches, so that a run does not rewrite a large copy once per file.
    for (auto [copyIndex, entry] : entries) {
        HeldCopy& copy = m_heldCopies[copyIndex];
        if (copy.unrecorded > 0 && (copy.unrecorded >= copy.batch || copy.waiting == 0)) RecordHeldCopy(copy);
    }
}

void ResourceUpdater::RecordHeldCopy(HeldCopy& copy) {
    copy.unrecorded = 0;
    // A copy that cannot be rewritten keeps the previous versions: the files are fetched again.
    ReplaceFileContents(ClientPath(copy.relative), HeldText(copy));
    if (copy.held == 0) {
        copy.body.clear();
        copy.entries.clear();
        copy.previous.clear();
    }
}

void ResourceUpdater::StartRun(const std::function<void()>& sendManifests) {
    if (m_started) return;
    m_cacheRoot = platform::NativePath(ClientPath("update/"));
    if (!m_cacheRoot.empty() && m_cacheRoot.back() != '/') m_cacheRoot += '/';
    // The index is read, and every file it knows looked at once, while the manifests travel:
    // thousands of status calls then cost the run nothing it would not wait for anyway.
    if (!m_indexLoaded && !m_indexLook.valid()) {
        try {
            m_indexLook =
                std::async(std::launch::async, &ResourceUpdater::LookAtIndex, CacheIndex::DefaultFile(), m_cacheRoot);
        } catch (const std::system_error&) {
            // No thread: the index is read when first needed, and each file looked at then.
        }
    }
    for (UpdateTask& task : MakeManifestTasks()) AddTask(task);
    m_started = true;
    EnterPhase(PHASE_MANIFESTS);
    if (sendManifests) sendManifests();
    ListCache();
    LoadLocalVersions();
}

void ResourceUpdater::ResetTasks() {
    // What the dropped run committed is recorded; what it did not stays held in the copies.
    for (HeldCopy& copy : m_heldCopies) {
        if (copy.unrecorded > 0) RecordHeldCopy(copy);
    }
    SaveIndex();
    // A later run looks at each file itself: the look at the start of the first is out of date.
    if (m_indexLoaded) {
        m_looked = false;
        m_changedSinceCommit.clear();
    }
    m_heldCopies.clear();
    m_heldByTask.clear();
    m_cacheListings.clear();
    m_started = false;
    m_cursor = 0;
    m_tasks.clear();
    m_queuedPaths.clear();
    ++m_taskListId;
}

bool ResourceUpdater::AddTask(const UpdateTask& task) {
    if (m_tasks.size() >= MAX_TASKS) return false;
    m_queuedPaths.emplace(task.StoredPath(), m_tasks.size());
    m_tasks.push_back(task);
    return true;
}

std::optional<std::size_t> ResourceUpdater::NextPendingTask(bool otherPhase) {
    for (std::size_t i = m_cursor; i < m_tasks.size(); ++i) {
        if (m_tasks[i].state != TASK_PENDING) continue;
        if ((m_tasks[i].phase == m_phase) == otherPhase) return std::nullopt;
        m_cursor = i;
        return i;
    }
    return std::nullopt;
}

void ResourceUpdater::MarkTransferring(std::size_t index) {
    if (index < m_tasks.size() && m_tasks[index].state == TASK_PENDING) m_tasks[index].state = TASK_TRANSFERRING;
}

void ResourceUpdater::OnTaskDownloaded(std::size_t index, const std::string& body, const std::string& md5) {
    if (index >= m_tasks.size() || m_tasks[index].state != TASK_TRANSFERRING) return;
    const UpdateTask task = m_tasks[index];

    // A task that names its digest commits only the body that has it: anything else is a failed
    // transfer, stored nowhere and recorded nowhere.
    if (!task.sha256.empty() && Sha256Hex(body) != task.sha256) {
        OnTaskFailed(index, TaskFailure::DAMAGED);
        return;
    }

    // A manifest is read before it is stored: a copy that does not parse is never kept, so no
    // later run starts from one. Such a body is a failed transfer. Only the run's own manifest
    // tasks are read as manifests; a file of the same name listed in one is just a file.
    const bool manifest = task.kind == TaskKind::FileVersionManifest || task.kind == TaskKind::ResManifest;
    std::optional<std::vector<ManifestEntry>> entries;
    if (manifest) {
        entries = ParseManifest(body);
        if (!entries) {
            OnTaskFailed(index, TaskFailure::DAMAGED);
            return;
        }
    }

    // Written beside the stored path and renamed over it: a reader of the cache (or a crash)
    // sees the old file or the new one, never a part. A body that cannot be stored (a name too
    // long, a full disk, a directory in the way) is a failed task, fetched again by a later run.
    // A file is recorded in the index as it was written, so that a later change to it is seen.
    const int entryPhase = task.kind == TaskKind::FileVersionManifest ? PHASE_FILE_VERSION : PHASE_RES;
    WriteFailure why = WriteFailure::NONE;
    bool committed;
    if (entries) {
        committed = AcceptManifest(entryPhase, task.StoredPath(), body, *entries, false);
        if (!committed) why = WriteFailure::OTHER;
    } else {
        std::optional<CommittedFile> stored = CommitFileContents(ClientPath(task.StoredPath()), body, &why, md5);
        committed = stored.has_value();
        if (stored) RecordCommit(task, *stored);
    }
    if (!committed) {
        OnTaskFailed(index, why == WriteFailure::DISK_FULL ? TaskFailure::DISK_FULL : TaskFailure::WRITE);
        return;
    }
    auto listing = m_cacheListings.find(platform::NativePath(ClientPath(task.CacheDirectory())));
    if (listing != m_cacheListings.end()) listing->second.insert(task.storedName);

    if (task.kind == TaskKind::File &&
        (task.extension == "swf" || task.extension == "tlvc" || task.extension == "png")) {
        PruneOldVersions(task);
        ++m_doneCount;
    } else if (task.kind == TaskKind::Upgrade) {
        // The next start runs what is recorded here, so only the task the version check queued
        // may record itself; whoever can change a manifest must not choose a program to run.
        WriteConfigInt(config::UPGRADE_NEED, 1);
        WriteConfigString(config::UPGRADE_EXE, task.storedName);
    }

    m_tasks[index].state = TASK_DONE;
    SettleHeldEntries(index, true);
    if (task.phase == PHASE_FILE_VERSION || task.phase == PHASE_RES) EnterPhase(task.phase);
}

void ResourceUpdater::OnTaskFailed(std::size_t index, TaskFailure why) {
    if (index >= m_tasks.size() || m_tasks[index].state != TASK_TRANSFERRING) return;
    UpdateTask& task = m_tasks[index];
    task.state = TASK_FAILED;
    task.failure = why == TaskFailure::NONE ? TaskFailure::NETWORK : why;
    LogClientEvent("update: " + task.StoredPath() + " from " + task.url + " failed: " + FailureText(task.failure));
    SettleHeldEntries(index, false);
    if (task.phase != PHASE_MANIFESTS) ++m_doneCount;
    if (task.phase == PHASE_FILE_VERSION || task.phase == PHASE_RES) EnterPhase(task.phase);
}

// One walk of the cache at the start of a run lists every directory for the decisions and the
// pruning of the run, and removes the temporary files of commits that a kill cut off, which would
// otherwise stay for ever. It reads names only (the kind of an entry comes with its listing), so a
// cache of thousands of files costs one listing per directory, and it never follows a link.
void ResourceUpdater::ListCache() {
    m_cacheListings.clear();
    std::error_code error;
    const fs::path cache = platform::NativePath(ClientPath("update/"));
    fs::recursive_directory_iterator it(cache, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    m_cacheListings[cache.string()];
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        std::error_code ignored;
        if (IsStrayReplacementFile(name) && !it->is_symlink(ignored) && it->is_regular_file(ignored)) {
            fs::remove(path, ignored);
            continue;
        }
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) m_cacheListings[path.string() + "/"];
        m_cacheListings[path.parent_path().string() + "/"].insert(std::move(name));
    }
}

bool ResourceUpdater::StoredFileExists(const UpdateTask& task) {
    // The listings of the walk, kept in step with what the run commits and prunes, answer for the
    // directories they hold; a name with a backslash in it means another directory on this host.
    auto listing = m_cacheListings.find(platform::NativePath(ClientPath(task.CacheDirectory())));
    if (listing == m_cacheListings.end() || task.storedName.find('\\') != std::string::npos) {
        return PathExists(ClientPath(task.StoredPath()));
    }
    return listing->second.contains(task.storedName);
}

std::set<std::string>& ResourceUpdater::CacheListing(const std::string& directory) {
    auto found = m_cacheListings.find(directory);
    if (found != m_cacheListings.end()) return found->second;
    std::set<std::string>& names = m_cacheListings[directory];
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

void ResourceUpdater::PruneOldVersions(const UpdateTask& task) {
    const std::string directory = platform::NativePath(ClientPath(task.CacheDirectory()));
    const std::string suffix = "_" + task.fileName;
    std::set<std::string>& names = CacheListing(directory);
    names.insert(task.storedName);
    for (auto it = names.begin(); it != names.end();) {
        const std::string& name = *it;
        bool candidate = !name.empty() && name[0] != '.' && name != task.storedName && name.size() >= suffix.size() &&
                         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!candidate) {
            ++it;
            continue;
        }
        // Files only: a directory of a matching name stays, as does the name in the listing.
        const fs::path path = fs::path(directory) / name;
        std::error_code error;
        fs::file_status status = fs::symlink_status(path, error);
        if (!error && fs::is_directory(status)) {
            ++it;
            continue;
        }
        fs::remove(path, error);
        m_index.Forget(BelowCache(task.CacheDirectory() + name));
        it = names.erase(it);
    }
}

void ResourceUpdater::EnterPhase(int newPhase) {
    m_phase = newPhase;
    if (newPhase == PHASE_FINISHED) SaveIndex();
    if (m_listener) m_listener->OnUpdateProgress(m_phase, m_doneCount);
}

void ResourceUpdater::LoadIndexOnce() {
    if (m_indexLoaded) return;
    m_indexLoaded = true;
    if (m_indexLook.valid()) {
        IndexLook look = m_indexLook.get();
        m_index = std::move(look.index);
        m_changedSinceCommit = std::move(look.changed);
        m_looked = true;
        return;
    }
    m_index.Load();
}

void ResourceUpdater::RecordCommit(const UpdateTask& task, const CommittedFile& committed) {
    LoadIndexOnce();
    m_changedSinceCommit.erase(task.dir + task.storedName);
    m_index.Record(BelowCache(task.StoredPath()), CacheIndex::Entry { committed.stamp, committed.md5 });
    // A run of thousands of files writes the index now and then rather than after each file; what
    // a crash loses is unknown to the next run, which then trusts those files as before.
    if (++m_unsavedCommits >= std::max<std::size_t>(64, m_index.Size() / 8)) SaveIndex();
}

void ResourceUpdater::SaveIndex() {
    m_unsavedCommits = 0;
    if (m_indexLoaded && !m_index.Save())
        LogClientEvent(std::string("cache: ") + CacheIndex::FILE + " could not be written");
}

ResourceUpdater::RunFailures ResourceUpdater::Failures() const {
    RunFailures failures;
    for (const UpdateTask& task : m_tasks) {
        if (task.state != TASK_FAILED || task.kind == TaskKind::Upgrade) continue;
        if (failures.files++ == 0 || task.failure == TaskFailure::DISK_FULL) failures.reason = task.failure;
    }
    return failures;
}

bool ResourceUpdater::QueueRefetch(const std::string& relative) {
    const std::string stored = "update/" + relative;
    if (auto queued = m_queuedPaths.find(stored); queued != m_queuedPaths.end()) {
        const int state = m_tasks[queued->second].state;
        if (state == TASK_PENDING || state == TASK_TRANSFERRING) return false;
    }
    for (UpdateTask& task : StoredManifestTasks()) {
        if (task.StoredPath() != stored) continue;
        task.phase = PHASE_MANIFESTS;
        if (!AddTask(task)) return false;
        m_queuedPaths[stored] = m_tasks.size() - 1;
        LogClientEvent("cache: the game asked for " + stored + ", which is missing; fetching it again");
        return true;
    }
    return false;
}

ResourceUpdater::RepairResult ResourceUpdater::Repair() {
    LoadIndexOnce();
    RepairResult result;
    std::set<std::string> seen;
    for (const UpdateTask& task : StoredManifestTasks()) {
        const std::string stored = task.StoredPath();
        if (!seen.insert(stored).second) continue;
        const std::string native = platform::NativePath(ClientPath(stored));
        auto stamp = platform::ReadFileStamp(native);
        if (!stamp) continue;  // missing: the next run fetches it anyway
        ++result.checked;
        const std::string relative = BelowCache(stored);
        const CacheIndex::Entry* entry = m_index.Find(relative);
        std::optional<std::string> md5 = entry ? FileMd5Hex(native) : std::nullopt;
        if (entry && md5 && *md5 == entry->md5 && stamp->size == entry->stamp.size) {
            if (!(*stamp == entry->stamp)) m_index.Record(relative, CacheIndex::Entry { *stamp, entry->md5 });
            continue;
        }
        std::error_code error;
        fs::remove(native, error);
        m_index.Forget(relative);
        if (error) continue;
        ++result.removed;
        auto listing = m_cacheListings.find(platform::NativePath(ClientPath(task.CacheDirectory())));
        if (listing != m_cacheListings.end()) listing->second.erase(task.storedName);
        LogClientEvent(
            "cache: repair removed " + stored +
            (entry ? ", which differs from what was stored" : ", which was stored before it could be checked"));
    }
    SaveIndex();
    return result;
}
