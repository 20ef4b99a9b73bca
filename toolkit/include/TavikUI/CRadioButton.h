// Radio button: a check box that clicking only turns on, clearing the buttons of its group.
#pragma once

#include "TavikUI/CCheckButton.h"

#include <string>

namespace TavikUI {

class CRadioButton : public CCheckButton {
public:
    CRadioButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    const wchar_t* GetClassNameW() override { return L"RadioButton"; }
    int SetCheck(int check) override;
    void SetGroupName(const wchar_t* name) { m_group = name ? name : L""; }
    const std::wstring& GetGroupName() const { return m_group; }
    // Unchecks every other radio button of the same group among this button's siblings.
    void ResetGroupCheck();
    // Used by a checked sibling of the group.
    void ClearCheck();

protected:
    void Activate() override;

private:
    std::wstring m_group;
};

} // namespace TavikUI
