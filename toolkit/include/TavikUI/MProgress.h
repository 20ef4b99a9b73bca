// A progress bar: the filled share of a track, left to right, with an optional percentage in the middle.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class MProgress : public MControlFont {
public:
    MProgress(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // An empty or reversed range is refused (false); the position is clamped into the new range.
    bool SetRange(int min, int max);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    // Clamped into the range; returns the position as it is afterwards. Reports nothing.
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetShowText(int on);
    // Track and bar colours (ARGB) used when no skin strip is set.
    void SetBarColors(uint32_t track, uint32_t bar);
    // Width of the filled part for a track `width` pixels wide.
    int FilledWidth(int width) const;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

private:
    void Render(cairo_t* cr, int w, int h);

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_showText = 0;
    uint32_t m_track;
    uint32_t m_bar;
};

} // namespace TavikUI
