/*
 * Sends the start report on the first start-timer tick, then sends the version request over m_comm
 * once m_afterReport has waited on that report, bounded by m_reportWaitMs. The handler bound in
 * the constructor routes the reply to OnVersionInfo, and an accepted reply sets the status text
 * and notifies the handler.
 */
#include "launcher/StartSequence.h"

#include "base/ClientVersion.h"
#include "launcher/ClientUpgrade.h"
#include "net/ServerComm.h"
#include "telemetry/ReportTask.h"
#include "telemetry/StatReports.h"

StartSequence::StartSequence(ResourceUpdater& updater, UpdateScheduler& scheduler, ReportTask& reports)
    : m_updater(updater), m_scheduler(scheduler), m_reports(reports), m_comm(std::make_shared<ServerComm>()) {
    m_comm->BindVersionHandler([this](const Json::Value& reply) { OnVersionInfo(reply); });
}

// The ServerComm goes with the sequence; the transport drops a reply whose receiver is gone.
StartSequence::~StartSequence() = default;

void StartSequence::OnStartTimer() {
    // A later tick returns here, so the report and the version request each go out once.
    if (m_started) return;
    m_started = true;
    CreateReportEvent(m_reports);
    SendClientStatReport(m_reports, STAT_START, "");
    m_afterReport.AfterReport(m_reports, m_reportWaitMs, [this] { RequestVersion(); });
}

void StartSequence::RequestVersion() {
    m_versionRequested = true;
    RequestClientVersion(m_comm);
}

void StartSequence::OnVersionInfo(const Json::Value& reply) {
    if (HandleVersionReply(reply, ClientFileVersion(), m_updater, m_scheduler)) SetStatus(UPGRADE_STATUS_TEXT);
}

void StartSequence::SetStatus(const std::string& text) {
    m_status = text;
    if (m_statusHandler) m_statusHandler(m_status);
}
