#pragma once

#include <cstdint>
#include <string>

#include "base/ConfigKeys.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTComboBoxEx.h"
#include "gt/GTLabel.h"
#include "gt/GTMessages.h"
#include "gt/GTRadioButton.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"

// What the top bar asks of the launcher it belongs to. Every call comes on the user-interface
// thread, from a click or a move of the bar.
class CDlgFrameTopOwner {
public:
    // Page 1 (the game hall page) and page 2 (the platform page). The bar has checked the matching
    // page button before it asks.
    virtual void ShowHallPage() = 0;
    virtual void ShowPlatformPage() = 0;
    // The launcher's message target. The window buttons, a double click on the bar's caption and a
    // close request to the bar post it WM_SYSCOMMAND with SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE or
    // SC_CLOSE (no payload), which the launcher handles as its own system commands. They are
    // posted because the launcher's answer may destroy the bar, which must not happen inside the
    // bar's own click.
    virtual platform::TargetId FrameTarget() const = 0;
    // Whether the launcher is maximised: the bar then shows restore instead of maximise, and the
    // bar cannot be dragged.
    virtual bool IsFrameMaximized() const = 0;
    // The bar was dragged: move the launcher's top-left corner to (x, y) on the screen, keeping
    // its size. The launcher then places the bar again (CDlgFrameTop::FollowFrame), which finds it
    // where it already is.
    virtual void MoveFrameTo(int x, int y) = 0;
    // The name button was clicked: open the account menu below `button`, the name button's
    // rectangle in the launcher's client coordinates (the bar lies one pixel right of and below
    // the launcher's client origin), with its top-left corner one pixel below the button's
    // bottom-left corner. The menu should treat CDlgFrameTop::NameButton as its button (it stays
    // hot while the menu is open).
    virtual void ShowAccountMenu(const GTRect& button) = 0;

protected:
    ~CDlgFrameTopOwner() = default;
};

// The launcher's top bar: a semi-transparent band, 71 pixels high, kept on the launcher's top
// edge. It holds the greeting with the account name (the account menu opens below it), the two
// page buttons that act as tabs, three buttons that open the operator's news, forum and
// customer-service pages in the user's browser, and the launcher's window buttons. Everything but
// the buttons is caption: dragging the bar drags the launcher, a double click maximises or
// restores it.
//
// What the launcher calls:
// - CreateOver once its own window exists, then ShowWindow as its pages change (hidden on page 0);
// - FollowFrame from its move and size handlers, so the bar stays glued and shows the maximise or
//   restore button that fits;
// - SelectGamePage / SelectPlatformPage when it switches pages itself (login, restore, relay);
// - SetAccount at every login;
// - DestroyWindow when it goes itself.
class CDlgFrameTop : public GTWindow {
public:
    // How the launcher creates the bar: an owned pop-up that clips siblings and children, a tool
    // window (no taskbar entry); the bar adds the layered style itself.
    static constexpr std::uint32_t STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr std::uint32_t EX_STYLE = WS_EX_TOOLWINDOW;
    static constexpr int HEIGHT = 71;
    // Pixels of exactly this colour are fully transparent; all others show at this alpha.
    static constexpr GTColor COLOR_KEY = GTRgb(255, 0, 255);
    static constexpr std::uint8_t ALPHA = 180;
    // The link buttons open urls.config [URLS] newsurl, forumurl and kefuurl (read at each click)
    // in the user's browser. When no browser starts, the notice left of them says so for this long.
    static constexpr std::uint32_t LINK_NOTICE_MS = 4000;

    explicit CDlgFrameTop(CDlgFrameTopOwner& owner);

    // The bar's screen rectangle for a launcher at `frame` (screen coordinates): one pixel inside
    // its left, top and right edges, HEIGHT high.
    static GTRect PlaceFor(const GTRect& frame);
    // Creates the bar (not shown) owned by `frame`, at PlaceFor(frame's rectangle). False when
    // there is no display.
    bool CreateOver(GTWindow& frame);
    // Moves and sizes the bar to PlaceFor(frame), and shows maximise or restore as the owner's
    // state asks.
    void FollowFrame(const GTRect& frame);

    // Shows the account name on the name button; kept until the next call (logout keeps it).
    void SetAccount(const std::string& account);
    const std::string& Account() const { return m_account; }
    // Checks the game button, unchecks the platform button, asks the owner for the hall page.
    void SelectGamePage();
    // Checks the platform button, unchecks the game button, asks the owner for the platform page.
    void SelectPlatformPage();
    // Shows restore while the owner is maximised, maximise otherwise, at the same place.
    void UpdateMaximizeButton();
    // Opens `url` in the user's browser; when none opens, the address is copied and the notice
    // left of the link buttons says so for LINK_NOTICE_MS.
    void OpenLink(const std::string& url);

    GTBorder& Background() { return m_background; }
    GTLabel& Greeting() { return m_greeting; }
    GTLabel& LinkNotice() { return m_linkNotice; }
    GTComboBoxEx& NameButton() { return m_name; }
    GTButton& CloseButton() { return m_close; }
    GTButton& MaximizeButton() { return m_maximize; }
    GTButton& RestoreButton() { return m_restore; }
    GTButton& MinimizeButton() { return m_minimize; }
    GTButton& CustomerServiceButton() { return m_customerService; }
    GTButton& ForumButton() { return m_forum; }
    GTButton& NewsButton() { return m_news; }
    GTRadioButton& GameButton() { return m_game; }
    GTRadioButton& PlatformButton() { return m_platform; }

    // Overridden from GTWindow:
    bool CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle, std::uint32_t style,
                          GTWindow* parent) override;
    using GTWindow::CreateHostWindow;
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnSize(int type, int width, int height) override;
    // A close request to the bar closes the launcher.
    void OnClose() override;
    int OnHitTest(int x, int y) override;
    bool OnNcMouseDown(int zone, const platform::MouseInput& input) override;
    void OnMove(int x, int y) override;
    void OnTimer(std::uint32_t id) override;

protected:
    // The bar is drawn inside the launcher's window, over its page.
    void OnCreateParams(platform::WindowCreateParams& params) override { params.partOfOwner = true; }

private:
    void PostToFrame(std::uint32_t command);
    void OnMinimize(GTWidget*);
    void OnCloseButton(GTWidget*);
    void OnMaximizeOrRestore(GTWidget*);
    void OnNameButton(GTWidget*);
    void OpenLink(const ConfigString& link);

    CDlgFrameTopOwner& m_owner;
    std::string m_account;
    // Moves are passed on to the launcher once the bar exists: the place it is created at is the
    // launcher's choice, not a drag.
    bool m_passMoves { false };
    GTBorder m_background;
    GTButton m_news;
    GTButton m_forum;
    GTButton m_customerService;
    GTRadioButton m_game;
    GTRadioButton m_platform;
    GTButton m_minimize;
    GTButton m_close;
    GTButton m_maximize;
    GTButton m_restore;
    GTLabel m_greeting;
    GTLabel m_linkNotice;
    GTComboBoxEx m_name;
};
