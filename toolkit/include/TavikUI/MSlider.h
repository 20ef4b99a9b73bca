// A horizontal slider: a two-part track image, a thumb strip, an optional caption with the value.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class MSlider : public MControlFont {
public:
    MSlider(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // The application assigns these directly; the setters below only store them too.
    int m_minProgress = 0;
    int m_maxProgress = 10;

    // Moves the value (above the maximum: the maximum; negative or unchanged: ignored); returns the value.
    int SetProgress(int value);
    int GetProgress() const { return m_value; }
    void SetMaxProgress(int max) { m_maxProgress = max; }
    int GetMaxProgress() const { return m_maxProgress; }
    void SetMinProgress(int min) { m_minProgress = min; }
    int GetMinProgress() const { return m_minProgress; }
    void SetShowText(int on);
    void SetScale(int scale) { m_scale = scale; }
    // Takes the thumb strip (4 frames) from the window's cache; 0 when unattached or missing.
    int SetThumbImage(const wchar_t* name);
    // The thumb, relative to the control's top-left corner.
    CRect GetThumbRect() const { return m_thumb; }
    int GetState() const { return m_state; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;
    void SetControlRect(CRect rect) override;

private:
    void PlaceThumb();
    bool OnThumb(CPoint pt) const;
    void MoveThumbPos(CPoint pt);
    void SetState(int state);

    int m_value = 0;
    int m_state = 0;                         // 0 normal, 1 thumb hovered, 2 dragging
    cairo_surface_t* m_thumbImage = nullptr; // belongs to the window's image cache
    int m_thumbFrameWidth = 0;
    CSize m_thumbSize{36, 36};
    CRect m_thumb;
    int m_showText = 1;
    int m_scale = 1;
};

} // namespace TavikUI
