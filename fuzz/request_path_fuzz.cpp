// Fuzzes the local server's way from a request target to a file opened beneath the cache.
//
// Input: the first byte picks how files are opened (even: openat2, odd: the walk kernels without
// it take); the rest is the request target. The document root holds two files and links that
// stay inside, climb out and come back, or point outside; a file outside holds a marker.
// Invariants: a named path never leaves the root by its names; a file served is one of the two
// inside, never the marker.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/HttpFileServer.h"

namespace fs = std::filesystem;

namespace {

const std::string INSIDE_A = "inside-a";
const std::string INSIDE_B = "inside-b";
const std::string SECRET = "SECRET-outside";

void Write(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

struct Sandbox {
    fs::path top;
    fs::path root;

    Sandbox() {
        top = fs::temp_directory_path() / ("tlv-request-path-fuzz-" + std::to_string(std::random_device()()));
        root = top / "update";
        Write(root / "a.txt", INSIDE_A);
        Write(root / "sub/b.txt", INSIDE_B);
        Write(top / "secret.txt", SECRET);
        Write(top / "outside/secret.txt", SECRET);
        fs::create_symlink("sub/b.txt", root / "link-in");
        fs::create_directory_symlink("../sub", root / "sub/self");
        fs::create_directory_symlink("..", root / "sub/up");
        fs::create_directory_symlink("../..", root / "sub/out");
        fs::create_symlink(top / "secret.txt", root / "abs");
        fs::create_symlink("../secret.txt", root / "rel-out");
        fs::create_directory_symlink(top / "outside", root / "dir-out");
        fs::create_symlink("loop", root / "loop");
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
};

const Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

[[noreturn]] void Fail(const char* what, std::string_view target) {
    std::fprintf(stderr, "request_path_fuzz: %s for target of %zu bytes\n", what, target.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Sandbox& sandbox = TheSandbox();
    platform::HttpFileServer::SetOpenat2UnavailableForTesting((data[0] & 1) != 0);
    std::string_view target(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto name = platform::HttpFileServer::RequestedFileName(target)) {
        if (name->empty() || name->front() == '/') Fail("a name from the top", target);
        if (name->find('\0') != std::string::npos || name->find('\\') != std::string::npos)
            Fail("a NUL or backslash", target);
        std::string_view rest(*name);
        while (true) {
            std::size_t slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            if (part.empty() || part == "." || part == "..") Fail("an empty, . or .. name", target);
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
    }

    auto served = platform::HttpFileServer::ReadRequestedFile(sandbox.root.string(), target, 64);
    if (served && *served != INSIDE_A && *served != INSIDE_B) Fail("a file from outside the root", target);
    return 0;
}
