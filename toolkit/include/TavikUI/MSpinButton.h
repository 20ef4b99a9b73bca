// Up and down arrows that step a value within a range: the upper (or right) half steps up, the lower (or
// left) half down, repeating while held. Every change reports NOTIFY_SPIN; arrows, Page Up/Down, Home and End
// step it while focused, the wheel anywhere over it.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class MSpinButton : public MControlFont {
public:
    MSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // An empty or reversed range is refused (false); the value is clamped into the new range.
    bool SetRange(int min, int max);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    // Clamped; returns the value afterwards. Reports nothing.
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetStep(int step) { m_step = step > 0 ? step : 1; }
    int GetStep() const { return m_step; }
    // With wrap on, stepping past one end continues at the other.
    void SetWrap(int on) { m_wrap = on; }
    // Which half is hovered or pressed: 0 none, 1 up, 2 down; and whether it is pressed.
    int GetHotHalf() const { return m_hot; }
    bool IsPressed() const { return m_held; }
    // The up and down halves in window coordinates.
    CRect GetHalfRect(int half) const;

    static constexpr int kDelayTicks = 40;
    static constexpr int kRepeatTicks = 5;

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;
    void SetControlEnabled(int enabled) override;
    int OnControlTimer() override;

    // Steps by `steps` (negative: down) as the user would; reports NOTIFY_SPIN when the value moved.
    bool Step(int steps);

private:
    bool Horizontal() const { return m_rect.Width() > m_rect.Height(); }
    int HalfAt(CPoint pt) const;
    void SetHot(int half, bool held);
    void DrawHalf(cairo_t* cr, int half, CRect box);

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_step = 1;
    int m_wrap = 0;
    int m_hot = 0;
    bool m_held = false;
    bool m_inside = false;
    int m_ticks = 0;
    int m_repeats = 0;
};

} // namespace TavikUI
