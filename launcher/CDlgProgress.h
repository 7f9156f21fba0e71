#pragma once

#include <sigc++/signal.h>

#include <cstdint>

#include "cache/UpdateTask.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTLabel.h"
#include "gt/GTPicture.h"
#include "gt/GTProgress.h"
#include "gt/GTWindow.h"

// The small window the launcher shows while an update run fetches the game's files: three step
// pictures (check, update, enter the game), a bar of three equal segments with its percentage,
// and the number of files still to fetch. The launcher creates it once, places, shows and hides
// it, sets the run's counts and forwards every progress notification of the engine to Update.
//
// The bar runs from 0 to 300, one segment (`UNIT`) per part of the run: the first is full as soon
// as any notification arrives (the manifests are in), the second fills with the FileVersion
// files, the third with the rest, scaled by the whole run's count so that it does not reach its
// end before the window hides itself at stage 3.
//
// A run that ends with files it could not fetch is not hidden: the launcher calls ShowFailure,
// and the dialog says how many files are missing and why, with three choices: a new run that
// fetches what is missing ("重试"), a check of every stored file first ("修复"), or going on
// without them ("跳过").
class CDlgProgress : public GTWindow {
public:
    enum class Choice { RETRY, REPAIR, SKIP };
    // Client size of the window, as its background picture is drawn.
    static constexpr int WIDTH = 515;
    static constexpr int HEIGHT = 110;
    // One segment of the bar; the bar's maximum is three of them.
    static constexpr int UNIT = 100;
    static constexpr int BAR_MAXIMUM = 3 * UNIT;

    CDlgProgress() = default;

    // Creates the window hidden: a pop-up tool window of WIDTH × HEIGHT at the top-left corner of
    // the screen, owned by `owner`, which places and shows it.
    bool Create(GTWindow* owner);

    // The run's counts, from the engine, before a notification of phase 1 or 2 is forwarded.
    // Negative counts are taken as 0.
    void SetCounts(int total, int fileVersionCount);
    // A progress notification: the engine's phase and its finished files. The stage only grows:
    // a lower one still updates the counts, the texts and the bar but keeps the pictures. Stage 3
    // and above hide the window.
    void Update(int stage, int done);

    // The run ended with `files` files missing, for `reason`: the dialog says so and offers its
    // choices. The launcher shows it.
    void ShowFailure(int files, TaskFailure reason);
    // Back to stage 0, no counts and no failure, for a new run.
    void Restart();
    // The player's choice after a failure.
    sigc::signal<void(Choice)> Chosen;
    // The text that names a failure's reason to the player.
    static const char* ReasonText(TaskFailure reason);
    int Stage() const { return m_stage; }
    int Total() const { return m_total; }
    int Done() const { return m_done; }
    int FileVersionCount() const { return m_fileVersionCount; }
    bool ShowsFailure() const { return m_failed; }

    const GTBorder& Background() const { return m_background; }
    const GTLabel& FilesLabel() const { return m_filesLabel; }
    const GTLabel& PercentLabel() const { return m_percentLabel; }
    const GTProgress& Bar() const { return m_bar; }
    // Step pictures and dividers by index from 0.
    const GTPicture& StepPicture(int index) const { return m_steps[index]; }
    const GTPicture& Divider(int index) const { return m_dividers[index]; }
    const GTButton& RetryButton() const { return m_retry; }
    const GTButton& RepairButton() const { return m_repair; }
    const GTButton& SkipButton() const { return m_skip; }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnSize(int type, int width, int height) override;
    // Only the launcher hides it; a close request would leave it nothing to show.
    void OnClose() override {}

protected:
    // The dialog is drawn inside the launcher's window, over the hall.
    void OnCreateParams(platform::WindowCreateParams& params) override { params.partOfOwner = true; }

private:
    // The bar position for the counts, or -1 when they give none within the bar.
    int BarPosition() const;
    void PlaceSteps();
    void ShowCounts();
    // Places the labels and the choices for the present mode.
    void PlaceTexts(int width, int height);

    int m_stage { 0 };
    int m_total { 0 };
    int m_done { 0 };
    int m_fileVersionCount { 0 };
    bool m_failed { false };
    GTSize m_size { WIDTH, HEIGHT };
    GTBorder m_background;
    GTLabel m_filesLabel;
    GTLabel m_percentLabel;
    GTProgress m_bar;
    GTPicture m_steps[3];
    GTPicture m_dividers[2];
    GTButton m_retry;
    GTButton m_repair;
    GTButton m_skip;
};
