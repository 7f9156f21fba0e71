/*
 * Each helper makes a widget, hands it to Keep so the page owns it, and adds it to the window's
 * tree with Add, so the order of calls sets the order the widgets paint in.
 */
#include "tools/gallery/GalleryPanel.h"

#include "gt/GTBorder.h"
#include "gt/GTSkinNames.h"

namespace gallery {

// The shadow colour is always set to black, but the shadow is drawn only when shadow is true.
GTLabel& GalleryPage::Text(int x, int y, int width, int height, const std::string& text, GTColor color, int size,
                           int weight, bool shadow) {
    auto& label = Keep(std::make_unique<GTLabel>());
    label.SetText(text);
    label.SetFont(size, weight, FACE);
    label.SetTextColor(color);
    label.SetShadowColor(GTRgb(0, 0, 0));
    label.SetShadow(shadow);
    label.SetGeometry(GTRect::FromSize(x, y, width, height));
    Add(label);
    return label;
}

// A section heading: a label 560 × 22 at size 15, weight 700, in the highlight colour.
void GalleryPage::Title(int x, int y, const std::string& text) { Text(x, y, 560, 22, text, HOT_TEXT, 15, 700); }

void GalleryPage::Panel(int x, int y, int width, int height) {
    auto& panel = Keep(std::make_unique<GTBorder>());
    panel.SetSkin(skin::CHATPANEL_CTRLFRAME);
    panel.SetGeometry(GTRect::FromSize(x, y, width, height));
    // Disabled so the frame takes no mouse input over the controls painted on top of it.
    panel.SetWidgetEnabled(false);
    Add(panel);
}

GTPicture& GalleryPage::Picture(int x, int y, const std::string& name) {
    auto& picture = Keep(std::make_unique<GTPicture>());
    picture.SetGeometry(GTRect::FromSize(x, y, 0, 0));
    Add(picture);
    picture.SetPicture(name);
    picture.SetWidgetEnabled(false);
    return picture;
}

}  // namespace gallery
