#pragma once

#include "gt/GTMenu.h"

class GTComboBoxEx;

// The menu a GTComboBoxEx button opens: the button hears when it opens and when it closes, by
// whatever way, so that it stays hot while its menu is open.
class GTPopMenu : public GTMenu {
public:
    explicit GTPopMenu(GTComboBoxEx* button = nullptr) : m_button(button) {}

    void SetButton(GTComboBoxEx* button) { m_button = button; }
    GTComboBoxEx* Button() const { return m_button; }

protected:
    // Overridden from GTMenu:
    void OnMenuShown() override;
    void OnMenuHidden() override;

private:
    GTComboBoxEx* m_button { nullptr };
};
