#include "cache/UpdateRun.h"

#include "cache/UpdateScheduler.h"
#include "platform/MessageQueue.h"

UpdateRun::UpdateRun(UpdateListener* listener) : m_scheduler(UpdateScheduler::OverServerComms(m_updater)) {
    m_updater.SetListener(listener);
    m_scheduler->SetSignedIn(true);
}

// The scheduler goes first, and its ServerComms with it, so results still on their way find no one
// to apply them to.
UpdateRun::~UpdateRun() { m_scheduler.reset(); }

void UpdateRun::Start() {
    m_updater.StartRun([this] { m_scheduler->Pump(); });
}

bool UpdateRun::Finished() const {
    return m_updater.Started() && m_updater.Phase() == PHASE_FINISHED && m_scheduler->InFlight() == 0;
}

bool UpdateRun::PumpUntilFinished(std::chrono::milliseconds timeout) {
    return platform::MessageQueue::Instance().PumpUntil([this] { return Finished(); }, timeout);
}
