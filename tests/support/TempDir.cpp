/*
 * Creates a directory with an unused random name under the system's temporary directory and, on
 * destruction, removes it with everything in it, first making each subdirectory owner-writable so
 * removal can go in. Write and Read take paths relative to that directory. ReadFile gives a file's
 * bytes, and ClientPath rewrites a host path with backslashes.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace test {

TempDir::TempDir() {
    std::random_device random;
    // create_directory answers false when the name already exists, so a clash just draws another
    // number; after 100 clashes the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("tlvtest-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    // Every filesystem error here is swallowed, so the destructor never throws.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them writable before removal.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Entries that are symlinks are skipped, so no permissions are changed through a link.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& contents) const {
    auto path = m_path / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string TempDir::Read(const std::string& relative) const { return ReadFile(m_path / relative); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// For example, "/tmp/tlvtest-7/a" becomes "\tmp\tlvtest-7\a"; nothing else in the text changes.
std::string ClientPath(const std::filesystem::path& path) {
    std::string text = path.string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

}  // namespace test
