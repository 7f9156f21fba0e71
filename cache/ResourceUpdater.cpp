#include "cache/ResourceUpdater.h"

#include <filesystem>
#include <system_error>

#include "base/Config.h"
#include "base/FileUtils.h"
#include "base/PathUtils.h"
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
    };
    for (const std::string& file : files) {
        if (stored == file || (stored.starts_with(file) && stored[file.size()] == '/')) return true;
    }
    return false;
}

}  // namespace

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
    if (auto entries = ReadManifest("update/" + storedName)) AddEntries(*entries, PHASE_FILE_VERSION);
}

void ResourceUpdater::AddResEntries(const std::string& relativePath) {
    if (auto entries = ReadManifest("update/" + relativePath)) AddEntries(*entries, PHASE_RES);
}

void ResourceUpdater::AddEntries(const std::vector<ManifestEntry>& entries, int entryPhase) {
    const std::string root = ReadConfigString(config::RESOURCE_URL_UPDATE);
    const bool fileVersion = entryPhase == PHASE_FILE_VERSION;
    static const std::string noMd5;
    for (const ManifestEntry& entry : entries) {
        const std::string* name = entry.Attribute("name");
        const std::string* version = entry.Attribute("version");
        const std::string* md5 = fileVersion ? entry.Attribute("md5") : &noMd5;
        if (!name || !version || !md5) continue;

        std::string prefix = fileVersion ? (IsLoaderMovie(*name) ? "" : *md5) : *version;
        UpdateTask task = MakeUpdateTask(*name, prefix, *version);
        if (!StaysInsideCache(*name) || !StaysInsideCache(task.dir + task.storedName)) continue;
        // The engine's own files are not the manifests' to replace, and one stored file is fetched
        // once per run: a manifest that names itself or repeats an entry queues it no more.
        const std::string stored = task.StoredPath();
        if (IsEngineFile(stored) || m_queuedPaths.contains(stored)) continue;

        auto known = m_localVersions.find(*name);
        bool changed = known != m_localVersions.end() && known->second != task.version;
        if (!changed && PathExists(ClientPath(stored))) continue;
        if (task.extension.empty()) continue;
        if (m_tasks.size() >= MAX_TASKS) continue;  // fetched by a later run: its file is still missing

        ++m_totalCount;
        if (fileVersion) ++m_fileVersionCount;
        task.url = root + task.dir + (fileVersion ? task.storedName : task.fileName);
        task.phase = entryPhase;
        AddTask(task);
    }
}

void ResourceUpdater::StartRun() {
    if (m_started) return;
    m_cacheListings.clear();
    LoadLocalVersions();
    for (UpdateTask& task : MakeManifestTasks()) AddTask(task);
    m_started = true;
    EnterPhase(PHASE_MANIFESTS);
}

void ResourceUpdater::ResetTasks() {
    m_cacheListings.clear();
    m_started = false;
    m_cursor = 0;
    m_tasks.clear();
    m_queuedPaths.clear();
}

bool ResourceUpdater::AddTask(const UpdateTask& task) {
    if (m_tasks.size() >= MAX_TASKS) return false;
    m_tasks.push_back(task);
    m_queuedPaths.insert(task.StoredPath());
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

void ResourceUpdater::OnTaskDownloaded(std::size_t index, const std::string& body) {
    if (index >= m_tasks.size() || m_tasks[index].state != TASK_TRANSFERRING) return;
    const UpdateTask task = m_tasks[index];

    // A manifest is read before it is stored: a copy that does not parse is never kept, so no
    // later run starts from one. Such a body is a failed transfer. Only the run's own manifest
    // tasks are read as manifests; a file of the same name listed in one is just a file.
    const bool manifest = task.kind == TaskKind::FileVersionManifest || task.kind == TaskKind::ResManifest;
    std::optional<std::vector<ManifestEntry>> entries;
    if (manifest) {
        entries = ParseManifest(body);
        if (!entries) {
            OnTaskFailed(index);
            return;
        }
    }

    // Written beside the stored path and renamed over it: a reader of the cache (or a crash)
    // sees the old file or the new one, never a part. A body that cannot be stored (a name too
    // long, a full disk, a directory in the way) is a failed task, fetched again by a later run.
    if (!ReplaceFileContents(ClientPath(task.StoredPath()), body)) {
        OnTaskFailed(index);
        return;
    }
    auto listing = m_cacheListings.find(platform::NativePath(ClientPath(task.CacheDirectory())));
    if (listing != m_cacheListings.end()) listing->second.insert(task.storedName);

    if (entries) {
        AddEntries(*entries, task.kind == TaskKind::FileVersionManifest ? PHASE_FILE_VERSION : PHASE_RES);
    } else if (task.extension == "swf" || task.extension == "tlvc" || task.extension == "png") {
        PruneOldVersions(task);
        ++m_doneCount;
    } else if (task.kind == TaskKind::Upgrade) {
        // The next start runs what is recorded here, so only the task the version check queued
        // may record itself; whoever can change a manifest must not choose a program to run.
        WriteConfigInt(config::UPGRADE_NEED, 1);
        WriteConfigString(config::UPGRADE_EXE, task.storedName);
    }

    m_tasks[index].state = TASK_DONE;
    if (task.phase == PHASE_FILE_VERSION || task.phase == PHASE_RES) EnterPhase(task.phase);
}

void ResourceUpdater::OnTaskFailed(std::size_t index) {
    if (index >= m_tasks.size() || m_tasks[index].state != TASK_TRANSFERRING) return;
    UpdateTask& task = m_tasks[index];
    task.state = TASK_FAILED;
    if (task.phase != PHASE_MANIFESTS) ++m_doneCount;
    if (task.phase == PHASE_FILE_VERSION || task.phase == PHASE_RES) EnterPhase(task.phase);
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
        it = names.erase(it);
    }
}

void ResourceUpdater::EnterPhase(int newPhase) {
    m_phase = newPhase;
    if (m_listener) m_listener->OnUpdateProgress(m_phase, m_doneCount);
}
