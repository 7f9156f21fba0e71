/*
 * Reads the upgrade channel from the installation's own config file, falling back to the key's
 * default value. Once removal is marked completed, sends the uninstalled statistic with that
 * channel and waits for the report to go out.
 */
#include "uninstall/CompletionReport.h"

#include "base/ClientVersion.h"
#include "base/Config.h"
#include "base/FileUtils.h"
#include "base/IniText.h"
#include "telemetry/ReportTask.h"
#include "telemetry/StatReports.h"
#include "uninstall/CUnInstallFrameWnd.h"

std::string ReadInstallationChannel(const std::string& installPath) {
    const ConfigString& key = config::UPGRADE_CHANNEL;
    // Never a relative path: that would read the working directory's file.
    if (installPath.empty()) return key.defaultValue;
    std::string path = installPath;
    // installPath is not empty here, so back() is valid; a separator is added only when the path
    // does not already end in one.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    auto text = ReadWholeFile(path + key.file);
    if (!text) return key.defaultValue;
    return IniText(std::move(*text)).Get(key.section, key.key).value_or(key.defaultValue);
}

bool SendCompletionStatistic(const std::string& channel) {
    ReportTask& task = ProgramReportTask();
    // The report event is created before the completion check, so it exists even when false is
    // returned without sending anything.
    if (task.EventName().empty()) CreateReportEvent(task);
    if (!IsUninstallCompleted()) return false;
    SendStatReport(task, STAT_UNINSTALLED, REPORT_VERSION_TEXT, channel, "");
    return WaitForReport(task, REPORT_WAIT_MS);
}
