#include "telemetry/ReportTask.h"

#include <mutex>
#include <system_error>
#include <vector>

#include "platform/ManualResetEvent.h"
#include "platform/TickCount.h"
#include "telemetry/ReportSender.h"

struct ReportTaskShared {
    std::mutex mutex;
    std::string url;
    std::shared_ptr<platform::ManualResetEvent> done;
    std::string eventName;
    // A worker has been started and has not ended yet.
    bool running { false };
    // Told once, on the worker's thread, when the running report ends (WatchReport).
    std::vector<std::function<void()>> watchers;

    std::shared_ptr<platform::ManualResetEvent> Done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

namespace {

void RunWorker(std::shared_ptr<ReportTaskShared> shared) {
    std::string url;
    {
        std::lock_guard lock(shared->mutex);
        url = shared->url;
    }
    SendReport(url);
    std::shared_ptr<platform::ManualResetEvent> done;
    std::vector<std::function<void()>> watchers;
    {
        std::lock_guard lock(shared->mutex);
        shared->running = false;
        done = shared->done;
        watchers.swap(shared->watchers);
    }
    if (done) done->Set();
    for (auto& watcher : watchers) watcher();
}

}  // namespace

ReportTask::ReportTask() : m_shared(std::make_shared<ReportTaskShared>()) {}

ReportTask::~ReportTask() {
    if (m_worker.joinable()) m_worker.detach();
}

std::string ReportTask::EventName() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->eventName;
}

bool CreateReportEvent(ReportTask& task) {
    // Signalled, unless a worker runs: a new event must not tell a waiter that a running worker
    // has ended (its wait would then clear, and join, a worker that still runs). A worker that has
    // ended but is still recorded signals no more, so its event starts signalled: the next wait
    // clears it and later reports get workers of their own.
    std::lock_guard lock(task.m_shared->mutex);
    task.m_shared->done = std::make_shared<platform::ManualResetEvent>(!task.m_shared->running);
    const auto tick = static_cast<std::int32_t>(platform::GetTickCount());
    task.m_shared->eventName = "qq_task_event_" + std::to_string(tick);
    return true;
}

bool QueueReport(ReportTask& task, const std::string& url) {
    {
        std::lock_guard lock(task.m_shared->mutex);
        task.m_shared->url = url;
    }
    if (task.m_worker.joinable()) return false;

    // Reset before the worker exists: a worker that ends at once (an unusable URL) must find the
    // event reset, or its signal would be undone and the task would look busy for ever.
    std::shared_ptr<platform::ManualResetEvent> done;
    {
        std::lock_guard lock(task.m_shared->mutex);
        task.m_shared->running = true;
        done = task.m_shared->done;
    }
    if (done) done->Reset();
    try {
        task.m_worker = std::thread(RunWorker, task.m_shared);
    } catch (const std::system_error&) {
        {
            // No watcher can have come meanwhile: watching happens on this thread.
            std::lock_guard lock(task.m_shared->mutex);
            task.m_shared->running = false;
        }
        if (done) done->Set();
        return false;
    }
    return true;
}

bool WatchReport(ReportTask& task, std::function<void()> onEnd) {
    std::lock_guard lock(task.m_shared->mutex);
    if (!task.m_shared->running) return false;
    task.m_shared->watchers.push_back(std::move(onEnd));
    return true;
}

bool WaitForReport(ReportTask& task, std::uint32_t timeoutMs) {
    auto done = task.m_shared->Done();
    if (!done || !done->Wait(timeoutMs)) return false;
    // The worker ends right after signalling (and telling its watchers), so this join is short.
    if (task.m_worker.joinable()) task.m_worker.join();
    return true;
}
