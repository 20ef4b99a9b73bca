// A colour selector: a palette of ready colours, the continuous field with its hue bar, the chosen colour's
// swatch and its "#RRGGBB" field. A pick in any part moves the others and reports NOTIFY_COLOR with
// (0, COLORREF).
#pragma once

#include "TavikUI/CompositeControl.h"

namespace TavikUI {

class CColorPalette;
class MEditEx;
class MPalette;

class CColorSelect : public CompositeControl {
public:
    CColorSelect(MObject* parent, unsigned id, CRect rect, int visible);

    // Shows the colour in every part (reports nothing).
    void SetColor(uint32_t colorref);
    uint32_t GetColor() const { return m_colour; }
    MPalette* GetPalette() const { return m_palette; }
    CColorPalette* GetField() const { return m_field; }
    MEditEx* GetHexEdit() const { return m_hex; }
    CRect GetSwatchRect() const;

    static constexpr int kPaletteHeight = 86;
    static constexpr int kBottomHeight = 28;
    enum : unsigned { kPalettePart = 3, kFieldPart = 4, kHexPart = 5 };

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

protected:
    void Layout(CRect rect) override;
    void OnPartMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;

private:
    // Takes the colour from part `from` and shows it in the others; reports it when it changed.
    void Picked(uint32_t colorref, unsigned from);

    MPalette* m_palette = nullptr;
    CColorPalette* m_field = nullptr;
    MEditEx* m_hex = nullptr;
    uint32_t m_colour = 0x0000FF;
};

} // namespace TavikUI
