// A four-state skin button that shows a state of the program (an update waiting, a download's progress)
// rather than only taking clicks.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

class IndicatorButton : public MButton {
public:
    IndicatorButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
        : MButton(parent, id, rect, title, visible, enabled) {
        m_corner = 8;
        m_handCursor = false;
        // These indicators start enabled whatever the creator asked for.
        m_enabled = 1;
        m_state = StateNormal;
    }
};

} // namespace TavikUI
