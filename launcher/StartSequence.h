#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "telemetry/ReportSequence.h"

namespace Json {
class Value;
}
class ReportTask;
class ResourceUpdater;
class ServerComm;
class UpdateScheduler;

// What the launcher does once it is up: it tells the statistics service that the client started
// and then asks the version service for the latest client; a newer one is queued on the update
// engine (ClientUpgrade) and announced in the status label. The report is waited for without
// holding up the user-interface thread: the version request goes out when the report has been
// answered, or when its bound has passed, while the windows go on working. Owned by the launcher
// frame; lives on the user-interface thread, inside its main loop.
class StartSequence {
public:
    // Called with the status label's new text whenever it changes; the launcher shows it and
    // repaints the label.
    using StatusHandler = std::function<void(const std::string& text)>;

    // `updater` and `scheduler` are the launcher's update engine; `reports` the report sender
    // (the program's own). All three must outlive the sequence.
    StartSequence(ResourceUpdater& updater, UpdateScheduler& scheduler, ReportTask& reports);
    // What is still to come is dropped: the version request not yet sent, the reply on its way.
    ~StartSequence();
    StartSequence(const StartSequence&) = delete;
    StartSequence& operator=(const StartSequence&) = delete;

    void SetStatusHandler(StatusHandler handler) { m_statusHandler = std::move(handler); }
    // The status label's text: empty, or UPGRADE_STATUS_TEXT once an upgrade downloads.
    const std::string& StatusText() const { return m_status; }

    // The start-up timer's first tick (TIMER_START_UP): gives the report sender its done event,
    // sends the start report, and after it the version request. Later ticks do nothing.
    void OnStartTimer();
    // The version service's reply, parsed: a newer client is queued on the update engine (while a
    // user is signed in a new run starts as well) and the status label says it downloads.
    void OnVersionInfo(const Json::Value& reply);

    // How long the version request waits for the start report; REPORT_WAIT_MS unless changed.
    void SetReportWaitMs(std::uint32_t milliseconds) { m_reportWaitMs = milliseconds; }
    bool VersionRequested() const { return m_versionRequested; }

private:
    void RequestVersion();
    void SetStatus(const std::string& text);

    ResourceUpdater& m_updater;
    UpdateScheduler& m_scheduler;
    ReportTask& m_reports;
    std::shared_ptr<ServerComm> m_comm;  // carries the version request; its reply comes back here
    std::string m_status;
    StatusHandler m_statusHandler;
    std::uint32_t m_reportWaitMs { REPORT_WAIT_MS };
    bool m_started { false };
    bool m_versionRequested { false };
    // Last: a step still waiting is dropped before anything it uses goes.
    ReportSequence m_afterReport;
};
