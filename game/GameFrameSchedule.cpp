/*
 * Turns the window's timer ids into actions while keeping each timer's period rules, with the
 * platform timers behind GameTimerHost. Start arms the three timers first; OnTimer kills one-shot
 * timers as they fire and re-arms the ticker at its longer period. CaptureTaken and OnTimer share
 * the folder-shown flag that the hit-test reads.
 */
#include "game/GameFrameSchedule.h"

#include "game/GameMessages.h"

void GameFrameSchedule::Start() {
    m_host.SetTimer(TIMER_LOAD_PAGE, LOAD_PAGE_DELAY_MS);
    m_host.SetTimer(TIMER_NOTICE_ROTATE, FIRST_NOTICE_MS);
    m_host.SetTimer(TIMER_NOTICE_REFRESH, NOTICE_REFRESH_MS);
}

void GameFrameSchedule::RestartPageLoad() { m_host.SetTimer(TIMER_LOAD_PAGE, LOAD_PAGE_DELAY_MS); }

void GameFrameSchedule::CaptureTaken() {
    m_captureFolderShown = true;
    m_host.SetTimer(TIMER_CAPTURE_HINT, CAPTURE_HINT_MS);
}

GameFrameSchedule::Action GameFrameSchedule::OnTimer(std::uint32_t id) {
    switch (id) {
        case TIMER_LOAD_PAGE: m_host.KillTimer(TIMER_LOAD_PAGE); return Action::LOAD_PAGE;
        case TIMER_NOTICE_ROTATE:
            m_host.KillTimer(TIMER_NOTICE_ROTATE);
            m_host.SetTimer(TIMER_NOTICE_ROTATE, NEXT_NOTICE_MS);
            return Action::SHOW_NEXT_NOTICE;
        case TIMER_CAPTURE_HINT:
            m_host.KillTimer(TIMER_CAPTURE_HINT);
            m_captureFolderShown = false;
            return Action::HIDE_CAPTURE_FOLDER;
        // The refresh timer is never killed here, so it keeps firing every 5 minutes without
        // re-arming.
        case TIMER_NOTICE_REFRESH: return Action::FETCH_NOTICES;
        default: return Action::NONE;
    }
}
