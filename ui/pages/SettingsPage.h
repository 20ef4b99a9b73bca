// The settings page: language, start at login, the two resets and the two update buttons.
#pragma once

#include "TavikUI/Geometry.h"

namespace TavikUI {
class CCheckButton;
class CRadioButton;
class MButton;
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
    // The language (2052 or 1033) a language choice stands for; 0 when `id` is no language choice.
    int LanguageOf(unsigned id) const;
    // Writes or removes the autostart entry after the check box changed.
    void ApplyAutoStartChoice();
    // Unchecks the autostart box and removes the entry (full reset).
    void ClearAutoStart();
    void SetUpdateAvailable(bool program, bool firmware);
    bool ProgramUpdateShown() const;
    bool FirmwareUpdateShown() const;

    // The two language choices, until the combo box lands.
    enum : unsigned { ID_CHINESE = 1246, ID_ENGLISH = 1247, ID_AUTOSTART_FAILED = 1248 };

private:
    void SelectLanguage(int lcid);

    TavikUI::MPanel& m_page;
    TavikUI::MText* m_label = nullptr;
    TavikUI::CRadioButton* m_chinese = nullptr;
    TavikUI::CRadioButton* m_english = nullptr;
    TavikUI::CCheckButton* m_autostart = nullptr;
    TavikUI::MButton* m_restore = nullptr;
    TavikUI::MButton* m_reset = nullptr;
    TavikUI::UpgradeButton* m_program = nullptr;
    TavikUI::UpgradeButton* m_firmware = nullptr;
};
