// A colour swatch button; the checked one of its group shows its pressed picture.
#pragma once

#include "TavikUI/StateControl.h"

#include <string>

namespace TavikUI {

class CColorButton : public StateControl {
public:
    CColorButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    const wchar_t* GetClassNameW() override { return L"ColorButton"; }
    // COLORREF (0x00BBGGRR).
    void SetColor(uint32_t colorref);
    uint32_t GetColor() const { return m_color; }
    int SetCheck(int check);
    int GetCheck() const { return m_check; }
    void SetGroupName(const wchar_t* name) { m_group = name ? name : L""; }
    const std::wstring& GetGroupName() const { return m_group; }
    void SetVisibleBorder(int on);
    // Unchecks the other visible, enabled colour buttons of the group among this button's siblings.
    void ResetGroupCheck();

    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    void SetControlEnabled(int enabled) override;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    int ShownPicture() const override { return m_check && m_state != 3 ? 2 : m_state; }

private:
    void Check();

    uint32_t m_color = 0xFFFFFF;
    int m_check = 0;
    int m_border = 0;
    bool m_pressed = false;
    std::wstring m_group;
};

} // namespace TavikUI
