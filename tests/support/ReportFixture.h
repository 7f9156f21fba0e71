#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ExecutablePath.h"
#include "platform/NetworkAdapters.h"
#include "telemetry/CEthernetMac.h"
#include "telemetry/ReportSender.h"
#include "telemetry/ReportTask.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"

namespace test {

// The network adapter that a test's reports name unless it chooses others.
inline constexpr platform::HardwareAddress TEST_ADAPTER { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E };

// An address of the program's urls.config: the [URLS] entry `key` names `path` on the simulator.
struct SimulatorUrl {
    const char* key;
    const char* path;
};

// While it lives, the program under test sends its reports to the operator simulator: it runs as
// `programName` from `program`, whose urls.config names `urls` on `sim`; a report is given up
// after 5 s without a connection or 20 s in all, so that a test of a silent host ends; and the
// reports name `adapters` as the machine's network adapters (none: the machine's own).
class ReportingProgram {
public:
    ReportingProgram(const OperatorSimulator& sim, const TempDir& program, const std::vector<SimulatorUrl>& urls,
                     const std::vector<platform::HardwareAddress>& adapters, const std::string& programName = "Tlvc")
        : m_fixedAdapters(!adapters.empty()) {
        platform::OverrideExecutablePath((program / programName).string());
        std::string config = "[URLS]\n";
        for (const SimulatorUrl& url : urls) config += std::string(url.key) + "=" + sim.BaseUrl() + url.path + "\n";
        program.Write("urls.config", config);
        if (m_fixedAdapters) {
            CEthernetMac::SetAdapterSource([adapters](std::vector<platform::HardwareAddress>* list) {
                *list = adapters;
                return true;
            });
        }
        SetReportTransferLimits(5000, 20000);
    }
    ~ReportingProgram() {
        SetReportTransferLimits(15000, 30000);
        if (m_fixedAdapters) CEthernetMac::SetAdapterSource(nullptr);
        platform::OverrideExecutablePath("");
    }
    ReportingProgram(const ReportingProgram&) = delete;
    ReportingProgram& operator=(const ReportingProgram&) = delete;

private:
    bool m_fixedAdapters;
};

// A test of the program's reports: the simulator that receives them (m_sim, serving an empty
// root), the program's directory (m_program) set up as ReportingProgram says from SetUp to
// TearDown, and a report task (m_task) for the test to send with.
class ReportFixture : public ::testing::Test {
protected:
    explicit ReportFixture(std::vector<SimulatorUrl> urls,
                           std::vector<platform::HardwareAddress> adapters = { TEST_ADAPTER })
        : m_urls(std::move(urls)), m_adapters(std::move(adapters)) {}

    void SetUp() override { m_reporting.emplace(m_sim, m_program, m_urls, m_adapters); }
    void TearDown() override { m_reporting.reset(); }

    TempDir m_root;
    OperatorSimulator m_sim { m_root.Path() };
    TempDir m_program;
    ReportTask m_task;  // destroyed before the simulator: a worker still running is let go first

private:
    std::vector<SimulatorUrl> m_urls;
    std::vector<platform::HardwareAddress> m_adapters;
    std::optional<ReportingProgram> m_reporting;
};

}  // namespace test
