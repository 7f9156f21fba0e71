/*
 * Draws a skin picture as a nine-grid over the widget. SetSkin looks up the picture and its
 * margins, PaintSelf draws them, and OnRefresh looks them up again when the skin is read anew.
 */
#include "gt/GTBorder.h"

#include "gt/GTPainter.h"
#include "gt/GTResourceManager.h"

void GTBorder::SetSkin(const std::string& skinName, const GTMargins& margins) {
    m_skinName = skinName;
    m_slice = GTResourceManager::Instance().FindSlice(skinName);
    m_margins = margins;
    m_skinInsets = false;
    Invalidate();
}

void GTBorder::SetSkin(const std::string& skinName) {
    SetSkin(skinName, GTResourceManager::Instance().GridInsets(skinName));
    // This is set after the call because the two-argument SetSkin clears it.
    m_skinInsets = true;
}

void GTBorder::PaintSelf(GTPainter& painter) {
    if (m_slice) {
        painter.DrawNineGrid(m_slice, GTRect::FromSize(0, 0, Width(), Height()), m_margins.left, m_margins.top,
                             m_margins.right, m_margins.bottom);
    }
    PaintDebugFrame(painter);
}

void GTBorder::OnRefresh() {
    if (m_skinName.empty()) return;
    m_slice = GTResourceManager::Instance().FindSlice(m_skinName);
    if (m_skinInsets) m_margins = GTResourceManager::Instance().GridInsets(m_skinName);
}
