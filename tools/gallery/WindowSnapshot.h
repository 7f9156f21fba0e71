#pragma once

#include "gt/GTWidget.h"
#include "platform/LayeredPixels.h"

class GTWindow;

// A window built without a desktop window, shown as a picture inside the gallery: its whole tree
// painted at its own size, with a layered window's colour key and alpha applied as the screen
// would show them, scaled into the widget. Optionally over a stand-in web page (what the hint
// overlay lies on) and cut to a rounded shape (the confirmation's region).
class WindowSnapshot : public GTWidget {
public:
    WindowSnapshot(GTWindow& window, int width, int height) : m_window(window), m_width(width), m_height(height) {}

    void SetLayered(const platform::LayeredAttributes& attributes) {
        m_layered = true;
        m_attributes = attributes;
    }
    void SetOverPage(bool overPage) { m_overPage = overPage; }
    void SetCornerEllipse(int ellipse) { m_cornerEllipse = ellipse; }

    // Overridden from GTWidget:
    void PaintSelf(GTPainter& painter) override;

private:
    GTWindow& m_window;
    int m_width;
    int m_height;
    bool m_layered { false };
    platform::LayeredAttributes m_attributes;
    bool m_overPage { false };
    int m_cornerEllipse { 0 };
};
