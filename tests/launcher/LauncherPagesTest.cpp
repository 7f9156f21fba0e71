/*
 * Tests the launcher's page decisions. VisibilityForPage turns a page and a progress stage into
 * show, hide or keep for seven windows. HallPageProgress turns update notifications into the
 * script the hall page hears, a progress dialog decision and whether counts are set, and it
 * remembers what the page last heard between calls. HintTimerArmed and DecideHintTimer decide the
 * first-run hint. In these tests a HallPageProgress always gets OnHallPageLoaded before any
 * OnUpdateProgress.
 */
#include "launcher/LauncherPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What each page shows, what the hall page hears of an update run, and when the first-run hint
// appears.

namespace {

// Single letters keep each expected row of seven visibilities on one line, in the field order that
// Show prints.
constexpr Visibility K = Visibility::KEEP;
constexpr Visibility S = Visibility::SHOW;
constexpr Visibility H = Visibility::HIDE;

// Gives the word printed in failure messages. Any value other than SHOW or HIDE prints as keep.
const char* Name(Visibility v) { return v == S ? "show" : v == H ? "hide" : "keep"; }

// Joins the seven fields in a fixed order into one string, so a mismatch prints every window's
// state side by side rather than one failed field.
std::string Show(const PageVisibility& v) {
    std::string text;
    for (Visibility each :
         { v.launcher, v.topBar, v.hintOverlay, v.hallView, v.platformView, v.confirmation, v.progressDialog }) {
        text += Name(each);
        text += ' ';
    }
    return text;
}

TEST(LauncherPagesTest, EachPageShowsItsViewAndTheProgressDialogOnlyWhileARunFetches) {
    struct Case {
        int page;
        int progressStage;
        PageVisibility expected;  // launcher, top bar, hint, hall, platform, confirmation, progress
    };
    // Only the hidden page hides everything at every stage. The hall page shows the progress
    // dialog at stages 1 and 2 and hides it at 0 and 3. The platform page never shows it. Pages 3
    // and -1 change nothing.
    const std::vector<Case> cases = {
        { PAGE_HIDDEN, 0, { H, H, H, H, H, H, H } },
        { PAGE_HIDDEN, 1, { H, H, H, H, H, H, H } },
        { PAGE_HALL, 0, { S, S, H, S, H, K, H } },
        { PAGE_HALL, 1, { S, S, H, S, H, K, S } },
        { PAGE_HALL, 2, { S, S, H, S, H, K, S } },
        { PAGE_HALL, 3, { S, S, H, S, H, K, H } },
        { PAGE_PLATFORM, 0, { S, S, S, H, S, K, H } },
        { PAGE_PLATFORM, 2, { S, S, S, H, S, K, H } },
        { 3, 1, { K, K, K, K, K, K, K } },
        { -1, 1, { K, K, K, K, K, K, K } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " stage " + std::to_string(c.progressStage));
        EXPECT_EQ(Show(VisibilityForPage(c.page, c.progressStage)), Show(c.expected));
    }
}

// One progress notification and what follows from it. The dialog's stage follows the progress
// dialog's own rule: it only grows.
struct Notification {
    // Compared against the stage as it stood before this notification.
    int phase;
    // The page the launcher shows when the notification arrives.
    int page;
    const char* script;  // nullptr: none
    // K where the decision leaves the dialog as it is, as on the platform page.
    Visibility dialog;
    // In these courses this is true for phases 1 and 2 only.
    bool setCounts;
};

// Each notification is judged at the stage from before it. The stage is then raised to the phase
// only if the phase is higher, so a phase 1 after phase 2 is judged at stage 2.
void Notify(HallPageProgress& progress, int& stage, const std::vector<Notification>& notifications) {
    for (std::size_t i = 0; i < notifications.size(); ++i) {
        const Notification& n = notifications[i];
        SCOPED_TRACE("notification " + std::to_string(i) + ": phase " + std::to_string(n.phase) + " at stage " +
                     std::to_string(stage));
        const UpdateProgressDecision decision = progress.OnUpdateProgress(n.phase, n.page, stage);
        EXPECT_EQ(std::string(decision.script ? decision.script : "-"), std::string(n.script ? n.script : "-"));
        EXPECT_EQ(Name(decision.progressDialog), Name(n.dialog));
        EXPECT_EQ(decision.setCounts, n.setCounts);
        if (n.phase > stage) stage = n.phase;
    }
}

TEST(LauncherPagesTest, TheHallPageHearsOfEachPhaseChangeOnce) {
    const char* off = SCRIPT_GAME_START_OFF;
    const char* on = SCRIPT_GAME_START_ON;
    struct Course {
        const char* name;
        std::vector<Notification> notifications;
    };
    // A freshly loaded page has already heard the off script, so a first phase 0 brings no script.
    // Phases 1 and 2 each bring off once and repeats bring nothing. The first phase 3 brings on
    // and hides the dialog.
    const std::vector<Course> courses = {
        { "phases in order, some files each",
          {
              { 0, PAGE_HALL, nullptr, H, false },
              { 1, PAGE_HALL, off, S, true },
              { 1, PAGE_HALL, nullptr, S, true },
              { 2, PAGE_HALL, off, S, true },
              { 2, PAGE_HALL, nullptr, S, true },
              { 3, PAGE_HALL, on, H, false },
              { 3, PAGE_HALL, nullptr, H, false },
          } },
        // Phase 1 after phase 2 differs from the stage that stays at 2, each time; on the
        // platform page the dialog is left hidden.
        { "Res block first, user on the platform page",
          {
              { 0, PAGE_PLATFORM, nullptr, H, false },
              { 2, PAGE_PLATFORM, off, K, true },
              { 1, PAGE_PLATFORM, off, K, true },
              { 1, PAGE_HALL, off, S, true },
              { 3, PAGE_PLATFORM, on, H, false },
          } },
        { "a run with nothing to fetch", { { 0, PAGE_HALL, nullptr, H, false }, { 3, PAGE_HALL, on, H, false } } },
    };
    for (const Course& course : courses) {
        SCOPED_TRACE(course.name);
        HallPageProgress progress;
        int stage = 0;
        // At stage 0 with nothing in flight the page hears off and a run is asked for.
        const HallPageLoadedDecision loaded = progress.OnHallPageLoaded(stage, 0);
        EXPECT_STREQ(loaded.script, off);
        EXPECT_TRUE(loaded.startRun);
        Notify(progress, stage, course.notifications);
        // Whatever the course, the last script the page heard was on.
        EXPECT_TRUE(progress.PageHeardGameStartOn());
    }
}

// The stage stays at 3 through the second run, so its scripts follow what the page last heard.
// Phases 0 and 1 bring off again although both are below the stage, phase 1 still shows the
// dialog, and only the first phase 3 repeats on.
TEST(LauncherPagesTest, ASecondRunAfterAFinishedOneEndsWithTheGameStartingAgain) {
    HallPageProgress progress;
    int stage = 0;
    progress.OnHallPageLoaded(stage, 0);
    Notify(progress, stage, { { 0, PAGE_HALL, nullptr, H, false }, { 3, PAGE_HALL, SCRIPT_GAME_START_ON, H, false } });
    // A client upgrade found after the run: a new run reports its phases while the dialog stays
    // at stage 3. Its end must tell the page again that the game may start.
    Notify(progress, stage,
           {
               { 0, PAGE_HALL, SCRIPT_GAME_START_OFF, H, false },
               { 1, PAGE_HALL, SCRIPT_GAME_START_OFF, S, true },
               { 3, PAGE_HALL, SCRIPT_GAME_START_ON, H, false },
               { 3, PAGE_HALL, nullptr, H, false },
           });
}

TEST(LauncherPagesTest, AReloadedHallPageHearsTheStageAndStartsARunOnlyWhenNothingIsInFlight) {
    struct Case {
        int stage, inFlight;
        const char* script;
        bool startRun;
    };
    // Stage 3 gives the reloaded page on and any lower stage gives off. A run starts only with 0
    // in flight; with 10 or 1 in flight none is started.
    for (const Case& c : std::vector<Case> { { 0, 0, SCRIPT_GAME_START_OFF, true },
                                             { 2, 0, SCRIPT_GAME_START_OFF, true },
                                             { 2, 10, SCRIPT_GAME_START_OFF, false },
                                             { 3, 0, SCRIPT_GAME_START_ON, true },
                                             { 3, 1, SCRIPT_GAME_START_ON, false } }) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " in flight " + std::to_string(c.inFlight));
        HallPageProgress progress;
        const HallPageLoadedDecision decision = progress.OnHallPageLoaded(c.stage, c.inFlight);
        EXPECT_STREQ(decision.script, c.script);
        EXPECT_EQ(decision.startRun, c.startRun);
        // The phase of the stage the page just heard tells it nothing new.
        EXPECT_EQ(progress.OnUpdateProgress(c.stage, PAGE_HALL, c.stage).script, nullptr);
    }
}

