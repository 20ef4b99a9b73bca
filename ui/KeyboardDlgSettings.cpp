// The main window's settings page actions: restoring defaults, the full reset, the language and the
// updates the settings page offers.
#include "ui/KeyboardDlg.h"
#include "ui/UiParts.h"

#include "ui/pages/KeyboardPage.h"
#include "ui/pages/SettingsPage.h"

#include "platform/Settings.h"
#include "platform/TextIds.h"

using namespace TavikUI;

// Does nothing until a controller is attached; each confirmation that is answered with
// MESSAGE_BOX_SECOND ends the action with nothing changed.
void KeyboardDlg::OnSettingsClick(unsigned id) {
    if (!m_controller) return;
    switch (id) {
    case ID_AUTOSTART:
        m_settings->ApplyAutoStartChoice();
        return;
    case ID_RESTORE_DEFAULTS:
        if (AskMessageBox(TXT_RESTORE_DEFAULTS_TITLE, TXT_RESTORE_DEFAULTS_CONFIRM, MessageBoxStyle::YesNo) ==
            MESSAGE_BOX_SECOND)
            return;
        // The outcome is shown first, then software playback is armed and the key page redrawn
        // from the restored profile.
        ShowOutcome(m_controller->Profiles().RestoreDefaults());
        m_controller->ArmSoftwarePlayback();
        if (m_keys) m_keys->ShowProfileKeys();
        return;
    case ID_FULL_RESET: {
        if (AskMessageBox(TXT_FACTORY_RESET_TITLE, TXT_FACTORY_RESET_CONFIRM,
                          MessageBoxStyle::YesNoDefaultNo) == MESSAGE_BOX_SECOND)
            return;
        // A full reset keeps language 1033 and turns any other language into 2052; it is applied
        // before the reset, so the outcome message below already uses the new texts.
        const int lcid = GetCurrentLanguage() == 1033 ? 1033 : 2052;
        OnLanguageChosen(lcid);
        m_settings->ClearAutoStart();
        ShowOutcome(m_controller->FullReset());
        if (m_keys) m_keys->Show();
        RefreshCloseTooltip();
        return;
    }
    case ID_PROGRAM_UPDATE:
        // Only a yes downloads anything.
        if (m_settings->ProgramUpdateShown() && AskMessageBox(TXT_PROGRAM_UPDATE, TXT_UPDATE_OFFER_PROGRAM,
                                                              MessageBoxStyle::YesNo) == MESSAGE_BOX_SECOND)
            return;
        // The flag tells the controller whether an update was offered; with none shown, no
        // question is asked first.
        ShowOutcome(m_controller->RequestProgramUpdate(m_settings->ProgramUpdateShown()));
        return;
    case ID_FIRMWARE_UPDATE:
        // The question's text depends on whether a firmware update is marked as available.
        if (AskMessageBox(TXT_FIRMWARE_UPDATE,
                          KeyboardController::FirmwareUpdateQuestion(m_settings->FirmwareUpdateShown()),
                          MessageBoxStyle::YesNo) == MESSAGE_BOX_SECOND)
            return;
        m_controller->RequestFirmwareUpdate();
        return;
    case ID_LANGUAGE:
        // A zero answer means no language was chosen, and it is ignored.
        if (int lcid = m_settings->ChosenLanguage()) OnLanguageChosen(lcid);
        return;
    default:
        return;
    }
}

// The stored setting's result is ignored; ApplyTexts runs last so every text is redrawn in the new
// language.
void KeyboardDlg::OnLanguageChosen(int lcid) {
    SetCurrentLanguage(lcid);
    (void)WriteLanguageSetting(lcid);
    ApplyTexts();
}

// A report for one target keeps the other's current mark: a firmware report while the program
// button is marked gives SetUpdateAvailable(true, true). Only a program report stores its version,
// which AskMessageBox puts in place of %s.
void KeyboardDlg::OnUpdateAvailable(UpdateTarget target, const std::string& version) {
    if (!m_settings) return;
    const bool program = target == UpdateTarget::Software || m_settings->ProgramUpdateShown();
    const bool firmware = target == UpdateTarget::Firmware || m_settings->FirmwareUpdateShown();
    if (target == UpdateTarget::Software) m_programVersion = version;
    m_settings->SetUpdateAvailable(program, firmware);
}

// The bar is 400 wide and 50 high, centred, 70 above the bottom: a 1280×720 client gives (440,
// 600, 840, 650).
void KeyboardDlg::ShowDownloadProgress(UpdateTarget target, int percent) {
    const int text = target == UpdateTarget::Software ? TXT_DOWNLOADING_PROGRAM : TXT_DOWNLOADING_FIRMWARE;
    const CRect client = GetClientRect();
    const CRect box(client.Width() / 2 - 200, client.Height() - 120, client.Width() / 2 + 200,
                    client.Height() - 70);
    SetProgress(percent, Text(text), box);
}

void KeyboardDlg::OnUpdateFinished(UpdateOutcome outcome) {
    // A transfer that stopped short leaves its bar: let it fade like a finished one.
    if (m_pm.GetOverlayAlpha() > 0) SetProgress(100, L"", m_pm.GetOverlayRect());
    // Outcomes not listed return without a message.
    int text = 0;
    switch (outcome) {
    case UpdateOutcome::InstallerStarted:
        m_host.Quit(0); // the installer replaces this program
        return;
    case UpdateOutcome::DownloadFailed:
        text = TXT_UPDATE_DOWNLOAD_FAILED;
        break;
    case UpdateOutcome::UnpackFailed:
        text = TXT_UPDATE_ARCHIVE_REFUSED;
        break;
    case UpdateOutcome::NoInstaller:
        text = TXT_UPDATE_NO_INSTALLER;
        break;
    case UpdateOutcome::InstallerFailed:
        text = TXT_UPDATE_INSTALLER_FAILED;
        break;
    case UpdateOutcome::NoVersion:
        text = TXT_UPDATE_NO_VERSION;
        break;
    default:
        return;
    }
    AskMessageBox(TXT_PROGRAM_UPDATE, text, MessageBoxStyle::Ok);
}

// Before the settings page exists, the marks are dropped.
void KeyboardDlg::SetUpdateAvailable(bool program, bool firmware) {
    if (m_settings) m_settings->SetUpdateAvailable(program, firmware);
}
