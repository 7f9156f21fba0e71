#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/ExternalAPIDispatch.h"
#include "game/GTHtmlView.h"
#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTLabel.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"

// The skinned browser window in which the client shows pages outside its main pages: recharge,
// feedback and account pages, and pages that a page opens in a new window. A small title bar (the
// page's title, minimise and close), one browser view and a thin inner frame.
//
// Its opener (the launcher or the game window, through PopupHost) decides its size, caption and
// styles, sets itself as the owner and installs the new-window hook, then navigates the view and
// shows the window. A pop-up without a new-window hook refuses its page's new windows: a page
// never gets a window the client did not make. A resizable pop-up tells the desktop its smallest
// size (699 x 534) as a geometry hint, which the window manager (or the toolkit's own resizing
// without one) keeps to; maximising is the window manager's: an undecorated window fills the
// work area of its monitor.
// The owner hears WM_POPUP_CLOSED (game/GameMessages.h, wParam = this pop-up) once: when the
// pop-up's page calls window.external.closeWindow(), or when its window is destroyed, whichever
// comes first. It then drops the pop-up from its list, and releasing the object destroys the
// window if it still exists. Deleting the object tells nobody: whoever deletes it has let go of it
// already, and a message would carry the address of a deleted object.
//
// closeWindow reaches only the pop-up whose own page calls it. Without a new-window hook the
// pop-up's page gets no new window.
class KXPopupFrame : public GTWindow {
public:
    // The caption the openers create the window with.
    static constexpr const char* DEFAULT_CAPTION = "Talvane欢迎您";
    static constexpr std::uint32_t EX_STYLE = platform::WS_EX_TOOLWINDOW;
    // Resizable: a sizing border, minimise and maximise boxes.
    static constexpr std::uint32_t STYLE_RESIZABLE = platform::WS_POPUP | platform::WS_CLIPCHILDREN |
                                                     platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX |
                                                     platform::WS_MAXIMIZEBOX;
    // Fixed: a caption and system menu, no sizing border.
    static constexpr std::uint32_t STYLE_FIXED = platform::WS_POPUP | platform::WS_CLIPSIBLINGS |
                                                 platform::WS_CLIPCHILDREN | platform::WS_CAPTION |
                                                 platform::WS_SYSMENU;
    // The pop-up's smallest size; the user cannot drag a resizable pop-up smaller than one pixel
    // less in each direction.
    static constexpr int MIN_WIDTH = 700;
    static constexpr int MIN_HEIGHT = 535;
    // A page title that begins with this shows without it.
    static constexpr const char* TITLE_PREFIX = "Talvane-";

    // Decides what happens when the pop-up's page asks for a new window: the hook may open a
    // pop-up of its own and put that pop-up's view into `target`, or set `cancel`.
    using NewWindowHook =
        std::function<void(KXPopupFrame& popup, NewWindowTarget& target, bool& cancel, const std::string& url)>;

    KXPopupFrame();
    ~KXPopupFrame() override;

    // The window that hears WM_POPUP_CLOSED; 0 (the default) tells nobody.
    void SetOwner(platform::TargetId owner) { m_owner = owner; }
    platform::TargetId Owner() const { return m_owner; }
    void SetNewWindowHook(NewWindowHook hook) { m_newWindowHook = std::move(hook); }

    GTHtmlView& View() { return m_view; }
    // Loads `url` in the view (nothing before the window exists).
    void Navigate(const std::string& url);
    // The title text: the window text and the caption label's text.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnDestroy() override;
    void OnSize(int type, int width, int height) override;
    int OnHitTest(int x, int y) override;
    bool OnNcMouseDown(int zone, const platform::MouseInput& input) override;
    void OnTimer(std::uint32_t id) override {}

    // Where the inner frame and the page go in a client area of W × H: the frame runs from
    // below the title bar to the window's bottom border, and the page fills it below its top
    // line, down to the frame's bottom edge.
    struct Layout {
        GTRect frame;
        GTRect view;
    };
    static Layout LayoutFor(int width, int height);
    // The rules, for tests: the hit-test zone at a client point of a W × H window.
    static int HitTestAt(int x, int y, int width, int height);
    // The caption a page title gives: nothing for "about:blank" (the caption stays), otherwise
    // the title without a leading TITLE_PREFIX, cut to at most 1024 bytes of whole characters.
    static std::optional<std::string> CaptionForTitle(const std::string& title);
    // The load-progress rule: until the browser first reports itself idle (0, 0) every report is
    // ignored (that idle report clears `firstProgress`); after that a finished (progress ≥
    // maximum) or failed (progress -1) load shows a hidden view. True when it does.
    static bool ProgressShowsView(bool& firstProgress, long progress, long maximum);

    // Parts, for tests.
    GTBorder& Background() { return m_background; }
    GTBorder& InnerFrame() { return m_innerFrame; }
    GTButton& MinimizeButton() { return m_minimize; }
    GTButton& CloseButton() { return m_close; }
    GTLabel& CaptionLabel() { return m_caption; }

private:
    void OnTitle(const std::string& title);
    void OnProgress(long progress, long maximum);
    void OnNewWindow(NewWindowTarget& target, bool& cancel, const std::string& url);
    // Tells the owner once that this pop-up closed.
    void NotifyClosed();

    GTHtmlView m_view;
    GTBorder m_background;
    GTBorder m_innerFrame;
    GTButton m_minimize;
    GTButton m_close;
    GTLabel m_caption;
    std::string m_title;
    platform::TargetId m_owner { 0 };
    NewWindowHook m_newWindowHook;
    bool m_firstProgress { true };
    // The owner has been told (or the object is going): nothing more is posted.
    bool m_closedNotified { false };
    BridgeRegistration m_closeWindowSlot;
};
