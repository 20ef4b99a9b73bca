// The colour wheel: a skin picture with a small ring for the picked point; picking reports the colour.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class CirclePalette : public MControlFont {
public:
    CirclePalette(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // COLORREF (0x00BBGGRR) of the last picked point, or of the last colour shown by SetSelectColor.
    uint32_t GetSelectColor() const { return m_colour; }
    // Shows `colour` (COLORREF): the ring moves to where the wheel has that hue and saturation (the centre
    // for a grey). No notification: the colour came from elsewhere.
    void SetSelectColor(uint32_t colour);
    // Where the wheel shows `colour`, in window coordinates: the point a pick of it would be made at.
    CPoint PointOf(uint32_t colour) const;
    // The ring's rect in window coordinates.
    CRect GetThumbRect() const { return m_thumb; }
    int GetState() const { return m_state; }
    static constexpr int kPickRadius = 65;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void SetControlRect(CRect rect) override;

private:
    void MoveThumbPos(CPoint pt);
    void PlaceRing(CPoint pt) { m_thumb = CRect(pt.x - 5, pt.y - 5, pt.x + 5, pt.y + 5); }
    uint32_t ColourAt(CPoint pt) const;

    int m_state = 0; // 0 normal, 1 ring hovered, 2 dragging
    CRect m_thumb;
    CPoint m_last;
    uint32_t m_colour = 255;
};

} // namespace TavikUI
