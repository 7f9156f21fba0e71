#pragma once

// What the launcher shows: its pages, the update progress around the hall page, and the first-run
// hint over the platform page. Decisions only; the launcher window carries them out.

// The launcher's pages (its `page`). While nobody is signed in it is on PAGE_HIDDEN.
enum LauncherPage : int {
    PAGE_HIDDEN = 0,    // the launcher and everything it shows are hidden
    PAGE_HALL = 1,      // the game hall page, with the update progress dialog while a run works
    PAGE_PLATFORM = 2,  // the signed platform page, with the first-run hint over it
};

// What a page switch does to one window or view. A window that does not exist is left alone.
enum class Visibility {
    KEEP,  // as it is
    SHOW,
    HIDE,
};

struct PageVisibility {
    Visibility launcher { Visibility::KEEP };
    Visibility topBar { Visibility::KEEP };
    Visibility hintOverlay { Visibility::KEEP };
    Visibility hallView { Visibility::KEEP };
    Visibility platformView { Visibility::KEEP };
    // The exit or account-switch confirmation: hidden with the launcher, otherwise as it is.
    Visibility confirmation { Visibility::KEEP };
    Visibility progressDialog { Visibility::KEEP };
};

// SetPage(page): what is shown and hidden; the launcher then records `page`.
// - PAGE_HIDDEN: the launcher, top bar, hint overlay, both views, the confirmation and the
//   progress dialog hide.
// - PAGE_HALL: the launcher, the top bar and the hall view show; the hint overlay and the
//   platform view hide; the progress dialog shows only while its `progressStage` is 1 or 2 (a
//   run is fetching) or while it holds a run that could not fetch every file (`runHeld`),
//   otherwise it hides.
// - PAGE_PLATFORM: the launcher, the top bar, the hint overlay and the platform view show; the
//   hall view and the progress dialog hide.
// Any other page changes nothing.
PageVisibility VisibilityForPage(int page, int progressStage, bool runHeld = false);

// The hall page's two script functions, called without arguments: the game may start once the
// update run has reached phase 3, not before.
inline constexpr const char* SCRIPT_GAME_START_ON = "game_start_on";
inline constexpr const char* SCRIPT_GAME_START_OFF = "game_start_off";

// SCRIPT_GAME_START_ON for a stage or phase of 3 or more, else SCRIPT_GAME_START_OFF.
const char* GameStartScript(int stageOrPhase);

// The hall page finished loading (its view's DocumentCompleted).
struct HallPageLoadedDecision {
    // The script to call in the hall page, as the progress dialog's stage says.
    const char* script { SCRIPT_GAME_START_OFF };
    // Whether to start an update run now (StartRun, then Pump): only while no transfer is in
    // flight, so a reload during a run does not start a second one.
    bool startRun { false };
};

// The update engine's progress notification (OnUpdateProgress(phase, done)). The launcher
// carries out the decision, then always forwards Update(phase, done) to the progress dialog.
struct UpdateProgressDecision {
    // Outside phases 1 and 2 the dialog hides; in them it shows on the hall page and is left
    // as it is on any other page.
    Visibility progressDialog { Visibility::KEEP };
    // Phases 1 and 2: give the dialog the engine's totalCount and fileVersionCount (SetCounts).
    bool setCounts { false };
    // The hall page's script to call, or nullptr.
    const char* script { nullptr };
    // The run finished with files it could not fetch: the dialog says so and offers a new run.
    bool showFailure { false };
};

// What the hall page is told about the update run. The launcher owns one and asks it at every
// hall page load and every progress notification; it remembers what the page heard last.
//
// The page hears GameStartScript(phase) when the phase differs from the progress dialog's stage,
// so it hears of each change once and not of every finished file. The dialog's stage only grows
// (a phase below it, phase 1 after phase 2, also counts as a change), so a second run after a
// finished one (a client upgrade found late) would end at phase 3 = stage 3 unheard, leaving the
// page told "off" by that run's earlier phases: a finished run therefore also tells the page
// SCRIPT_GAME_START_ON whenever the last thing it heard was something else.
//
// A run that finishes with files it could not fetch is held: the page is not told the game may
// start (it hears SCRIPT_GAME_START_OFF if it last heard anything else), and the progress dialog
// shows on the hall page with the failure until the player chooses a new run (Restart) or to go
// on without the files (GoOn).
class HallPageProgress {
public:
    // The hall page finished loading: it hears GameStartScript(progressStage), or
    // SCRIPT_GAME_START_OFF while a run is held.
    HallPageLoadedDecision OnHallPageLoaded(int progressStage, int inFlight);
    // `progressStage` is the dialog's stage before this notification's Update; `failedFiles` the
    // run's files that could not be fetched so far.
    UpdateProgressDecision OnUpdateProgress(int phase, int page, int progressStage, int failedFiles = 0);
    // The player goes on without the missing files: the dialog hides and the page hears
    // SCRIPT_GAME_START_ON.
    UpdateProgressDecision GoOn();
    // A new run starts: nothing is held any more; the dialog starts again from stage 0.
    void Restart() { m_held = false; }

    // Whether the last script the page heard was SCRIPT_GAME_START_ON.
    bool PageHeardGameStartOn() const { return m_heardOn; }
    bool RunHeld() const { return m_held; }

private:
    bool m_heardOn { false };
    bool m_held { false };
};

// The first-run hint over the platform page, governed by urls.config [WINDOW] shadowwnd (read
// afresh each time; the launcher writes 0 when the hint is dismissed, WM_HINT_DISMISSED).
//
// When the platform page has finished loading, the launcher starts TIMER_HINT_OVERLAY
// (HINT_OVERLAY_DELAY_MS) if HintTimerArmed(shadowwnd).
bool HintTimerArmed(int shadowWnd);

// When TIMER_HINT_OVERLAY fires the launcher kills it, whatever follows, and reads shadowwnd
// again.
struct HintTimerDecision {
    // Create the hint overlay at PlaceLauncherOwnedWindows(...).hintOverlay.
    bool create { false };
    // Show it: only on the platform page; SetPage shows it when the user comes back to page 2.
    bool show { false };
};

// A hint is created only while shadowwnd is above 0 and none exists.
HintTimerDecision DecideHintTimer(int shadowWnd, bool overlayExists, int page);
