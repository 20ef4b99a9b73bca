// The settings page's controls, their texts and their layout.
#include "ui/pages/SettingsPage.h"
#include "ui/UiParts.h"

#include "ui/WindowIds.h"

#include "platform/AutoStart.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"

#include "TavikUI/CArea.h"
#include "TavikUI/CCheckButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/UpgradeButton.h"

using namespace TavikUI;

namespace {

constexpr int kRowHeight = 32;

} // namespace

void SettingsPage::Build() {
    auto* ground = static_cast<CArea*>(
        m_page.AddChild(std::make_unique<CArea>(&m_page, ID_SETTINGS_BACKGROUND, CRect(), 1, 1), 0));
    ground->SetTransparent(kFrameTransparency, kFrameTransparency, kFrameColour);
    m_label = Add<MText>(m_page, ID_LANGUAGE_LABEL, CRect(), L"", 1);
    m_label->SetTextColor(0xFFFFFFFF);
    m_label->SetFont(nullptr, 14, FontStyleBold);
    m_language = Add<MComboBox>(m_page, ID_LANGUAGE, CRect(), 1, 1);
    m_language->SetImage(L"img_combobox.png", 4);
    m_language->SetTextColor(0xFFFFFFFF);
    m_language->SetTabStop(1);
    // The list offers exactly these two languages, Chinese first; their names are not translated.
    m_language->AddItem(L"Chinese(\u7b80\u4f53\u4e2d\u6587)", 2052);
    m_language->AddItem(L"English", 1033);
    SelectLanguage(GetCurrentLanguage());
    m_autostart = Add<CCheckButton>(m_page, ID_AUTOSTART, CRect(), L"", 1, 1);
    m_autostart->SetImage(L"btn_checkbox.png", 8);
    m_autostart->SetTextColor(0xFFFFFFFF);
    m_autostart->SetTabStop(1);
    m_autostart->SetCheck(IsAutoStartEnabled() ? 1 : 0);
    m_restore = Add<MButton>(m_page, ID_RESTORE_DEFAULTS, CRect(), L"", 1, 1);
    m_reset = Add<MButton>(m_page, ID_FULL_RESET, CRect(), L"", 1, 1);
    m_program = Add<UpgradeButton>(m_page, ID_PROGRAM_UPDATE, CRect(), L"", 1, 1);
    m_firmware = Add<UpgradeButton>(m_page, ID_FIRMWARE_UPDATE, CRect(), L"", 1, 1);
    for (MButton* button :
         {m_restore, m_reset, static_cast<MButton*>(m_program), static_cast<MButton*>(m_firmware)}) {
        button->SetImage(L"btn_apply.png", 4);
        button->SetTextColor(0xFFFFFFFF);
        button->SetTabStop(1);
    }
}

void SettingsPage::Layout(CRect area) {
    // One column of rows inside a panel, the buttons in a row below. The panel stands where the macro
    // page's does, 10 pixels in from the page's side and 20 from its top, and fits its content with that
    // page's 20 pixels all round, so the heading and the left edge stay put when the user goes from one
    // page to the other (the label's line box starts 6 pixels above its text).
    const int pad = 20, left = area.left + 10 + pad, top = area.top + 20 + pad - 6;
    const int width = 200, gap = 16;
    if (MControl* ground = m_page.GetControl(ID_SETTINGS_BACKGROUND))
        ground->SetRect(
            CRect(left - pad, top + 6 - pad, left + 4 * width + 3 * gap + pad, top + 170 + 36 + pad));
    m_label->SetRect(CRect(left, top, left + 400, top + kRowHeight));
    m_language->SetRect(CRect(left, top + 40, left + 260, top + 40 + kRowHeight));
    m_autostart->SetRect(CRect(left, top + 100, left + 600, top + 100 + kRowHeight));
    const int buttonTop = top + 170;
    int x = left;
    for (MButton* button :
         {m_restore, m_reset, static_cast<MButton*>(m_program), static_cast<MButton*>(m_firmware)}) {
        button->SetRect(CRect(x, buttonTop, x + width, buttonTop + 36));
        x += width + gap;
    }
}

void SettingsPage::ApplyTexts() {
    m_label->SetTitle(Text(TXT_LANGUAGE).c_str());
    m_autostart->SetTitle(Text(TXT_AUTOSTART).c_str());
    m_restore->SetTitle(Text(TXT_RESTORE_PROFILE_DEFAULTS).c_str());
    m_reset->SetTitle(Text(TXT_FACTORY_RESET).c_str());
    m_program->SetTitle(Text(TXT_PROGRAM_UPDATE).c_str());
    m_firmware->SetTitle(Text(TXT_FIRMWARE_UPDATE).c_str());
    SelectLanguage(GetCurrentLanguage());
}

bool SettingsPage::Owns(unsigned id) const {
    return id >= ID_LANGUAGE && id <= ID_FIRMWARE_UPDATE;
}

int SettingsPage::ChosenLanguage() const {
    return static_cast<int>(m_language->GetCurData());
}

void SettingsPage::SelectLanguage(int lcid) {
    // A language that is neither (a first run) selects no item.
    if (!m_language->SelectData(lcid)) m_language->SetCurSel(-1);
}

void SettingsPage::ApplyAutoStartChoice() {
    if (!ApplyAutoStart(m_autostart->GetCheck() != 0)) m_autostart->SetCheck(IsAutoStartEnabled() ? 1 : 0);
}

void SettingsPage::ClearAutoStart() {
    m_autostart->SetCheck(0);
    (void)ApplyAutoStart(false);
}

void SettingsPage::SetUpdateAvailable(bool program, bool firmware) {
    m_program->SetUpgradeStatus(program ? 1 : 0);
    m_firmware->SetUpgradeStatus(firmware ? 1 : 0);
}

bool SettingsPage::ProgramUpdateShown() const {
    return m_program->GetUpgradeStatus() != 0;
}

bool SettingsPage::FirmwareUpdateShown() const {
    return m_firmware->GetUpgradeStatus() != 0;
}
