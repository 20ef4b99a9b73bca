// Check box: eight pictures (normal, hover, pressed, disabled; then the same four checked) and a title.
#pragma once

#include "TavikUI/StateControl.h"

namespace TavikUI {

class CCheckButton : public StateControl {
public:
    CCheckButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // Sets the check flag (no change while disabled); returns the flag as it is afterwards.
    virtual int SetCheck(int check);
    int GetCheck() const { return m_check; }

    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    void SetControlEnabled(int enabled) override;
    int SetControlFocus(int focus) override;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    // What a completed click or a key press does to the flag.
    virtual void Activate() { m_check = m_check ? 0 : 1; }
    // Reports a toggle: NOTIFY_CLICK after a click, NOTIFY_CHECK with the flag after a key.
    virtual void NotifyToggle(bool by_key);
    // The state of the same kind (normal 0, hover 1, pressed 2, disabled 3) for the current flag.
    int Checked(int base) const { return base + (m_check ? 4 : 0); }

    int m_check = 0;
    bool m_pressed = false;
};

} // namespace TavikUI
