#pragma once

#include <chrono>
#include <memory>

#include "cache/ResourceUpdater.h"

class UpdateScheduler;

// One update run wired as the launcher wires it: the engine and the scheduler over it, whose
// transfers go through a ServerComm of each task list's own, signed in. The update_run tool and the tests drive whole
// runs through it; the launcher owns the same pieces itself and drives them from its page events.
// Lives on the user-interface thread, whose message queue delivers the transfer results.
class UpdateRun {
public:
    explicit UpdateRun(UpdateListener* listener = nullptr);
    ~UpdateRun();
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    ResourceUpdater& Updater() { return m_updater; }
    const ResourceUpdater& Updater() const { return m_updater; }
    UpdateScheduler& Scheduler() { return *m_scheduler; }

    // Queues the manifests and starts the first transfers.
    void Start();
    // Phase 3 reached and every transfer answered.
    bool Finished() const;
    // Delivers the user-interface thread's messages until the run has finished or `timeout` has
    // passed; true when it finished.
    bool PumpUntilFinished(std::chrono::milliseconds timeout);

private:
    ResourceUpdater m_updater;
    std::unique_ptr<UpdateScheduler> m_scheduler;
};
