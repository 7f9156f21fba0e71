// The gallery's texts: plain, hot and shadowed labels, and a link label at rest and hovered.

#include "gt/GTEvent.h"
#include "gt/GTLinkLabel.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// Lays out four static labels and two link labels. One link is later given a mouse-enter event so
// it paints in its hover colour.
class TextsPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        const int x0 = 692;
        page.Panel(684, 324, 560, 108);
        page.Title(x0 + 6, 330, "文字 GTLabel · GTLinkLabel");
        page.Text(x0 + 6, 354, 260, 24, "普通文字 #969696", TEXT, 16);
        page.Text(x0 + 276, 354, 260, 24, "高亮文字 #F6C278", HOT_TEXT, 16);
        page.Text(x0 + 6, 378, 260, 24, "带阴影的文字", GTRgb(0xF0, 0xE6, 0xD2), 18, 700, true);
        page.Text(x0 + 276, 378, 260, 24, "Hi,欢迎您回来！", GTRgb(0x5E, 0x99, 0xC6), 20, 700);

        auto& normalLink = page.Keep(std::make_unique<GTLinkLabel>());
        normalLink.SetFont(FACE);
        normalLink.SetLink("链接：官方网站", "http://example.invalid/news/index", TEXT);
        normalLink.SetLinkColors(TEXT, HOT_TEXT);
        normalLink.SetGeometry(GTRect::FromSize(x0 + 6, 402, 260, 24));
        // Both links are disabled so that pointer input cannot change their look; the hovered one
        // stays hovered once set.
        normalLink.SetWidgetEnabled(false);
        page.Add(normalLink);
        auto& hoveredLink = page.Keep(std::make_unique<GTLinkLabel>());
        hoveredLink.SetFont(FACE);
        hoveredLink.SetLink("链接悬停：官方论坛", "http://example.invalid/", TEXT);
        hoveredLink.SetLinkColors(TEXT, HOT_TEXT);
        hoveredLink.SetGeometry(GTRect::FromSize(x0 + 276, 402, 260, 24));
        hoveredLink.SetWidgetEnabled(false);
        page.Add(hoveredLink);
        // The page keeps the label; this pointer only lets ShowHover reach it later.
        m_hoveredLink = &hoveredLink;
    }

    // The still "hovered" link learns where its text lies from its first paint.
    void ShowHover() override {
        // Nothing happens before Build or once the label reports hover, so repeated calls are
        // harmless.
        if (!m_hoveredLink || m_hoveredLink->IsHover()) return;
        // The hit rectangle stays empty until a paint has placed the text. In that case the call
        // does nothing, and a later call can succeed.
        const GTRect& hit = m_hoveredLink->Links().front().hitRect;
        if (!hit.IsEmpty())
            m_hoveredLink->OnMouseEnter(GTEvent::Mouse(GTEvent::MouseEnter, hit.left + 1, hit.top + 1, 0));
    }

private:
    // Null until Build runs.
    GTLinkLabel* m_hoveredLink { nullptr };
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeTextsPanel() { return std::make_unique<TextsPanel>(); }

}  // namespace gallery
