#pragma once

#include <cstdint>

// The timers a game window runs, as the window's platform timers: setting an id that runs already
// restarts it from now; a timer fires every period until it is killed.
class GameTimerHost {
public:
    virtual void SetTimer(std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual void KillTimer(std::uint32_t id) = 0;

protected:
    ~GameTimerHost() = default;
};

// The game window's timer rules, apart from the window so that they run without one. The window
// forwards its timer events to OnTimer and performs the action it gets back.
//
// - The game page loads 1 s after creation, and 1 s after the last press of the refresh button:
//   a one-shot timer that each press restarts, so presses within a second load the page once.
// - The notice ticker moves on 10 s after creation, then every 20 s.
// - The notice list is fetched again every 5 minutes (and with every page load).
// - The screenshot-folder button stays for 5 s after the last capture.
class GameFrameSchedule {
public:
    enum class Action {
        NONE,                 // not one of the game window's timers
        LOAD_PAGE,            // fetch the notices, compose the page address and load it
        SHOW_NEXT_NOTICE,     // show the next notice and the notice icon
        HIDE_CAPTURE_FOLDER,  // hide the screenshot-folder button
        FETCH_NOTICES,        // ask the notice service again
    };

    static constexpr std::uint32_t LOAD_PAGE_DELAY_MS = 1000;
    static constexpr std::uint32_t FIRST_NOTICE_MS = 10000;
    static constexpr std::uint32_t NEXT_NOTICE_MS = 20000;
    static constexpr std::uint32_t CAPTURE_HINT_MS = 5000;
    static constexpr std::uint32_t NOTICE_REFRESH_MS = 300000;

    explicit GameFrameSchedule(GameTimerHost& host) : m_host(host) {}
    GameFrameSchedule(const GameFrameSchedule&) = delete;
    GameFrameSchedule& operator=(const GameFrameSchedule&) = delete;

    // At the window's creation: the page load, the ticker and the notice refresh.
    void Start();
    // The refresh button: the page is composed and loaded again a second from now.
    void RestartPageLoad();
    // A screenshot was taken: the folder button shows (the caption's button strip widens) until
    // 5 s after the last capture.
    void CaptureTaken();
    bool CaptureFolderShown() const { return m_captureFolderShown; }

    // Keeps each timer's rule (one-shot timers stop, the ticker switches to its 20 s period) and
    // says what the window does now.
    Action OnTimer(std::uint32_t id);

private:
    GameTimerHost& m_host;
    bool m_captureFolderShown { false };
};
