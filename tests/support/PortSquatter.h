#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace test {

// Another user's process bound to the abstract socket name of a single-instance port, as anyone on
// the machine may bind it first (tests/platform/port_squatter.py, path in TLV_PORT_SQUATTER).
// Becoming another user needs root; elsewhere Start answers NotRoot and the test skips.
class PortSquatter {
public:
    enum class Mode { Accept, Stall };  // takes connections, or never accepts so its queue fills
    enum class Status { Ready, NotRoot, Failed };

    PortSquatter() = default;
    ~PortSquatter() {
        if (m_pid > 0) platform::StopProcess(m_pid, 1000);
    }
    PortSquatter(const PortSquatter&) = delete;
    PortSquatter& operator=(const PortSquatter&) = delete;

    // `location` as platform::InstancePortLocation gives it, "@" and the abstract name.
    Status Start(const TempDir& dir, const std::string& location, Mode mode) {
        if (location.size() < 2 || location[0] != '@') return Status::Failed;
        const std::filesystem::path ready = dir / ("squatter-ready-" + std::to_string(++s_count));
        m_pid = platform::StartProcess(
            "/usr/bin/python3",
            { "-I", TLV_PORT_SQUATTER, location.substr(1), ready.string(), mode == Mode::Accept ? "accept" : "stall" },
            {});
        if (m_pid < 0) return Status::Failed;
        int status = -1;
        bool ended = false;
        const bool settled = WaitFor([&] {
            if (platform::TryWaitForProcess(m_pid, &status)) return ended = true;
            std::ifstream file(ready);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) == "ready\n";
        });
        if (ended) m_pid = -1;
        if (ended && status == 5) return Status::NotRoot;
        return settled && !ended ? Status::Ready : Status::Failed;
    }

private:
    static inline int s_count = 0;
    int m_pid { -1 };
};

}  // namespace test
