// The close-behaviour dialog: two choices and an apply button that stores the choice.
#include "ui/dialogs/CloseWindowTipDlg.h"
#include "ui/UiParts.h"
#include "ui/dialogs/DialogLook.h"

#include "platform/LanguageText.h"
#include "platform/Settings.h"
#include "platform/TextIds.h"

#include "TavikUI/CRadioButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Manager.h"

using namespace TavikUI;

// Maps the stored integer to a mode: 1 hides to the tray, 2 quits, and every other value, 0
// included, falls back to Ask.
ExitMode ReadExitMode() {
    const int mode = ReadSettingInt("exit_mode");
    return mode == 1 ? ExitMode::HideToTray : mode == 2 ? ExitMode::Quit : ExitMode::Ask;
}

int CloseWindowTipDlg::OnInitDialog() {
    MDialog::OnInitDialog();
    SetTopmost(true);
    // Only a stored Quit preselects the quit choice. Ask and HideToTray both preselect the tray
    // choice, so one of the two buttons is always checked when Apply reads them.
    const bool quits = ReadExitMode() == ExitMode::Quit;
    static_cast<CRadioButton*>(GetControl(quits ? ID_QUIT : ID_TO_TRAY))->SetCheck(1);
    return 1;
}

void CloseWindowTipDlg::InitUI(CRect c) {
    LoadBKImage(L"bk_prompt.png");
    SetBackMode(BackModeNineGrid, 30);
    const int w = c.Width(), h = c.Height();
    // The heading is the title line of the other dialogs (10 pixels lower and 2 points larger than a
    // heading of its own would be), so they read as one family.
    auto* heading = static_cast<MText*>(
        m_pm.AddControl(std::make_unique<MText>(this, ID_HEADING, dialog_look::TitleRect(w),
                                                Text(TXT_CLOSE_DIALOG_HEADING).c_str(), 1),
                        1));
    dialog_look::StyleTitle(*heading);
    // The second choice reads as the close button's tooltip does for it (text 172), not as the heading.
    const struct {
        unsigned id;
        int text;
        int top;
    } choices[] = {{ID_TO_TRAY, TXT_CLOSE_TO_TRAY, 60}, {ID_QUIT, TXT_CLOSE_QUITS, 95}};
    // Both choices join the group named exit_mode. Their rows start 35 pixels apart (tops 60 and
    // 95) and are each 30 high, so they never overlap.
    for (const auto& choice : choices) {
        auto* radio = static_cast<CRadioButton*>(m_pm.AddControl(
            std::make_unique<CRadioButton>(this, choice.id, CRect(30, choice.top, w - 5, choice.top + 30),
                                           Text(choice.text).c_str(), 1, 1),
            1));
        radio->SetImage(L"btn_radiobox.png", 8);
        radio->SetGroupName(L"exit_mode");
        radio->SetTabStop(1);
    }
    // Apply sits in the foot row with its right edge 20 pixels from the side. For a client 360 by
    // 200, ButtonRect(240, 200) gives the rectangle 240,150 to 340,180.
    auto* apply = static_cast<MButton*>(m_pm.AddControl(
        std::make_unique<MButton>(this, ID_APPLY,
                                  dialog_look::ButtonRect(w - 20 - dialog_look::kButtonWidth, h),
                                  Text(TXT_APPLY).c_str(), 1, 1),
        1));
    apply->SetImage(L"btn_apply.png", 4);
    apply->SetTabStop(1);
}

long CloseWindowTipDlg::OnMessage(unsigned id, unsigned code, unsigned, long) {
    // Only clicks are handled. A click on a radio button returns 1 without storing anything, so
    // the choice is written only when Apply is pressed.
    if (code != NOTIFY_CLICK) return 0;
    if (id == ID_APPLY) {
        // Only the tray button is read: unchecked means "2" (Quit). This dialog never writes Ask
        // (0) back.
        const bool toTray = static_cast<CRadioButton*>(GetControl(ID_TO_TRAY))->GetCheck() != 0;
        WriteSettingString("exit_mode", toTray ? "1" : "2");
        DoOK();
    }
    return 1;
}

long CloseWindowTipDlg::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Esc cancels without touching exit_mode. Every other message goes to MDialog unchanged.
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        DoCancel();
        return 1;
    }
    return MDialog::OnWindowMessage(msg, wparam, lparam);
}

void ShowCloseBehaviourDialog(WindowHandle owner) {
    CloseWindowTipDlg dialog;
    // The dialog lives on the stack for the whole modal loop. If creation fails, nothing is shown
    // and no setting changes.
    if (!dialog.Create(owner, CloseWindowTipDlg::kCaption, 0x96020000u, 0, CRect(0, 0, 360, 200))) return;
    dialog.CenterWindow(Manager::FindWnd(owner));
    dialog.ShowModal(SW_SHOW);
}
