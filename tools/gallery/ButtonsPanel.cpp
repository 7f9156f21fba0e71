// The gallery's button tables: every button picture of the skin in its four states.

#include <algorithm>

#include "gt/GTButton.h"
#include "gt/GTComboBoxEx.h"
#include "gt/GTEvent.h"
#include "gt/GTMessages.h"
#include "gt/GTSkinNames.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// The four columns of a button table, left to right, in the same order as the StateHeader
// captions.
enum class Look { Normal, Hot, Pushed, Disabled };

// Puts a button into one state. Normal leaves it as it was made. Pushed is reached by sending a
// Space key-down and no key-up.
void Apply(GTButton& button, Look look) {
    switch (look) {
        case Look::Normal: break;
        case Look::Hot: button.SetHot(true); break;
        case Look::Pushed: button.OnKeyDown(GTEvent::Key(GTEvent::KeyDown, GT_VK_SPACE, 1, 0, 0)); break;
        case Look::Disabled: button.SetEnabled(false); break;
    }
}

class ButtonsPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        page.Panel(16, 84, 660, 478);
        page.Title(30, 90, "按钮 GTButton");
        // Column pitch: the columns start at x 190, 308, 426 and 544.
        const int cell = 118;
        StateHeader(page, 114, cell);
        // Each ButtonRow call returns the top of the next row.
        int y = 140;
        y = ButtonRow(page, y, cell, "窗口按钮",
                      { skin::LOGIN_ICON_BTNMIN, skin::LOGIN_ICON_BTNMAX, skin::LOGIN_ICON_BTNRESTORE,
                        skin::LOGIN_ICON_BTNCLOSE });
        y = ButtonRow(page, y, cell, "新闻", { skin::BNFRAME_BTN_NEWS });
        y = ButtonRow(page, y, cell, "论坛", { skin::BNFRAME_BTN_FORUM });
        y = ButtonRow(page, y, cell, "客服", { skin::BNFRAME_BTN_CUSTOMS });
        y = ButtonRow(page, y, cell, "刷新 · 截图", { skin::TOOLBAR_BTNREFRESH, skin::TOOLBAR_BTNCAPTURE });
        y = ButtonRow(page, y, cell, "充值", { skin::TOOLBAR_BTNCHARGE });
        y = ButtonRow(page, y, cell, "工具栏论坛", { skin::TOOLBAR_BTNFORUM });
        y = ButtonRow(page, y, cell, "工具栏客服", { skin::TOOLBAR_BTNCUSTOM });
        y = ButtonRow(page, y, cell, "确定", { skin::TIPS_BTN_OK });
        y = ButtonRow(page, y, cell, "取消", { skin::TIPS_BTN_CANCEL });
        ButtonRow(page, y, cell, "提示层关闭", { skin::KX_SHADOW_BTNCLOSE });

        page.Panel(16, 570, 1228, 160);
        page.Title(30, 576, "宽按钮与下拉按钮 GTButton · GTComboBoxEx");
        // A wider pitch for the wide buttons: the columns start at 190, 446, 702 and 958.
        const int wide = 256;
        StateHeader(page, 598, wide);
        y = 622;
        y = ButtonRow(page, y, wide, "清除缓存", { skin::TOOLBAR_BTNCLEARCACHE });
        y = ButtonRow(page, y, wide, "截图另存", { skin::TOOLBAR_BTNCAPTUREIMG });
        // A caption makes ButtonRow build GTComboBoxEx controls that show that text.
        ButtonRow(page, y, wide, "账号（下拉）", { skin::NAME_BTNNAME }, "玩家一号");
    }

private:
    // One row of a button table: the skin names drawn side by side in each of the four states,
    // centred on the row.
    static int ButtonRow(GalleryPage& page, int y, int cell, const std::string& label,
                         const std::vector<std::string>& names, const std::string& caption = {}) {
        // Starts at 24 so a row is never shorter than its label. It then grows to the tallest
        // button made.
        int rowHeight = 24;
        std::vector<GTButton*> made;
        const Look looks[] = { Look::Normal, Look::Hot, Look::Pushed, Look::Disabled };
        for (int column = 0; column < 4; ++column) {
            int x = 190 + column * cell;
            for (const std::string& name : names) {
                GTButton& b =
                    caption.empty() ? page.Still<GTButton>(x, y, name) : page.Still<GTComboBoxEx>(x, y, name, caption);
                if (!caption.empty()) b.SetFont(FACE);
                Apply(b, looks[column]);
                // When a row has several skin names, they sit left to right in each column with a
                // 4 px gap. x starts again at each column's origin.
                x += b.Width() + 4;
                rowHeight = std::max(rowHeight, b.Height());
                made.push_back(&b);
            }
        }
        // A second pass centres each button in the finished row. For example, a button 20 high in
        // a row 30 high moves down 5.
        for (GTButton* b : made) {
            const GTRect& g = b->Geometry();
            b->SetGeometry(g.Offset(0, (rowHeight - g.Height()) / 2));
        }
        page.Text(36, y, 150, rowHeight, label, TEXT, 13);
        // The next row starts 8 px below this one.
        return y + rowHeight + 8;
    }

    // first defaults to 190, the same origin ButtonRow uses, so each caption sits over its column.
    // Each caption is 8 px narrower than the pitch.
    static void StateHeader(GalleryPage& page, int y, int cell, int first = 190) {
        const char* names[] = { "常态 normal", "悬停 hot", "按下 pushed", "禁用 disable" };
        for (int i = 0; i < 4; ++i) page.Text(first + i * cell, y, cell - 8, 20, names[i], HOT_TEXT, 12);
    }
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeButtonsPanel() { return std::make_unique<ButtonsPanel>(); }

}  // namespace gallery
