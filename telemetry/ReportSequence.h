#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageQueue.h"
#include "telemetry/ReportTask.h"

namespace platform {
class MainLoopTimer;
}

// Posted to a ReportSequence from a report's worker thread when the report it waits for has
// ended: wParam the wait's ticket, lParam 0, no payload.
inline constexpr std::uint32_t WM_REPORT_ENDED = 5060;

// Goes on with the next step after a report without holding up the user-interface thread: the
// step runs on that thread from its main loop once the report has ended or its bound has passed,
// whichever comes first, and exactly once. Meanwhile the loop keeps running (windows paint, input
// and timers go on). A sequence that goes drops the steps it still holds, so a window that closes
// is never called back. Lives on the user-interface thread, inside its main loop.
class ReportSequence : private platform::MessageTarget {
public:
    ReportSequence();
    ~ReportSequence() override;
    ReportSequence(const ReportSequence&) = delete;
    ReportSequence& operator=(const ReportSequence&) = delete;

    // Runs `next` after the report being sent on `task` (the one queued last), or once `timeoutMs`
    // has passed; on the loop's next turn when none is being sent. Never inside this call. A
    // report that ends in time has its worker cleared as WaitForReport clears it, so the next
    // report starts one of its own; after the bound the worker stays recorded. `task` must outlive
    // the wait. Several waits may be pending at once, each on its own.
    void AfterReport(ReportTask& task, std::uint32_t timeoutMs, std::function<void()> next);

    // Sends the client's event report `statcode` for `user` on `task` (SendClientStatReport), then
    // runs `next` after it as AfterReport does, within REPORT_WAIT_MS: the start report before the
    // version request, the login report before the rest of the login.
    void SendClientReportThen(ReportTask& task, const std::string& statcode, const std::string& user,
                              std::function<void()> next);

    // Steps still waiting.
    std::size_t Pending() const { return m_waits.size(); }
    // Drops every waiting step.
    void Cancel();

private:
    struct Wait {
        std::uint64_t ticket;
        ReportTask* task;
        std::function<void()> next;
        std::unique_ptr<platform::MainLoopTimer> bound;
    };

    // The wait `ticket` ends: its report ended (`reportEnded`) or its bound passed.
    void Finish(std::uint64_t ticket, bool reportEnded);

    // Overridden from platform::MessageTarget:
    void OnMessage(platform::Message& message) override;

    std::vector<Wait> m_waits;
    std::uint64_t m_nextTicket { 1 };
};
