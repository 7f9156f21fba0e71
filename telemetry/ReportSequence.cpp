#include "telemetry/ReportSequence.h"

#include <algorithm>

#include "platform/MainLoopTimer.h"
#include "telemetry/StatReports.h"

ReportSequence::ReportSequence() = default;

// The waits' timers stop with them; a worker that ends later posts to a target that is gone, and
// its message is dropped.
ReportSequence::~ReportSequence() = default;

void ReportSequence::AfterReport(ReportTask& task, std::uint32_t timeoutMs, std::function<void()> next) {
    const std::uint64_t ticket = m_nextTicket++;
    Wait wait { ticket, &task, std::move(next), std::make_unique<platform::MainLoopTimer>() };
    const platform::TargetId target = Id();
    const auto post = [target, ticket] {
        platform::MessageQueue::Instance().Post(target, WM_REPORT_ENDED, static_cast<std::uintptr_t>(ticket));
    };
    // The worker tells of its end from its own thread; the message brings it here. With nothing
    // being sent, the step goes on at the loop's next turn.
    if (!WatchReport(task, post)) post();
    wait.bound->Start(timeoutMs, [this, ticket] { Finish(ticket, false); });
    m_waits.push_back(std::move(wait));
}

void ReportSequence::SendClientReportThen(ReportTask& task, const std::string& statcode, const std::string& user,
                                          std::function<void()> next) {
    SendClientStatReport(task, statcode, user);
    AfterReport(task, REPORT_WAIT_MS, std::move(next));
}

void ReportSequence::Cancel() { m_waits.clear(); }

void ReportSequence::Finish(std::uint64_t ticket, bool reportEnded) {
    auto found = std::find_if(m_waits.begin(), m_waits.end(), [ticket](const Wait& w) { return w.ticket == ticket; });
    if (found == m_waits.end()) return;  // the other way of ending came first
    ReportTask* task = found->task;
    std::function<void()> next = std::move(found->next);
    m_waits.erase(found);  // stops its bound, also from inside the bound's own tick
    // The worker has signalled, so clearing it takes no time.
    if (reportEnded) WaitForReport(*task, 0);
    // Last: the step may destroy this sequence.
    if (next) next();
}

void ReportSequence::OnMessage(platform::Message& message) {
    if (message.id == WM_REPORT_ENDED) Finish(static_cast<std::uint64_t>(message.wParam), true);
}
