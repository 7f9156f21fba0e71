#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "net/HttpRequest.h"

class ResourceUpdater;
class ServerComm;

// The launcher's side of an update run: whether a user is signed in, how many transfers are in
// flight, whether the launcher is closing, and the scheduling step that starts transfers and
// switches phases. The launcher owns one with its ResourceUpdater.
class UpdateScheduler {
public:
    // At most this many transfers run at once, each on a connection of its own...
    static constexpr int MAX_IN_FLIGHT = 10;
    // ...or this many once the resource host has answered over a multiplexed connection (HTTP/2),
    // which carries them all: over a long round trip, ten at a time would leave the link idle
    // while each small file's request travels.
    static constexpr int MAX_MULTIPLEXED_IN_FLIGHT = 64;

    // Starts the transfer of task `index` from `url`; its result must come back through
    // OnTransferResult.
    using Sender = std::function<void(const std::string& url, unsigned index)>;

    UpdateScheduler(ResourceUpdater& updater, Sender sender);
    ~UpdateScheduler();
    UpdateScheduler(const UpdateScheduler&) = delete;
    UpdateScheduler& operator=(const UpdateScheduler&) = delete;

    // Sends each task list's transfers through a ServerComm of its own, made when the list's first
    // transfer starts, and takes the results of all of them until the scheduler goes. A result
    // thus names the list it was started for: once ResetTasks has emptied a list, its results are
    // dropped, and its transfers no longer hold back the new list (its tasks reuse their indexes at
    // once, its phases do not wait for them); they still count toward MAX_IN_FLIGHT until answered.
    static std::unique_ptr<UpdateScheduler> OverServerComms(ResourceUpdater& updater);

    // Starts pending transfers of the current phase up to TransferCap(); when a phase has no
    // more pending tasks and none of the current list's transfers is in flight, moves to the next
    // pending task's phase, or to phase 3 when there is none.
    void Pump();
    // Applies one transfer result that carries only its index, then pumps. Ignored while the
    // launcher is closing, and for an index with no transfer out. The result of a transfer started
    // for a task list that ResetTasks has emptied since is dropped: the index may name another
    // task by now. So that an index names one transfer, a task whose index is still out for an
    // emptied list waits until that transfer is answered.
    //
    // A transfer that stalled (HTTP_RESULT_TIMEOUT: nothing arrived for the stall limit) is started
    // once more before its task fails; the other failures fail the task at once, each with its
    // reason.
    // `md5`, when known, is the MD5 of `body` (the transport computes it as the body arrives).
    void OnTransferResult(HttpResultCode code, unsigned index, const std::string& body, const std::string& md5 = {});
    // The same for a result that only says whether it failed (a failure of the network).
    void OnTransferResult(bool failed, unsigned index, const std::string& body) {
        OnTransferResult(failed ? HTTP_RESULT_NO_CONNECTION : HTTP_RESULT_OK, index, body);
    }

    // Transfers start only while a user is signed in; those in flight finish either way. The
    // launcher sets it at login and clears it at logout, then pumps.
    void SetSignedIn(bool signedIn) { m_signedIn = signedIn; }
    bool SignedIn() const { return m_signedIn; }
    // Set once the launcher begins to close: later results are dropped.
    void SetClosing() { m_closing = true; }
    bool Closing() const { return m_closing; }
    // Transfers started and not yet answered, of any task list.
    int InFlight() const { return static_cast<int>(m_transfers.size()); }
    // MAX_MULTIPLEXED_IN_FLIGHT once the last answered task's host multiplexes, else MAX_IN_FLIGHT.
    int TransferCap() const { return m_multiplexing ? MAX_MULTIPLEXED_IN_FLIGHT : MAX_IN_FLIGHT; }

private:
    void StartTransfer(std::size_t index);
    // Transfers out for the current task list.
    int InFlightForCurrentList() const;
    // Whether a transfer of any list holds `index`.
    bool IndexOut(unsigned index) const;
    bool ListHasTransfers(unsigned list) const;
    // Lets go of the ServerComms of emptied lists whose transfers have all been answered.
    void ReleaseAnsweredComms();
    // Applies the result of transfer `index` started for task list `list`, then pumps.
    void ApplyResult(unsigned list, int code, unsigned index, const std::string& body, const std::string& md5);
    // Sends task `index`'s transfer (again).
    void Send(std::size_t index);
    // The ServerComm of the current task list, made on first use.
    const std::shared_ptr<ServerComm>& CommForCurrentList();

    bool m_signedIn { false };
    bool m_closing { false };
    bool m_multiplexing { false };
    // Each transfer out as (task list it was started for, index).
    std::set<std::pair<unsigned, unsigned>> m_transfers;
    // Transfers (list, index) started a second time after a stall.
    std::set<std::pair<unsigned, unsigned>> m_retried;
    ResourceUpdater& m_updater;
    Sender m_sender;
    // With a ServerComm per task list: results name their list, so indexes need not wait.
    bool m_commPerList { false };
    std::shared_ptr<ServerComm> m_comm;  // made for task list m_commList
    unsigned m_commList { 0 };
    // The ServerComms of emptied lists, by list, until their transfers have been answered.
    std::map<unsigned, std::shared_ptr<ServerComm>> m_oldComms;
};
