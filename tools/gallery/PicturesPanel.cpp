// The gallery's plain pictures: the confirmations' questions, the small icons and the update
// steps.

#include "gt/GTSkinNames.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

class PicturesPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        const int x0 = 692;
        page.Panel(684, 440, 560, 122);
        page.Title(x0 + 6, 446, "图片 GTPicture");
        page.Picture(x0 + 8, 470, skin::TIPS_MSG_EXIT);
        page.Picture(x0 + 208, 470, skin::TIPS_MSG_SWITCH);
        page.Picture(x0 + 410, 472, skin::PUSHMSG_ICON);
        page.Picture(x0 + 436, 472, skin::MENU_ICON);
        const char* steps[] = { skin::PROGRESS_STATUS_1, skin::PROGRESS_STATUS_1_2, skin::PROGRESS_STATUS_2,
                                skin::PROGRESS_STATUS_2_2, skin::PROGRESS_STATUS_3 };
        for (int i = 0; i < 5; ++i) page.Picture(x0 + 8 + i * 104, 524, steps[i]);
    }
};

}  // namespace

std::unique_ptr<GalleryPanel> MakePicturesPanel() { return std::make_unique<PicturesPanel>(); }

}  // namespace gallery
