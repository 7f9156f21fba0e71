#include "tests/support/PageProcesses.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test {

namespace {

// The parent of process `pid` as /proc tells it (after the name come the state, then the parent);
// 0 when it cannot be read.
int ParentOf(const std::string& pid, std::string* name = nullptr) {
    std::ifstream stat("/proc/" + pid + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return 0;
    if (name) *name = text.substr(open + 1, close - open - 1);
    int parent = 0;
    std::sscanf(text.c_str() + close + 2, "%*c %d", &parent);
    return parent;
}

}  // namespace

int KillPageProcesses() {
    int killed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string name;
        int parent = ParentOf(pid, &name);
        if (name.rfind("WebKitWebProces", 0) != 0) continue;
        // The page process may run below a sandbox helper: a few steps up lead to this program.
        for (int hop = 0; hop < 4 && parent > 1 && parent != getpid(); ++hop) parent = ParentOf(std::to_string(parent));
        if (parent == getpid() && kill(std::stoi(pid), SIGKILL) == 0) ++killed;
    }
    return killed;
}

}  // namespace test
