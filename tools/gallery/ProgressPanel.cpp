// The gallery's update progress dialog: in the middle of checking and of fetching, and after a
// run that could not fetch every file.

#include "gt/GTMessages.h"
#include "launcher/CDlgProgress.h"
#include "tools/gallery/GalleryPanel.h"
#include "tools/gallery/WindowSnapshot.h"

namespace gallery {

namespace {

class ProgressPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        // Below the tray menu, which opens past the bottom of its own panel.
        const int top = MENU_PANEL_Y + 136;
        page.Panel(16, top, 1228, 300);
        page.Title(30, top + 6, "更新进度窗口 CDlgProgress");
        const char* captions[] = { "阶段 1：FileVersion 40 个中已完成 10 个", "阶段 2：共 120 个文件，已完成 70 个",
                                   "结束时 3 个文件未能下载（磁盘已满）：重试、修复、跳过" };
        for (int i = 0; i < 3; ++i) {
            CDlgProgress& dialog = m_progress[i];
            dialog.OnCreate();
            dialog.OnSize(SIZE_RESTORED, CDlgProgress::WIDTH, CDlgProgress::HEIGHT);
            dialog.SetCounts(120, 40);
            dialog.Update(i == 0 ? 1 : 2, i == 0 ? 10 : i == 1 ? 70 : 117);
            if (i == 2) dialog.ShowFailure(3, TaskFailure::DISK_FULL);
            const int x = 30 + (i % 2) * (CDlgProgress::WIDTH + 16);
            const int y = top + 28 + (i / 2) * (CDlgProgress::HEIGHT + 20);
            auto& view = page.Keep(std::make_unique<WindowSnapshot>(dialog, CDlgProgress::WIDTH, CDlgProgress::HEIGHT));
            view.SetGeometry(GTRect::FromSize(x, y, CDlgProgress::WIDTH, CDlgProgress::HEIGHT));
            view.SetWidgetEnabled(false);
            page.Add(view);
            page.Text(x, y + CDlgProgress::HEIGHT + 2, CDlgProgress::WIDTH, 18, captions[i], TEXT, 12);
        }
    }

private:
    CDlgProgress m_progress[3];
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeProgressPanel() { return std::make_unique<ProgressPanel>(); }

}  // namespace gallery
