// A continuous colour field: saturation left to right and value top to bottom for one hue, with a hue bar
// at the right. Pressing or dragging in either picks a colour and reports NOTIFY_COLOR with (0, COLORREF);
// while focused, the arrows move saturation and value, Page Up/Down the hue.
#pragma once

#include "TavikUI/ColorMath.h"
#include "TavikUI/MControlFont.h"

namespace TavikUI {

class CColorPalette : public MControlFont {
public:
    CColorPalette(MObject* parent, unsigned id, CRect rect, int visible);

    // Shows the colour (reports nothing).
    void SetColor(uint32_t colorref);
    uint32_t GetColor() const { return ColorrefFromHsv(m_hsv); }
    Hsv GetHsv() const { return m_hsv; }
    // The saturation-value field and the hue bar, in window coordinates.
    CRect GetFieldRect() const;
    CRect GetHueRect() const;

    static constexpr int kHueWidth = 14;
    static constexpr int kGap = 6;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return m_drag != Drag::None || PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;

private:
    enum class Drag { None, Field, Hue };
    void DragTo(CPoint pt);
    void Set(Hsv hsv, bool notify);
    void RenderField(cairo_t* cr, CRect field);

    Hsv m_hsv{0, 1, 1};
    Drag m_drag = Drag::None;
};

} // namespace TavikUI
