// The settings page: language, start at login, the two resets and the two update buttons.
#pragma once

#include "TavikUI/Geometry.h"

namespace TavikUI {
class CCheckButton;
class MButton;
class MComboBox;
class MPanel;
class MText;
class UpgradeButton;
} // namespace TavikUI

class SettingsPage {
public:
    explicit SettingsPage(TavikUI::MPanel& page) : m_page(page) {}

    // Creates the page's controls inside the page panel.
    void Build();
    // Places the controls inside `area`, the page's rectangle in window pixels.
    void Layout(TavikUI::CRect area);
    void ApplyTexts();

    // True for the ids of this page's buttons (the click handlers live in the window).
    bool Owns(unsigned id) const;
    // The language (2052 or 1033) the user picked in the language box; 0 when none is selected.
    int ChosenLanguage() const;
    // Writes or removes the autostart entry after the check box changed.
    void ApplyAutoStartChoice();
    // Unchecks the autostart box and removes the entry (full reset).
    void ClearAutoStart();
    void SetUpdateAvailable(bool program, bool firmware);
    bool ProgramUpdateShown() const;
    bool FirmwareUpdateShown() const;

private:
    void SelectLanguage(int lcid);

    TavikUI::MPanel& m_page;
    TavikUI::MText* m_label = nullptr;
    TavikUI::MComboBox* m_language = nullptr;
    TavikUI::CCheckButton* m_autostart = nullptr;
    TavikUI::MButton* m_restore = nullptr;
    TavikUI::MButton* m_reset = nullptr;
    TavikUI::UpgradeButton* m_program = nullptr;
    TavikUI::UpgradeButton* m_firmware = nullptr;
};
