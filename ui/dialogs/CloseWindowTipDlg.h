// The close-behaviour dialog: hide to the tray or quit when the main window's close button is pressed.
#pragma once

#include "TavikUI/MDialog.h"

// Values of the stored `exit_mode`: 0 asks on every close, 1 hides to the tray, 2 quits.
enum class ExitMode : int { Ask = 0, HideToTray = 1, Quit = 2 };

ExitMode ReadExitMode();

class CloseWindowTipDlg final : public TavikUI::MDialog {
public:
    static constexpr const wchar_t* kCaption = L"CloseWindowTipDlg";
    enum : unsigned { ID_HEADING = 30, ID_TO_TRAY = 31, ID_QUIT = 32, ID_APPLY = 33 };

    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    // Ends the dialog without storing a choice.
    virtual void CloseDialog() { DestroyWindow(); }
};

// Runs the dialog modally over `owner`; the choice, if any, is stored as `exit_mode`.
void ShowCloseBehaviourDialog(TavikUI::WindowHandle owner);
