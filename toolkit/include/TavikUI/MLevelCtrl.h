// A level meter of bars rising left to right: the lit bars show the level. A click, a drag, the wheel or
// the arrow keys pick a level (NOTIFY_CLICK with the level); a lower level falls bar by bar, so the meter
// ticks only while it falls.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class MLevelCtrl : public MControlFont {
public:
    MLevelCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // Bars (at least 1); the level is clamped to them.
    void SetBarCount(int count);
    int GetBarCount() const { return m_count; }
    // The level (0 .. bar count). A rise shows at once; a fall drops one bar every few ticks. Reports
    // nothing; returns the clamped level.
    int SetLevel(int level);
    int GetLevel() const { return m_level; }
    // The bars lit now (differs from the level only while falling).
    int GetShownLevel() const { return m_shown; }
    // Ticks per bar of a fall.
    static constexpr int kFallTicks = 4;
    // Lit colour of bar `index`: the accent, then the warning colour, the top fifth the danger colour.
    uint32_t BarColour(int index) const;
    // Bar `index` (from 0) in window coordinates.
    CRect GetBarRect(int index) const;

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;
    int OnControlTimer() override;

private:
    int LevelAt(CPoint pt) const;
    // A level the user picked: stored, shown, reported.
    void Pick(int level);

    int m_count = 10;
    int m_level = 0;
    int m_shown = 0;
    int m_fallTicks = 0;
    bool m_dragging = false;
};

} // namespace TavikUI
