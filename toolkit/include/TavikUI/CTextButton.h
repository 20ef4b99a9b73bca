// A button that is only its title, like a link: the text colour follows the state, underlined while hovered.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

class CTextButton : public MButton {
public:
    CTextButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // The title's colours in the hover and pressed states (ARGB); normal is the text colour.
    void SetStateColors(uint32_t hover, uint32_t pressed);

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;

private:
    uint32_t m_hoverColour;
    uint32_t m_pressedColour;
};

} // namespace TavikUI
