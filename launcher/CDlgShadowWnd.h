#pragma once

#include <cstdint>
#include <string>

#include "gt/GTBorder.h"
#include "gt/GTButton.h"
#include "gt/GTMessages.h"
#include "gt/GTPicture.h"
#include "gt/GTWindow.h"
#include "platform/MessageQueue.h"

// The first-run hint laid over the launcher's platform page: a dimmed layer with a text and a
// button (step 1), then another text with an arrow and a button (step 2). The second button tells
// the window below (WM_HINT_DISMISSED), which destroys the overlay. The overlay cannot be closed
// or dragged otherwise.
class CDlgShadowWnd : public GTWindow {
public:
    // Pixels of exactly this colour are fully transparent; all others show at this alpha.
    static constexpr GTColor COLOR_KEY = GTRgb(255, 0, 255);
    static constexpr std::uint8_t ALPHA = 180;

    CDlgShadowWnd() = default;

    // Remembers `parent` as the window that hears WM_HINT_DISMISSED, then creates the window.
    bool CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle, std::uint32_t style,
                          GTWindow* parent) override;
    using GTWindow::CreateHostWindow;
    // The window that hears WM_HINT_DISMISSED, for an overlay built without a desktop window.
    void SetParentTarget(platform::TargetId parent) { m_parent = parent; }

    // 1 until the first button is clicked, then 2.
    int Step() const { return m_step; }
    GTButton& Step1Button() { return m_step1Button; }
    GTButton& Step2Button() { return m_step2Button; }
    GTPicture& Step1Text() { return m_step1Text; }
    GTPicture& Step2Text() { return m_step2Text; }
    GTPicture& Step2Arrow() { return m_step2Arrow; }

    // Overridden from GTWindow:
    int OnCreate() override;
    bool CreateWidgets() override;
    void OnSize(int type, int width, int height) override;
    // Close requests (the desktop's shortcut among them) are ignored.
    void OnClose() override {}
    int OnHitTest(int x, int y) override { return HTCLIENT; }

protected:
    // The overlay is drawn inside the launcher's window, over its page.
    void OnCreateParams(platform::WindowCreateParams& params) override { params.partOfOwner = true; }

private:
    void OnStep1(GTWidget*);
    void OnStep2(GTWidget*);

    platform::TargetId m_parent { 0 };
    int m_step { 1 };
    GTBorder m_frame;
    GTPicture m_step1Text;
    GTButton m_step1Button;
    GTPicture m_step2Text;
    GTPicture m_step2Arrow;
    GTButton m_step2Button;
};
