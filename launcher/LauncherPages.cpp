/*
 * Turns the launcher's page, the update run's phase and what the hall page last heard into
 * decisions that the launcher window carries out. VisibilityForPage maps a page to show, hide or
 * keep for each window. HallPageProgress keeps two flags, m_heardOn (the last script sent was
 * "on") and m_held (a run finished with missing files). OnHallPageLoaded, OnUpdateProgress, GoOn
 * and Restart read and update these flags, so each call's answer depends on the calls before it.
 * Stages 1 and 2 count as fetching, and 3 or more as ready.
 */
#include "launcher/LauncherPages.h"

namespace {

constexpr int FIRST_FETCHING_STAGE = 1;
constexpr int LAST_FETCHING_STAGE = 2;
constexpr int GAME_READY_STAGE = 3;

// The range is inclusive, so only 1 and 2 count as fetching. A stage of 0 or 3 hides the progress
// dialog on the hall page unless a run is held.
bool Fetching(int stageOrPhase) { return stageOrPhase >= FIRST_FETCHING_STAGE && stageOrPhase <= LAST_FETCHING_STAGE; }

Visibility ShownIf(bool shown) { return shown ? Visibility::SHOW : Visibility::HIDE; }

}  // namespace

PageVisibility VisibilityForPage(int page, int progressStage, bool runHeld) {
    PageVisibility v;
    switch (page) {
        case PAGE_HIDDEN:
            // PAGE_HIDDEN is the only case that sets every field, the confirmation included. The
            // hall and platform cases leave the confirmation at KEEP, and an unknown page leaves
            // everything at KEEP.
            v.launcher = v.topBar = v.hintOverlay = Visibility::HIDE;
            v.hallView = v.platformView = Visibility::HIDE;
            v.confirmation = v.progressDialog = Visibility::HIDE;
            break;
        case PAGE_HALL:
            v.launcher = v.topBar = v.hallView = Visibility::SHOW;
            v.hintOverlay = v.platformView = Visibility::HIDE;
            // A held run keeps the dialog up even at stage 3, where Fetching alone would hide it.
            v.progressDialog = ShownIf(Fetching(progressStage) || runHeld);
            break;
        case PAGE_PLATFORM:
            v.launcher = v.topBar = v.hintOverlay = v.platformView = Visibility::SHOW;
            v.hallView = v.progressDialog = Visibility::HIDE;
            break;
        default: break;
    }
    return v;
}

const char* GameStartScript(int stageOrPhase) {
    return stageOrPhase >= GAME_READY_STAGE ? SCRIPT_GAME_START_ON : SCRIPT_GAME_START_OFF;
}

HallPageLoadedDecision HallPageProgress::OnHallPageLoaded(int progressStage, int inFlight) {
    // Recomputed at every load, so a reload while held records "off" even if the page had heard
    // "on" before. For example, stage 3 not held gives "on", and stage 3 held gives "off".
    m_heardOn = progressStage >= GAME_READY_STAGE && !m_held;
    // startRun is set only when zero transfers are in flight.
    return HallPageLoadedDecision { m_heardOn ? SCRIPT_GAME_START_ON : SCRIPT_GAME_START_OFF, inFlight == 0 };
}

UpdateProgressDecision HallPageProgress::OnUpdateProgress(int phase, int page, int progressStage, int failedFiles) {
    UpdateProgressDecision decision;
    // This is checked before the change test below, so a run that fails at phase 3 never reaches
    // GameStartScript(3).
    if (phase >= GAME_READY_STAGE && failedFiles > 0) {
        // Never "ready" while files of the run are missing.
        m_held = true;
        decision.showFailure = true;
        decision.progressDialog = page == PAGE_HALL ? Visibility::SHOW : Visibility::KEEP;
        // "Off" is sent only if the page last heard "on" or the phase moved. For example, at phase
        // 3 with stage 3 and m_heardOn false, no script is sent, so repeated failure notifications
        // stay quiet.
        if (m_heardOn || phase != progressStage) decision.script = SCRIPT_GAME_START_OFF;
        m_heardOn = false;
        return decision;
    }
    // Phase 0 and phases 3 and above hide the dialog on any page.
    if (!Fetching(phase)) {
        decision.progressDialog = Visibility::HIDE;
    } else {
        // On any page other than the hall, progressDialog stays KEEP while counts are still passed
        // on.
        if (page == PAGE_HALL) decision.progressDialog = Visibility::SHOW;
        decision.setCounts = true;
    }
    const bool finished = phase >= GAME_READY_STAGE;
    // For example, a second run ends at phase 3 while the dialog's stage is already 3. The phase
    // equals the stage, but m_heardOn is false from that run's phase-1 "off", so "on" is sent
    // once. m_heardOn then becomes true, which stops further repeats.
    if (phase != progressStage || (finished && !m_heardOn)) {
        decision.script = GameStartScript(phase);
        m_heardOn = finished;
    }
    return decision;
}

// Clears the hold and sends "on" unconditionally, even if the page already heard it.
UpdateProgressDecision HallPageProgress::GoOn() {
    UpdateProgressDecision decision;
    m_held = false;
    decision.progressDialog = Visibility::HIDE;
    decision.script = SCRIPT_GAME_START_ON;
    m_heardOn = true;
    return decision;
}

// Any nonzero value arms the timer, negatives included, while DecideHintTimer creates an overlay
// only for values above 0.
bool HintTimerArmed(int shadowWnd) { return shadowWnd != 0; }

HintTimerDecision DecideHintTimer(int shadowWnd, bool overlayExists, int page) {
    HintTimerDecision decision;
    // show requires create, so an overlay that already exists is not shown from here; SetPage
    // shows it on the return to the platform page.
    decision.create = shadowWnd > 0 && !overlayExists;
    decision.show = decision.create && page == PAGE_PLATFORM;
    return decision;
}
