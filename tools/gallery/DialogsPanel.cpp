// The gallery's secondary windows: both confirmations, both hint-overlay steps and the loading
// animation.

#include "game/CPictureEx.h"
#include "game/GameMessages.h"
#include "gt/GTImage.h"
#include "gt/GTMessages.h"
#include "gt/GTPainter.h"
#include "launcher/CDlgShadowWnd.h"
#include "launcher/KXSetupDlg.h"
#include "tools/gallery/GalleryPanel.h"
#include "tools/gallery/WindowSnapshot.h"

namespace gallery {

namespace {

// The memory picture of an animated picture, for the gallery drawn without a display.
class CanvasView : public GTWidget {
public:
    // Keeps only a reference, so the picture must stay alive as long as this view.
    explicit CanvasView(const CPictureEx& picture) : m_picture(picture) {}

    // Overridden from GTWidget:
    void PaintSelf(GTPainter& painter) override {
        // A null canvas draws nothing. Otherwise the canvas is drawn unscaled at the view's
        // origin.
        if (const GTImage* canvas = m_picture.Canvas()) {
            const GTRect all = GTRect::FromSize(0, 0, canvas->Width(), canvas->Height());
            painter.DrawImage(*canvas, all, all);
        }
    }

private:
    const CPictureEx& m_picture;
};

// The confirmation's owner in the gallery: its buttons lead nowhere.
class NoOwner : public KXSetupDlgOwner {
public:
    // A target of 0 and empty handlers, so the dialogs' buttons reach nothing.
    platform::TargetId MainWindowTarget() const override { return 0; }
    void Logout() override {}
    void ConfirmationDeclined() override {}
};

// Both confirmations, both overlay steps (an overlay over a launcher of 522 × 462, drawn at 45 %)
// and the loading animation: playing in a child window of the real gallery, its first frame in
// the picture drawn without a display.
class DialogsPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        const int top = 938;
        page.Panel(16, top, 1228, 258);
        page.Title(30, top + 6, "次级窗口 KXSetupDlg · CDlgShadowWnd · 动画 CPictureEx");
        // The content row starts at y 966, just under the title.
        const int y = top + 28;

        const char* modes[] = { "确认：退出（模式 0）", "确认：切换账号（模式 1）" };
        for (int mode = 0; mode < 2; ++mode) {
            KXSetupDlg& dialog = m_confirmations[mode];
            // The dialog is created and sized without a host window. The snapshot then draws it at
            // its own size.
            dialog.OnCreate();
            dialog.OnSize(SIZE_RESTORED, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT);
            dialog.SetMode("", mode);
            // The two confirmations sit side by side, at x 30 and at 30 + WIDTH + 10.
            const int x = 30 + mode * (KXSetupDlg::WIDTH + 10);
            auto& view = page.Keep(std::make_unique<WindowSnapshot>(dialog, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT));
            view.SetCornerEllipse(4);
            view.SetGeometry(GTRect::FromSize(x, y, KXSetupDlg::WIDTH, KXSetupDlg::HEIGHT));
            view.SetWidgetEnabled(false);
            page.Add(view);
            page.Text(x, y + KXSetupDlg::HEIGHT + 1, KXSetupDlg::WIDTH, 16, modes[mode], TEXT, 12);
        }

        const int overlayWidth = 520, overlayHeight = 360;
        // Integer scaling: 520 × 45 / 100 = 234 and 360 × 45 / 100 = 162.
        const int shownWidth = overlayWidth * 45 / 100, shownHeight = overlayHeight * 45 / 100;
        const char* steps[] = { "提示层：第一步", "提示层：第二步（点击第一步按钮后）" };
        for (int step = 0; step < 2; ++step) {
            CDlgShadowWnd& overlay = m_overlays[step];
            overlay.OnCreate();
            overlay.OnSize(SIZE_RESTORED, overlayWidth, overlayHeight);
            // The second step is reached by emitting the first-step button's Clicked signal, just
            // as a click would.
            if (step == 1) overlay.Step1Button().Clicked.emit(&overlay.Step1Button());
            // The overlays sit at x 694 and at 694 + 234 + 12 = 940.
            const int x = 694 + step * (shownWidth + 12);
            auto& view = page.Keep(std::make_unique<WindowSnapshot>(overlay, overlayWidth, overlayHeight));
            // The snapshot is given the overlay's colour key and alpha, so it blends the way the
            // layered window would.
            view.SetLayered({ CDlgShadowWnd::COLOR_KEY, CDlgShadowWnd::ALPHA, LWA_COLORKEY | LWA_ALPHA });
            view.SetOverPage(true);
            view.SetGeometry(GTRect::FromSize(x, y, shownWidth, shownHeight));
            view.SetWidgetEnabled(false);
            page.Add(view);
            page.Text(x, y + shownHeight + 2, shownWidth, 18, steps[step], TEXT, 12);
        }

        // pictureY is 966 + 24 = 990.
        const int pictureX = 1186, pictureY = y + 24;
        // If the animation fails to load, no view is added, but its caption below is still drawn.
        if (m_loading.Load(IDR_GIF_LOADING)) {
            const GTSize size = m_loading.PictureSize();
            GTWindow& window = page.Window();
            // A child host window is made only when the gallery has a real window. In --png mode
            // the animation is only drawn into its canvas, which CanvasView shows.
            if (window.IsWindow())
                m_loading.CreateHostWindow(GTRect::FromSize(pictureX, pictureY, size.width, size.height),
                                           WS_CHILD | WS_VISIBLE, &window);
            m_loading.Draw();
            auto& view = page.Keep(std::make_unique<CanvasView>(m_loading));
            view.SetGeometry(GTRect::FromSize(pictureX, pictureY, size.width, size.height));
            view.SetWidgetEnabled(false);
            page.Add(view);
        }
        page.Text(pictureX, pictureY + 54, 58, 18, "加载动画", TEXT, 12);
    }

private:
    NoOwner m_noOwner;
    // Both dialogs are built with m_noOwner, which is declared above so that it is constructed
    // first.
    KXSetupDlg m_confirmations[2] { KXSetupDlg(m_noOwner), KXSetupDlg(m_noOwner) };
    CDlgShadowWnd m_overlays[2];
    CPictureEx m_loading;
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeDialogsPanel() { return std::make_unique<DialogsPanel>(); }

}  // namespace gallery
