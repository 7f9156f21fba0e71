/*
 * Builds and lays out the two-step hint overlay. OnCreate makes the window layered, builds the
 * widgets and then applies the colour key and alpha; CreateWidgets adds the background, step 1's
 * text and button, and step 2's arrow, text and button hidden. OnSize stretches the background
 * over the window, keeps step 1 at fixed places from the left and places step 2 by offsets from
 * the right edge. Step 1's button swaps step 1 for step 2, and step 2's button posts
 * WM_HINT_DISMISSED to the parent target recorded at creation or by SetParentTarget.
 */
#include "launcher/CDlgShadowWnd.h"

#include "game/GameMessages.h"
#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"

namespace {

// Layout. Step 1 points at the top bar's page tabs from the left; step 2 at the right side.
constexpr GTRect STEP1_TEXT { 110, 0, 321, 149 };
constexpr GTPoint STEP1_BUTTON { 165, 149 };
// Step 2, relative to the right edge (W − offset).
constexpr int ARROW_LEFT = 291, ARROW_RIGHT = 207, ARROW_TOP = 164, ARROW_BOTTOM = 351;
// Each pair is subtracted from the window width: on a 1000-pixel-wide window the arrow spans x 709
// to 793, the text 500 to 708, and the button's corner sits at x 555.
constexpr int TEXT_LEFT = 500, TEXT_RIGHT = 292, TEXT_TOP = 142, TEXT_BOTTOM = 264;
constexpr int BUTTON_LEFT = 445, BUTTON_TOP = 264;

}  // namespace

bool CDlgShadowWnd::CreateHostWindow(const GTRect& rect, const std::string& title, std::uint32_t exStyle,
                                     std::uint32_t style, GTWindow* parent) {
    // A null parent records target 0; SetParentTarget can still set the target afterwards.
    m_parent = parent ? parent->Id() : 0;
    return GTWindow::CreateHostWindow(rect, title, exStyle, style, parent);
}

int CDlgShadowWnd::OnCreate() {
    if (GTWindow::OnCreate() == -1) return -1;
    // The layered style is added only when the caller's extended style lacks it, because
    // SetLayeredAttributes below works on a layered window.
    if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
    if (!CreateWidgets()) return -1;
    SetLayeredAttributes(COLOR_KEY, ALPHA, LWA_COLORKEY | LWA_ALPHA);
    return 0;
}

bool CDlgShadowWnd::CreateWidgets() {
    m_frame.SetSkin(skin::KX_SHADOW_BKG, 0, 0, 0, 0);
    Root().AddChild(&m_frame);
    m_step1Text.SetGeometry(STEP1_TEXT);
    m_step1Text.SetPicture(skin::KX_SHADOW_TXT2);
    Root().AddChild(&m_step1Text);
    // The size is zero for now; OnSize gives the button the skin's Width and Height once LoadSkin
    // has run.
    m_step1Button.SetGeometry(GTRect::FromSize(STEP1_BUTTON.x, STEP1_BUTTON.y, 0, 0));
    m_step1Button.SetSkinName(skin::KX_SHADOW_BTNCLOSE);
    m_step1Button.LoadSkin();
    Root().AddChild(&m_step1Button);

    m_step2Text.SetPicture(skin::KX_SHADOW_TXT);
    m_step2Arrow.SetPicture(skin::KX_SHADOW_ARROW);
    m_step2Button.SetSkinName(skin::KX_SHADOW_BTNCLOSE);
    m_step2Button.LoadSkin();
    // Step 2's widgets start hidden and get no geometry here, because their places depend on the
    // width that OnSize receives.
    for (GTWidget* widget : { static_cast<GTWidget*>(&m_step2Arrow), static_cast<GTWidget*>(&m_step2Text),
                              static_cast<GTWidget*>(&m_step2Button) }) {
        widget->SetVisible(false);
        Root().AddChild(widget);
    }
    m_step1Button.Clicked.connect(sigc::mem_fun(*this, &CDlgShadowWnd::OnStep1));
    m_step2Button.Clicked.connect(sigc::mem_fun(*this, &CDlgShadowWnd::OnStep2));
    return true;
}

void CDlgShadowWnd::OnSize(int type, int width, int height) {
    GTWindow::OnSize(type, width, height);
    m_frame.SetGeometry(GTRect::FromSize(0, 0, width, height));
    // Step 1 keeps the same left-based places at every size; only step 2 follows the right edge.
    m_step1Text.SetGeometry(STEP1_TEXT);
    m_step1Button.SetGeometry(
        GTRect::FromSize(STEP1_BUTTON.x, STEP1_BUTTON.y, m_step1Button.Width(), m_step1Button.Height()));
    m_step2Arrow.SetGeometry(GTRect { width - ARROW_LEFT, ARROW_TOP, width - ARROW_RIGHT, ARROW_BOTTOM });
    m_step2Text.SetGeometry(GTRect { width - TEXT_LEFT, TEXT_TOP, width - TEXT_RIGHT, TEXT_BOTTOM });
    m_step2Button.SetGeometry(
        GTRect::FromSize(width - BUTTON_LEFT, BUTTON_TOP, m_step2Button.Width(), m_step2Button.Height()));
}

void CDlgShadowWnd::OnStep1(GTWidget*) {
    m_step = 2;
    m_step1Text.SetVisible(false);
    m_step1Button.SetVisible(false);
    m_step2Text.SetVisible(true);
    m_step2Arrow.SetVisible(true);
    m_step2Button.SetVisible(true);
}

void CDlgShadowWnd::OnStep2(GTWidget*) {
    // The parent destroys this window when it handles the message, after the click has ended.
    platform::MessageQueue::Instance().Post(m_parent, WM_HINT_DISMISSED);
}
