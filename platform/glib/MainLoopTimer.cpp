#include "platform/MainLoopTimer.h"

#include <glib.h>

#include "platform/MessageLoop.h"

namespace platform {

// What the main loop's source holds; freed by the loop when the source goes. A timer that stops
// clears `owner`, so a tick already under way can tell that its timer is gone.
struct MainLoopTimer::Ticket {
    MainLoopTimer* owner;
    bool repeat;
};

MainLoopTimer::~MainLoopTimer() { Stop(); }

void MainLoopTimer::Start(std::uint32_t milliseconds, std::function<void()> tick, bool repeat) {
    Stop();
    m_tick = std::move(tick);
    m_ticket = new Ticket { this, repeat };
    m_source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds, [](gpointer data) -> gboolean { return OnTick(data); }, m_ticket,
        [](gpointer data) { delete static_cast<Ticket*>(data); });
}

void MainLoopTimer::Stop() {
    const unsigned source = m_source;
    Forget();
    if (source) g_source_remove(source);
}

void MainLoopTimer::Forget() {
    if (m_ticket) m_ticket->owner = nullptr;
    m_ticket = nullptr;
    m_source = 0;
}

int MainLoopTimer::OnTick(void* data) {
    // The loop keeps the ticket alive until this returns, even when the tick ends the timer.
    auto* ticket = static_cast<Ticket*>(data);
    MainLoopTimer* owner = ticket->owner;
    if (!owner) return G_SOURCE_REMOVE;
    // A copy runs: the tick may destroy the timer that holds it.
    std::function<void()> tick = owner->m_tick;
    if (!ticket->repeat) owner->Forget();
    if (tick) tick();
    return ticket->owner ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool RunMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    AttachMessageQueueToMainLoop();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition may hang on state no event announces (another thread's, a server's), so a
    // short heartbeat wakes the blocking iteration to ask it again.
    const guint heartbeat = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool result = false;
    for (;;) {
        PumpPendingMessages();
        result = done();
        if (result || std::chrono::steady_clock::now() >= deadline) break;
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(heartbeat);
    return result;
}

}  // namespace platform
