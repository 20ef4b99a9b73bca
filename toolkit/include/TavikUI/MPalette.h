// A palette of colour cells in rows: a press on a cell (or the arrow keys while focused) picks its colour
// and reports NOTIFY_COLOR with (0, COLORREF).
#pragma once

#include "TavikUI/MControlFont.h"

#include <vector>

namespace TavikUI {

class MPalette : public MControlFont {
public:
    MPalette(MObject* parent, unsigned id, CRect rect, int visible);

    // The cells (COLORREF), `columns` to a row; the selection goes.
    void SetColors(std::vector<uint32_t> colours, int columns);
    const std::vector<uint32_t>& GetColors() const { return m_colours; }
    int GetColumns() const { return m_columns; }
    // Selects the first cell of that colour (none when no cell has it); reports nothing.
    void SetColor(uint32_t colorref);
    // The picked colour; the selected cell's, else the last one set.
    uint32_t GetColor() const { return m_colour; }
    int GetCurSel() const { return m_selected; }
    int CellFromPoint(CPoint pt) const;
    CRect GetCellRect(int index) const;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;

    static constexpr int kGap = 3;

private:
    int Rows() const;
    void Pick(int index);

    std::vector<uint32_t> m_colours;
    int m_columns = 8;
    int m_selected = -1;
    int m_hover = -1;
    uint32_t m_colour = 0;
};

} // namespace TavikUI
