// Colour combo boxes: the rows' values are the colours, the swatch is the combo box's own row colour.
#include "TavikUI/CColorCombo.h"

#include "TavikUI/MRender.h"

namespace TavikUI {

// Fills a combo box with seven basic colours in COLORREF byte order (red in the low byte, so Red
// is 0x0000FF). Each row stores the colour's low 24 bits as its item data and the ARGB form as its
// row colour. SetColor selects a row by that data and returns false when no row has it. GetColor
// returns white when nothing is selected.
CColorCombo::CColorCombo(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MComboBox(parent, id, rect, visible, enabled) {
    const struct {
        const wchar_t* name;
        uint32_t colour;
    } basics[] = {{L"White", 0xFFFFFF},  {L"Red", 0x0000FF},  {L"Green", 0x00FF00},  {L"Blue", 0xFF0000},
                  {L"Yellow", 0x00FFFF}, {L"Cyan", 0xFFFF00}, {L"Magenta", 0xFF00FF}};
    for (const auto& b : basics)
        AddColor(b.name, b.colour);
    SetCurSel(0);
}

int CColorCombo::AddColor(const wchar_t* name, uint32_t colorref) {
    // Dropping the top byte keeps the stored data comparable with the masked lookup in SetColor.
    colorref &= 0xFFFFFF;
    return AddItem(name, static_cast<long>(colorref), L"", MRender::ARGBFromCOLORREF(colorref));
}

bool CColorCombo::SetColor(uint32_t colorref) {
    const int index = FindData(static_cast<long>(colorref & 0xFFFFFF));
    if (index < 0) return false;
    SetCurSel(index);
    return true;
}

uint32_t CColorCombo::GetColor() const {
    return GetCurSel() < 0 ? 0xFFFFFF : static_cast<uint32_t>(GetCurData());
}

} // namespace TavikUI
