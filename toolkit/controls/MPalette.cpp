// Palettes: a grid of swatches; the selected one framed in the text colour, the hovered one in the accent.
#include "TavikUI/MPalette.h"

#include "TavikUI/ColorMath.h"
#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/StateControl.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers the name MPalette with the control factory, built through
// ControlFactory::ShapeD<MPalette>.
const ControlFactory::Registrar kRegistrar(L"MPalette", ControlFactory::ShapeD<MPalette>);

// Greys, then eight hues in four strengths.
std::vector<uint32_t> DefaultColours() {
    std::vector<uint32_t> colours;
    for (int i = 0; i < 8; ++i) {
        // Eight greys from 255 down to 0, with equal values in all three channels: i = 1 gives
        // 255*6/7 = 218.
        const uint32_t v = static_cast<uint32_t>(255 * (7 - i) / 7);
        colours.push_back(v | v << 8 | v << 16);
    }
    const double hues[] = {0, 30, 55, 120, 180, 210, 270, 315};
    const Hsv shades[] = {{0, 0.35, 1}, {0, 0.7, 1}, {0, 1, 1}, {0, 1, 0.6}};
    // For each of the four strengths, all eight hues, giving 32 colours and 40 in all.
    for (Hsv shade : shades)
        for (double h : hues) {
            shade.h = h;
            colours.push_back(ColorrefFromHsv(shade));
        }
    return colours;
}
} // namespace

MPalette::MPalette(MObject* parent, unsigned id, CRect rect, int visible)
    : MControlFont(parent, id, rect, L"", visible, 1, 1), m_colours(DefaultColours()) {
    m_tabStop = 1;
}

void MPalette::SetColors(std::vector<uint32_t> colours, int columns) {
    // Selection and hover are reset because the old indexes no longer name the same colours. At
    // least one column.
    m_colours = std::move(colours);
    m_columns = std::max(columns, 1);
    m_selected = m_hover = -1;
    UpdateControl(1, 0);
}

void MPalette::SetColor(uint32_t colorref) {
    // The top byte is dropped before matching. A colour not in the palette selects no swatch, but
    // m_colour still holds it. No notification is sent.
    colorref &= 0xFFFFFF;
    auto it = std::find(m_colours.begin(), m_colours.end(), colorref);
    const int index = it == m_colours.end() ? -1 : static_cast<int>(it - m_colours.begin());
    if (index == m_selected && colorref == m_colour) return;
    m_selected = index;
    m_colour = colorref;
    UpdateControl(1, 0);
}

int MPalette::Rows() const {
    // Rounds up: 40 colours in 8 columns make 5 rows, and 41 make 6.
    return (static_cast<int>(m_colours.size()) + m_columns - 1) / m_columns;
}

CRect MPalette::GetCellRect(int index) const {
    // Cells share the size equally; leftover pixels stay at the right and bottom. An empty palette
    // still counts as one row.
    const int rows = std::max(Rows(), 1);
    const int w = (m_rect.Width() - kGap * (m_columns - 1)) / m_columns;
    const int h = (m_rect.Height() - kGap * (rows - 1)) / rows;
    const int x = m_rect.left + (index % m_columns) * (w + kGap),
              y = m_rect.top + (index / m_columns) * (h + kGap);
    return CRect(x, y, x + w, y + h);
}

int MPalette::CellFromPoint(CPoint pt) const {
    for (int i = 0; i < static_cast<int>(m_colours.size()); ++i)
        if (GetCellRect(i).PtInRect(pt)) return i;
    return -1;
}

// NOTIFY_COLOR is sent even when the same swatch is picked again, with the colour in lparam.
void MPalette::Pick(int index) {
    if (index < 0 || index >= static_cast<int>(m_colours.size())) return;
    const bool changed = index != m_selected;
    m_selected = index;
    m_colour = m_colours[index];
    if (changed) UpdateControl(1, 0);
    SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(m_colour));
}

void MPalette::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int, int) {
        for (int i = 0; i < static_cast<int>(m_colours.size()); ++i) {
            CRect cell = GetCellRect(i);
            cell.OffsetRect(-m_rect.left, -m_rect.top);
            const uint32_t ring = i == m_selected ? theme::kText
                                  : i == m_hover  ? theme::kAccentHot
                                                  : theme::kBorder;
            MRender::DrawRoundRectange(c, cell.left, cell.top, cell.Width(), cell.Height(), 3, ring);
            // The selected swatch's fill sits 2 px in so its ring shows thicker. Disabled fills
            // are drawn at alpha 96.
            const int inset = i == m_selected ? 2 : 1;
            MRender::DrawRoundRectange(c, cell.left + inset, cell.top + inset, cell.Width() - 2 * inset,
                                       cell.Height() - 2 * inset, 2,
                                       MRender::ARGBFromCOLORREF(m_colours[i], m_enabled ? 255 : 96));
        }
    });
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

int MPalette::OnControlMouseMove(unsigned, CPoint pt) {
    // A disabled palette clears its hover.
    const int hover = m_enabled ? CellFromPoint(pt) : -1;
    if (hover == m_hover) return 0;
    m_hover = hover;
    UpdateControl(1, 0);
    return 1;
}

int MPalette::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int index = CellFromPoint(pt);
    if (index < 0) return 0;
    Pick(index);
    return 1;
}

int MPalette::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    const int count = static_cast<int>(m_colours.size());
    if (!m_enabled || !m_focused || modifiers != 0 || count == 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    // Moves follow the linear index, so Right at the end of a row goes to the next row's first
    // cell, and moves off the grid are ignored. From no selection, any arrow goes to swatch 0, and
    // Space or Return pick swatch 0.
    int index = std::max(m_selected, 0);
    switch (key) {
    case VK_LEFT:
        --index;
        break;
    case VK_RIGHT:
        ++index;
        break;
    case VK_UP:
        index -= m_columns;
        break;
    case VK_DOWN:
        index += m_columns;
        break;
    case VK_SPACE:
    case VK_RETURN:
        break;
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
    if (m_selected < 0 && key != VK_SPACE && key != VK_RETURN) index = 0;
    if (index >= 0 && index < count) Pick(index);
    return 1;
}

int MPalette::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Repainted only when focus really changed, for the focus ring.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
