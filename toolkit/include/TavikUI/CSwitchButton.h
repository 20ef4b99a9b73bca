// An on/off switch: a track with a knob at the left (off) or right (on). A click or Space/Enter while it has
// the focus flips it and reports NOTIFY_CLICK with (0, new state).
#pragma once

#include "TavikUI/CCheckButton.h"

namespace TavikUI {

class CSwitchButton : public CCheckButton {
public:
    CSwitchButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    int SetSwitch(int on) { return SetCheck(on); }
    int GetSwitch() const { return m_check; }

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
    void NotifyToggle(bool by_key) override;
};

} // namespace TavikUI
