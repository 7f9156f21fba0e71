#include "cache/UpdateScheduler.h"

#include <algorithm>
#include <cstdint>

#include "base/ClientLog.h"
#include "base/PathUtils.h"
#include "cache/ResourceUpdater.h"
#include "net/ServerComm.h"
#include "platform/TickCount.h"

UpdateScheduler::UpdateScheduler(ResourceUpdater& updater, Sender sender)
    : m_updater(updater), m_sender(std::move(sender)) {}

// Its ServerComms go with it, and with them the results still on their way: the transport drops
// the results of a receiver that is gone.
UpdateScheduler::~UpdateScheduler() = default;

std::unique_ptr<UpdateScheduler> UpdateScheduler::OverServerComms(ResourceUpdater& updater) {
    auto scheduler = std::make_unique<UpdateScheduler>(updater, Sender {});
    UpdateScheduler* self = scheduler.get();
    self->m_commPerList = true;
    self->m_sender = [self](const std::string& url, unsigned index) {
        RequestResourceFile(self->CommForCurrentList(), url, index);
    };
    return scheduler;
}

const std::shared_ptr<ServerComm>& UpdateScheduler::CommForCurrentList() {
    const unsigned list = m_updater.TaskListId();
    if (m_comm && m_commList == list) return m_comm;
    // The emptied list's transfers still answer to its ServerComm, which is kept until they have:
    // their results are dropped, but they free their slots.
    if (m_comm && ListHasTransfers(m_commList)) m_oldComms[m_commList] = std::move(m_comm);
    m_comm = std::make_shared<ServerComm>();
    m_commList = list;
    m_comm->BindResourceHandler([this, list](int code, unsigned index, const std::string& body,
                                             const std::string& md5) { ApplyResult(list, code, index, body, md5); });
    return m_comm;
}

void UpdateScheduler::Pump() {
    if (!m_signedIn || InFlight() >= TransferCap()) return;
    for (;;) {
        std::optional<std::size_t> index = m_updater.NextPendingTask(false);
        if (!index) {
            // A phase ends only when all of its transfers have been answered (those of an emptied
            // list are not the phase's).
            if (InFlightForCurrentList() != 0) return;
            index = m_updater.NextPendingTask(true);
            if (!index) {
                m_updater.EnterPhase(PHASE_FINISHED);
                return;
            }
            m_updater.EnterPhase(m_updater.Task(*index).phase);
        }
        // Its index still names a transfer of an emptied list, whose result will come back by index
        // alone: the task starts once that is answered.
        if (!m_commPerList && IndexOut(static_cast<unsigned>(*index))) return;
        StartTransfer(*index);
        if (InFlight() >= TransferCap()) return;
    }
}

void UpdateScheduler::StartTransfer(std::size_t index) {
    const UpdateTask& task = m_updater.Task(index);
    const std::string directory = ToBackslashes(AppPath(task.CacheDirectory()));
    if (!DirectoryExists(directory)) CreateDirectoryPath(directory);

    m_updater.MarkTransferring(index);
    m_transfers.emplace(m_updater.TaskListId(), static_cast<unsigned>(index));
    Send(index);
}

void UpdateScheduler::Send(std::size_t index) {
    const UpdateTask& task = m_updater.Task(index);
    std::string url = task.url + "?v=";
    // Tasks without a version (the manifests) get the tick count, so every run fetches a fresh
    // copy past any HTTP cache.
    url += task.version.empty() ? std::to_string(static_cast<std::int32_t>(platform::GetTickCount())) : task.version;
    std::replace(url.begin(), url.end(), '\\', '/');
    m_sender(url, static_cast<unsigned>(index));
}

int UpdateScheduler::InFlightForCurrentList() const {
    const unsigned list = m_updater.TaskListId();
    return static_cast<int>(std::count_if(m_transfers.begin(), m_transfers.end(),
                                          [list](const auto& transfer) { return transfer.first == list; }));
}

bool UpdateScheduler::ListHasTransfers(unsigned list) const {
    auto first = m_transfers.lower_bound({ list, 0u });
    return first != m_transfers.end() && first->first == list;
}

void UpdateScheduler::ReleaseAnsweredComms() {
    std::erase_if(m_oldComms, [this](const auto& entry) { return !ListHasTransfers(entry.first); });
    if (m_comm && m_commList != m_updater.TaskListId() && !ListHasTransfers(m_commList)) m_comm.reset();
}

bool UpdateScheduler::IndexOut(unsigned index) const {
    return std::any_of(m_transfers.begin(), m_transfers.end(),
                       [index](const auto& transfer) { return transfer.second == index; });
}

void UpdateScheduler::OnTransferResult(HttpResultCode code, unsigned index, const std::string& body,
                                       const std::string& md5) {
    auto transfer = std::find_if(m_transfers.begin(), m_transfers.end(),
                                 [index](const auto& transfer) { return transfer.second == index; });
    if (transfer == m_transfers.end()) return;
    ApplyResult(transfer->first, code, index, body, md5);
}

namespace {

TaskFailure FailureOf(int code) {
    switch (code) {
        case HTTP_RESULT_TIMEOUT: return TaskFailure::STALLED;
        case HTTP_RESULT_NOT_RESOLVED:
        case HTTP_RESULT_NO_CONNECTION: return TaskFailure::NETWORK;
        case HTTP_RESULT_HTTP_ERROR:
        case HTTP_RESULT_EMPTY: return TaskFailure::SERVER;
        default: return TaskFailure::CUT;
    }
}

}  // namespace

void UpdateScheduler::ApplyResult(unsigned list, int code, unsigned index, const std::string& body,
                                  const std::string& md5) {
    if (m_closing) return;
    if (!m_transfers.contains({ list, index })) return;
    const bool current = list == m_updater.TaskListId();
    // A stall may be the host's passing trouble: the transfer gets one more chance, in its slot.
    if (current && code == HTTP_RESULT_TIMEOUT && m_retried.emplace(list, index).second) {
        LogClientEvent("update: " + m_updater.Task(index).url + " stalled; trying it once more");
        Send(index);
        return;
    }
    m_transfers.erase({ list, index });
    m_retried.erase({ list, index });
    if (current) {
        m_multiplexing = HostMultiplexes(m_updater.Task(index).url);
        if (code != HTTP_RESULT_OK) {
            m_updater.OnTaskFailed(index, FailureOf(code));
        } else {
            m_updater.OnTaskDownloaded(index, body, md5);
        }
    } else {
        // This may let go of the ServerComm whose handler runs now, which it allows.
        ReleaseAnsweredComms();
    }
    Pump();
}
