// A combo box of colours: each row a swatch and its name; picking one reports as MComboBox does
// (NOTIFY_CLICK with the row), and GetColor gives the picked COLORREF.
#pragma once

#include "TavikUI/MComboBox.h"

namespace TavikUI {

class CColorCombo : public MComboBox {
public:
    // Starts with the basic colours (white, red, green, blue, yellow, cyan, magenta), white picked.
    CColorCombo(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // Appends a colour row; returns its index.
    int AddColor(const wchar_t* name, uint32_t colorref);
    // Picks the row of that colour; false when no row has it.
    bool SetColor(uint32_t colorref);
    // The picked colour (white without a pick).
    uint32_t GetColor() const;
};

} // namespace TavikUI
