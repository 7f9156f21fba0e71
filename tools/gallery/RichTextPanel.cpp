// The gallery's rich text: bold, colours, line breaks, wrapping and links, the second link shown
// hovered.

#include "gt/GTEvent.h"
#include "gt/GTFontPool.h"
#include "gt/GTRichText.h"
#include "tools/gallery/GalleryPanel.h"

namespace gallery {

namespace {

// Shows marked-up text and reports each clicked link's text and target in a status label.
// ShowHover sends a mouse move so that the second link appears hovered without a real pointer.
class RichTextPanel : public GalleryPanel {
public:
    // Overridden from GalleryPanel:
    void Build(GalleryPage& page) override {
        page.Panel(16, 826, 1228, 104);
        page.Title(30, 832, "富文本 GTRichText（粗体、颜色、换行、自动折行、链接；第二个链接为悬停状态）");
        GTRichText::TextStyle style;
        style.lineHeight = 20;
        m_richText.SetTextStyle(style);
        m_richText.SetTextColor(TEXT);
        GTRichText::LinkStyle links;
        links.linkColor = GTRgb(0x5E, 0x99, 0xC6);
        links.hoverColor = HOT_TEXT;
        links.pressedColor = GTRgb(0xF0, 0xE6, 0xD2);
        // Hovered links switch to the pool's underline font.
        links.hoverFont = GTFontPool::Instance().Lookup(GTFontPool::UNDERLINE);
        m_richText.SetLinkStyle(links);
        // The markup uses <b>, <c color>, <br/> and <a href id>. The second <a> becomes
        // Links()[1], which ShowHover targets.
        m_richText.SetText(
            "<b>Talvane 微端</b> 版本 1.1.6.0<br/>游戏的<c color=\"F6C278\">资源文件</c>会在后台自动更新，"
            "遇到问题请访问+ <a href=\"http://www.example.invalid/\" id=\"1\">官方网站</a>+ 或+ "
            "<a href=\"http://bbs.example.invalid/\" id=\"2\">玩家论坛</a>。这一段文字较长，用来展示在控件右边缘"
            "自动折行的效果：折行只落在完整的字符之间，<c color=\"E07060\">多字节字符绝不会从中间截断</c>。");
        m_richText.SetGeometry(GTRect::FromSize(30, 858, 640, 64));
        page.Add(m_richText);
        m_status.SetGeometry(GTRect::FromSize(700, 856, 530, 24));
        m_status.SetFont(14, 400, FACE);
        m_status.SetTextColor(TEXT);
        m_status.SetText("点一点左边的链接");
        page.Add(m_status);
        m_richText.LinkClicked.connect([this](GTWidget*, const std::string& text, const std::string& target) {
            m_status.SetText("链接「" + text + "」→ " + target);
        });
    }

    // The second link starts out hovered, once its first paint placed it.
    void ShowHover() override {
        // Links only have places after the first paint. Until then there are fewer than two, so
        // the call returns and can be retried. m_hoverShown limits the move to one time.
        if (m_hoverShown || m_richText.Links().size() < 2) return;
        const GTRect& hit = m_richText.Links()[1].rect;
        // The move lands one pixel inside the link's top-left corner, so the hit test falls on
        // that link.
        m_richText.OnMouseMove(GTEvent::Mouse(GTEvent::MouseMove, hit.left + 1, hit.top + 1, 0));
        m_hoverShown = true;
    }

private:
    GTRichText m_richText;
    GTLabel m_status;
    bool m_hoverShown { false };
};

}  // namespace

std::unique_ptr<GalleryPanel> MakeRichTextPanel() { return std::make_unique<RichTextPanel>(); }

}  // namespace gallery
