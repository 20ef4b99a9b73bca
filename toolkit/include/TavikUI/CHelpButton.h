// A small round "?" button whose title is its help text: hovering shows it as the tip, a click (or Space and
// Enter while focused) shows it at once, and the button reports its press and click like any button.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

class CHelpButton : public MButton {
public:
    CHelpButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    void SetControlTitle(const wchar_t* title) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    void KeyboardPress() override;

private:
    void ShowTip();
};

} // namespace TavikUI
