// Base of the controls that pre-render one picture per state side by side and show the current one.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class StateControl : public MControlFont {
public:
    StateControl(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled,
                 int states);

    // The state number (which picture is shown).
    int GetState() const { return m_state; }
    int GetStateCount() const { return m_states; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int SetControlFocus(int focus) override;

    // The focus ring drawn over a focused control (also used by controls without a state strip).
    static void DrawFocusRing(cairo_t* cr, CRect rect);
    // Near white: it must show on the accent buttons, whose own border is teal.
    static constexpr uint32_t kFocusRingColour = 0xFFF2F7FA;

protected:
    // Draws picture `state` with its top-left corner at the origin of `box` (box is the control's size).
    virtual void DrawState(cairo_t* cr, int state, CRect box) = 0;
    // Which picture stands for the current state (a checked colour button always shows its pressed one).
    virtual int ShownPicture() const { return m_state; }
    // Stores the state; a change asks for a repaint that keeps the pictures. Returns 1 when it changed.
    int SetState(int state);

    int m_state = 0;
    int m_states;
};

} // namespace TavikUI
