/*
 * Tells the menu's button, when one is set, that the menu opened or closed.
 */
#include "gt/GTPopMenu.h"

#include "gt/GTComboBoxEx.h"

void GTPopMenu::OnMenuShown() {
    if (m_button) m_button->OnMenuOpened();
}

void GTPopMenu::OnMenuHidden() {
    if (m_button) m_button->OnMenuClosed();
}