TEST(LauncherPagesTest, TheHintAppearsOnceWhileShadowwndIsAboveZero) {
    // Any nonzero value arms the timer, negative ones included.
    EXPECT_TRUE(HintTimerArmed(1));
    EXPECT_TRUE(HintTimerArmed(-1));
    EXPECT_FALSE(HintTimerArmed(0));
    struct Case {
        int shadowWnd;
        bool exists;
        int page;
        bool create, show;
    };
    // The hint is created only while shadowWnd is above zero and no hint exists yet. It is shown
    // at once only on the platform page. A value of -1 arms the timer yet creates nothing.
    for (const Case& c : std::vector<Case> {
             { 1, false, PAGE_PLATFORM, true, true },
             { 5, false, PAGE_HALL, true, false },
             { 1, false, PAGE_HIDDEN, true, false },
             { 1, true, PAGE_PLATFORM, false, false },
             { 0, false, PAGE_PLATFORM, false, false },
             { -1, false, PAGE_PLATFORM, false, false },
         }) {
        SCOPED_TRACE("shadowwnd " + std::to_string(c.shadowWnd) + (c.exists ? " exists" : "") + " page " +
                     std::to_string(c.page));
        const HintTimerDecision decision = DecideHintTimer(c.shadowWnd, c.exists, c.page);
        EXPECT_EQ(decision.create, c.create);
        EXPECT_EQ(decision.show, c.show);
    }
}

}  // namespace
