// The busy indicator shown over the main window while the worker writes to the keyboard.
#pragma once

#include "TavikUI/MDialog.h"

class WaitDlg final : public TavikUI::MDialog {
public:
    static constexpr const wchar_t* kCaption = L"WaitDlg";
    enum : unsigned { ID_ANIMATION = 30 };

    int OnInitDialog() override;
    void InitUI(TavikUI::CRect client) override;
    int OnDestroy() override { return 0; }

    // Creates the dialog centred over `owner`; false when no window could be made.
    bool CreateOver(TavikUI::MWindow& owner);
};
