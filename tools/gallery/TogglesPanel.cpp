// The gallery's radio buttons and check boxes: unchecked, checked, hovered and disabled.

#include "gt/GTCheckBox.h"
#include "gt/GTRadioButton.h"
#include "gt/GTSkinNames.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// Shows a grid of toggles, three rows by five states, with each column under its heading.
class TogglesPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        const int x0 = 692;
        page.Panel(684, 84, 560, 232);
        page.Title(x0 + 6, 90, "单选按钮 GTRadioButton · 复选框 GTCheckBox");
        const char* heads[] = { "未选中", "未选中悬停", "选中", "选中悬停", "禁用" };
        for (int i = 0; i < 5; ++i) page.Text(x0 + 6 + i * 108, 112, 104, 20, heads[i], HOT_TEXT, 12);
        struct Row {
            const char* name;
            bool radio;
        };
        // The first two rows are radios. The third row reuses the second row's picture as a plain
        // check box.
        const Row rows[] = { { skin::BNFRAME_BTN_GAME, true },
                             { skin::BNFRAME_BTN_KX, true },
                             { skin::BNFRAME_BTN_KX, false } };
        int y = 134;
        for (const Row& row : rows) {
            for (int i = 0; i < 5; ++i) {
                // Columns sit 108 apart, like the headings. The widgets start 8 pixels left of the
                // heading text.
                int x = x0 - 2 + i * 108;
                GTCheckBox& c =
                    row.radio ? page.Still<GTRadioButton>(x, y, row.name) : page.Still<GTCheckBox>(x, y, row.name);
                // Column 0 is plain unchecked, 1 is unchecked and hot, 2 is checked, 3 is checked
                // and hot, and 4 is disabled and unchecked.
                c.SetChecked(i == 2 || i == 3);
                if (i == 1 || i == 3) c.SetHot(true);
                if (i == 4) c.SetEnabled(false);
            }
            // Rows sit 54 apart, at y 134, 188 and 242.
            y += 54;
        }
        page.Text(x0 + 6, 292, 540, 18, "上两行为单选（页面切换），下一行同一图片作复选框", TEXT, 12);
    }
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeTogglesPanel() { return std::make_unique<TogglesPanel>(); }

}  // namespace gallery
