/*
 * Builds update tasks from cache-relative paths and checks such paths. MakeUpdateTask splits a
 * path into directory, file name, stored name and extension; MakeUpgradeTask vets the version text
 * and digest, then builds its task through MakeUpdateTask; StaysInsideCache checks a relative path
 * component by component.
 */
#include "cache/UpdateTask.h"

#include "base/Sha256.h"

UpdateTask MakeUpdateTask(const std::string& path, const std::string& prefix, const std::string& version) {
    UpdateTask task;
    // Only "/" splits here: "data/ui/a.png" gives dir "data/ui/" and fileName "a.png".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        task.fileName = path;
    } else {
        task.dir = path.substr(0, slash + 1);
        task.fileName = path.substr(slash + 1);
    }
    task.prefix = prefix;
    task.version = version;
    task.storedName = prefix.empty() ? task.fileName : prefix + "_" + task.fileName;
    std::size_t dot = task.fileName.rfind('.');
    // The last dot wins: "a.tar.gz" gives "gz"; no dot leaves it empty.
    if (dot != std::string::npos) task.extension = task.fileName.substr(dot + 1);
    return task;
}

std::optional<UpdateTask> MakeUpgradeTask(const std::string& newVersion, const std::string& url,
                                          const std::string& clientVersion, const std::string& sha256) {
    const std::string path = "upgrade_" + newVersion + ".exe";
    // Without separators the path is a single component, so StaysInsideCache can refuse it only
    // for a NUL byte.
    if (newVersion.empty() || path.find_first_of("/\\") != std::string::npos || !StaysInsideCache(path)) {
        return std::nullopt;
    }
    // A set digest must equal its own normalized form; any other spelling is refused.
    if (!sha256.empty() && NormalizeSha256Hex(sha256) != sha256) return std::nullopt;
    UpdateTask task = MakeUpdateTask(path, "", clientVersion);
    task.url = url;
    task.kind = TaskKind::Upgrade;
    task.sha256 = sha256;
    return task;
}

bool StaysInsideCache(const std::string& relative) {
    if (relative.find('\0') != std::string::npos) return false;
    if (relative.empty()) return true;
    if (relative.front() == '/' || relative.front() == '\\') return false;
    // A second character of ':' refuses drive paths such as "C:x".
    if (relative.size() >= 2 && relative[1] == ':') return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = relative.find_first_of("/\\", start);
        // Either separator ends a component, so "a\\..\\b" yields ".." and fails; empty
        // components, as in "a//b", pass.
        std::string component = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}
