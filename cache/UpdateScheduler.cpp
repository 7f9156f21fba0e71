#include "cache/UpdateScheduler.h"

#include <algorithm>
#include <cstdint>

#include "base/PathUtils.h"
#include "cache/ResourceUpdater.h"
#include "net/ServerComm.h"
#include "platform/TickCount.h"

UpdateScheduler::UpdateScheduler(ResourceUpdater& updater, Sender sender)
    : m_updater(updater), m_sender(std::move(sender)) {}

UpdateScheduler::~UpdateScheduler() {
    // Results that arrive later must not reach a scheduler that is gone.
    if (auto comm = m_comm.lock()) comm->BindResourceHandler({});
}

std::unique_ptr<UpdateScheduler> UpdateScheduler::OverServerComm(ResourceUpdater& updater,
                                                                 const std::shared_ptr<ServerComm>& comm) {
    std::weak_ptr<ServerComm> weak = comm;
    auto scheduler = std::make_unique<UpdateScheduler>(updater, [weak](const std::string& url, unsigned index) {
        if (auto target = weak.lock()) RequestResourceFile(target, url, index);
    });
    UpdateScheduler* self = scheduler.get();
    self->m_comm = comm;
    comm->BindResourceHandler(
        [self](bool failed, unsigned index, const std::string& body) { self->OnTransferResult(failed, index, body); });
    return scheduler;
}

void UpdateScheduler::Pump() {
    if (!m_signedIn || InFlight() >= MAX_IN_FLIGHT) return;
    for (;;) {
        std::optional<std::size_t> index = m_updater.NextPendingTask(false);
        if (!index) {
            // A phase ends only when all of its transfers have been answered.
            if (InFlight() != 0) return;
            index = m_updater.NextPendingTask(true);
            if (!index) {
                m_updater.EnterPhase(PHASE_FINISHED);
                return;
            }
            m_updater.EnterPhase(m_updater.Task(*index).phase);
        }
        // Its index still names a transfer of an emptied list: the task starts once that is answered.
        if (m_transfers.contains(static_cast<unsigned>(*index))) return;
        StartTransfer(*index);
        if (InFlight() >= MAX_IN_FLIGHT) return;
    }
}

void UpdateScheduler::StartTransfer(std::size_t index) {
    const UpdateTask& task = m_updater.Task(index);
    std::string url = task.url + "?v=";
    // Tasks without a version (the manifests) get the tick count, so every run fetches a fresh
    // copy past any HTTP cache.
    url += task.version.empty() ? std::to_string(static_cast<std::int32_t>(platform::GetTickCount())) : task.version;
    std::replace(url.begin(), url.end(), '\\', '/');

    const std::string directory = ToBackslashes(AppPath(task.CacheDirectory()));
    if (!DirectoryExists(directory)) CreateDirectoryPath(directory);

    m_updater.MarkTransferring(index);
    m_transfers[static_cast<unsigned>(index)] = m_updater.TaskListId();
    m_sender(url, static_cast<unsigned>(index));
}

void UpdateScheduler::OnTransferResult(bool failed, unsigned index, const std::string& body) {
    if (m_closing) return;
    auto transfer = m_transfers.find(index);
    if (transfer == m_transfers.end()) return;
    const bool current = transfer->second == m_updater.TaskListId();
    m_transfers.erase(transfer);
    if (current && failed) {
        m_updater.OnTaskFailed(index);
    } else if (current) {
        m_updater.OnTaskDownloaded(index, body);
    }
    Pump();
}
