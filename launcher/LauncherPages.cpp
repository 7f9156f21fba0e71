#include "launcher/LauncherPages.h"

namespace {

constexpr int FIRST_FETCHING_STAGE = 1;
constexpr int LAST_FETCHING_STAGE = 2;
constexpr int GAME_READY_STAGE = 3;

bool Fetching(int stageOrPhase) { return stageOrPhase >= FIRST_FETCHING_STAGE && stageOrPhase <= LAST_FETCHING_STAGE; }

Visibility ShownIf(bool shown) { return shown ? Visibility::SHOW : Visibility::HIDE; }

}  // namespace

PageVisibility VisibilityForPage(int page, int progressStage) {
    PageVisibility v;
    switch (page) {
        case PAGE_HIDDEN:
            v.launcher = v.topBar = v.hintOverlay = Visibility::HIDE;
            v.hallView = v.platformView = Visibility::HIDE;
            v.confirmation = v.progressDialog = Visibility::HIDE;
            break;
        case PAGE_HALL:
            v.launcher = v.topBar = v.hallView = Visibility::SHOW;
            v.hintOverlay = v.platformView = Visibility::HIDE;
            v.progressDialog = ShownIf(Fetching(progressStage));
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
    m_heardOn = progressStage >= GAME_READY_STAGE;
    return HallPageLoadedDecision { GameStartScript(progressStage), inFlight == 0 };
}

UpdateProgressDecision HallPageProgress::OnUpdateProgress(int phase, int page, int progressStage) {
    UpdateProgressDecision decision;
    if (!Fetching(phase)) {
        decision.progressDialog = Visibility::HIDE;
    } else {
        if (page == PAGE_HALL) decision.progressDialog = Visibility::SHOW;
        decision.setCounts = true;
    }
    const bool finished = phase >= GAME_READY_STAGE;
    if (phase != progressStage || (finished && !m_heardOn)) {
        decision.script = GameStartScript(phase);
        m_heardOn = finished;
    }
    return decision;
}

bool HintTimerArmed(int shadowWnd) { return shadowWnd != 0; }

HintTimerDecision DecideHintTimer(int shadowWnd, bool overlayExists, int page) {
    HintTimerDecision decision;
    decision.create = shadowWnd > 0 && !overlayExists;
    decision.show = decision.create && page == PAGE_PLATFORM;
    return decision;
}
