// A button that is only its skin: frame i at its own size per state, an optional centred icon, no title.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

// Where the balloon of a hovered image button points from: none, the right edge, the left edge.
enum AIRBLADDER_MODE { AIRBLADDER_NONE = 0, AIRBLADDER_RIGHT = 1, AIRBLADDER_LEFT = 2 };

class CImageButton : public MButton {
public:
    CImageButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    void SetAlrBladderMode(AIRBLADDER_MODE mode) { m_balloon = mode; }
    AIRBLADDER_MODE GetAlrBladderMode() const { return m_balloon; }

    int OnControlMouseMove(unsigned flags, CPoint pt) override;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;

private:
    AIRBLADDER_MODE m_balloon = AIRBLADDER_NONE;
    bool m_balloonShown = false;
};

} // namespace TavikUI
