// Push button: four pictures (normal, hover, pressed, disabled), each a nine-grid of the skin with the title.
#pragma once

#include "TavikUI/OwnedImage.h"
#include "TavikUI/StateControl.h"

namespace TavikUI {

class MButton : public StateControl {
public:
    MButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    enum { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };

    // Loads an icon strip from the skin folder (owned); 1 on success.
    int SetIconImage(const wchar_t* name, int count);
    void SetFrameSize(int corner);
    // Where the title goes; empty means the whole control.
    void SetTextRect(CRect rect);

    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    void SetControlEnabled(int enabled) override;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    // A press from the keyboard: the same notifications as a click.
    virtual void KeyboardPress();

    int m_corner = 10;
    OwnedImage m_icon;
    CRect m_textRect;
    bool m_pressed = false;
    bool m_handCursor = true; // the skin buttons of the indicators keep the arrow
};

} // namespace TavikUI
