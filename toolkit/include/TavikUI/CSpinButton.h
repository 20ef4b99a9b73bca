// A spin box: a digits-only edit (its buddy) beside up and down arrows. Typing a number, the arrows, the
// wheel, or Up/Down/Page Up/Page Down while typing change the value, reported as NOTIFY_SPIN (0, 0); a typed
// value outside the range is clamped when the edit closes.
#pragma once

#include "TavikUI/CompositeControl.h"

namespace TavikUI {

class MEdit;
class MSpinButton;

class CSpinButton : public CompositeControl {
public:
    CSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    bool SetRange(int min, int max);
    int SetPos(int pos);
    int GetPos() const;
    void SetStep(int step);
    MEdit* GetBuddy() const { return m_edit; }
    MSpinButton* GetSpin() const { return m_spin; }

    static constexpr int kArrowWidth = 20;
    enum : unsigned { kEditPart = 3, kSpinPart = 4 };

    int SetControlFocus(int focus) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;

protected:
    void Layout(CRect rect) override;
    void OnPartMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;

private:
    // The edit shows the value (without reporting a change).
    void ShowValue();

    MEdit* m_edit = nullptr;
    MSpinButton* m_spin = nullptr;
};

} // namespace TavikUI
