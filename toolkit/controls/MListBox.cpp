// The list box: rows from the top index down, drawn through the cache; a thin bar shows where the view is.
#include "TavikUI/MListBox.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/StateControl.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers the name MListBox with the control factory, built through
// ControlFactory::ShapeD<MListBox>.
const ControlFactory::Registrar kRegistrar(L"MListBox", ControlFactory::ShapeD<MListBox>);
} // namespace

// The list is always created enabled.
MListBox::MListBox(MObject* parent, unsigned id, CRect rect, int visible)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_tabStop = 1;
    m_dblClk = 1;
    m_textColor = theme::kText;
}

int MListBox::VisibleRows() const {
    // Whole rows that fit, at least 1; a zero item height is guarded. A 100 px box with 22 px rows
    // gives 4.
    return std::max(1, m_rect.Height() / std::max(m_itemHeight, 1));
}

int MListBox::AddString(const wchar_t* text, long data) {
    return InsertString(-1, text, data);
}

int MListBox::InsertString(int index, const wchar_t* text, long data) {
    // Any out-of-range index appends. A selection at or after the insert point moves down one, so
    // the same item stays selected. The index actually used is returned.
    if (index < 0 || index > GetCount()) index = GetCount();
    m_items.insert(m_items.begin() + index, Item{text ? text : L"", data});
    if (m_selected >= index) ++m_selected;
    UpdateControl(1, 0);
    return index;
}

bool MListBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return false;
    m_items.erase(m_items.begin() + index);
    // Deleting the selected item clears the selection. Hover is dropped because rows shift, and
    // ScrollTo re-clamps the top for the shorter list.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    m_hover = -1;
    ScrollTo(m_top);
    UpdateControl(1, 0);
    return true;
}

void MListBox::ResetContent() {
    m_items.clear();
    m_selected = m_hover = -1;
    m_top = 0;
    UpdateControl(1, 0);
}

std::wstring MListBox::GetText(int index) const {
    // Out-of-range indexes give an empty string here and 0 from GetItemData.
    return index >= 0 && index < GetCount() ? m_items[index].text : std::wstring();
}

long MListBox::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index].data : 0;
}

bool MListBox::SetItemData(int index, long data) {
    if (index < 0 || index >= GetCount()) return false;
    m_items[index].data = data;
    return true;
}

bool MListBox::SetCurSel(int index) {
    // -1 clears the selection; no notification is sent.
    if (index < -1 || index >= GetCount()) return false;
    Select(index, false);
    return true;
}

// The new selection is scrolled into view. With notify set, NOTIFY_PRESS carries the index even
// when it was already selected, as when the selected row is clicked again.
void MListBox::Select(int index, bool notify) {
    if (index != m_selected) {
        m_selected = index;
        EnsureVisible(index);
        UpdateControl(1, 0);
    }
    if (notify && index >= 0) SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(index), 0);
}

void MListBox::SetItemHeight(int height) {
    // At least 8 px. The top is re-clamped because the number of visible rows changed.
    height = std::max(height, 8);
    if (height == m_itemHeight) return;
    m_itemHeight = height;
    ScrollTo(m_top);
    UpdateControl(1, 0);
}

void MListBox::SetControlRect(CRect rect) {
    MControlFont::SetControlRect(rect);
    ScrollTo(m_top);
}

void MListBox::ScrollTo(int top) {
    // With 10 items and 4 visible rows, the top stays within 0..6, so the last page is always full
    // when the list is long enough.
    top = std::clamp(top, 0, std::max(0, GetCount() - VisibleRows()));
    if (top == m_top) return;
    m_top = top;
    UpdateControl(1, 0);
}

// Scrolls as little as possible: an item above the view goes to the top row, an item below goes to
// the bottom row. With top 0, 4 rows and index 6, the top becomes 3.
void MListBox::EnsureVisible(int index) {
    if (index < 0) return;
    if (index < m_top) ScrollTo(index);
    if (index >= m_top + VisibleRows()) ScrollTo(index - VisibleRows() + 1);
}

// Rows outside the view get rects outside the control.
CRect MListBox::GetItemRect(int index) const {
    const int y = m_rect.top + (index - m_top) * m_itemHeight;
    return CRect(m_rect.left, y, m_rect.right, y + m_itemHeight);
}

int MListBox::ItemFromPoint(CPoint pt) const {
    if (!m_rect.PtInRect(pt)) return -1;
    // A point in the blank space below the last item gives -1.
    const int index = m_top + (pt.y - m_rect.top) / std::max(m_itemHeight, 1);
    return index < GetCount() ? index : -1;
}

void MListBox::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) {
        if (m_image && m_frameWidth > 0)
            MRender::DrawImageFrame(c, m_image, CRect(0, 0, w, h), 0, 0, m_frameWidth, m_frameHeight, 4);
        else
            MRender::DrawRoundRectange(c, 0.5, 0.5, w - 1, h - 1, 20, theme::kBorder, 1, true,
                                       theme::kSurfacePressed);
        // One row more than fits is drawn so a partial bottom row is filled, but never past the
        // last item.
        const int rows = std::min(VisibleRows() + 1, GetCount() - m_top);
        const TextFont font = GetGDIFont();
        for (int i = 0; i < rows; ++i) {
            const int index = m_top + i;
            CRect row(1, i * m_itemHeight, w - 1, (i + 1) * m_itemHeight);
            // Rows are clipped to inside the 1 px border.
            row = row.Intersect(CRect(1, 1, w - 1, h - 1));
            if (index == m_selected)
                MRender::DrawColor(c, row, m_enabled ? theme::kAccentPressed : theme::kSurfaceHot);
            else if (index == m_hover)
                MRender::DrawColor(c, row, theme::kSurfaceHot);
            CRect text = row;
            text.DeflateRect(10, 0);
            MRender::DrawString(c, m_items[index].text, text, font,
                                m_enabled ? m_textColor : theme::kTextDisabled, 0, 4, false);
        }
        if (GetCount() > VisibleRows()) {
            // Where the view stands in the whole list.
            const int track = h - 4, thumb = std::max(12, track * VisibleRows() / GetCount());
            const int y = 2 + (track - thumb) * m_top / std::max(1, GetCount() - VisibleRows());
            MRender::DrawRoundRectange(c, w - 6, y, 3, thumb, 1, theme::kBorderHot);
        }
    });
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

int MListBox::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    // While the left button is down, hover stays where it was.
    const int hover = flags & MK_LBUTTON ? m_hover : ItemFromPoint(pt);
    if (hover == m_hover) return 0;
    m_hover = hover;
    UpdateControl(1, 0);
    return 1;
}

int MListBox::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int index = ItemFromPoint(pt);
    // Presses on blank space are ignored.
    if (index < 0) return 0;
    Select(index, true);
    return 1;
}

int MListBox::OnControlLButtonDblClk(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int index = ItemFromPoint(pt);
    if (index < 0) return 0;
    // Selects without NOTIFY_PRESS, then reports the double click with the index.
    Select(index, false);
    SendMessageW(NOTIFY_DBLCLK, static_cast<unsigned>(index), 0);
    return 1;
}

// A right click reports the row under the pointer without selecting it.
int MListBox::OnControlRButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int index = ItemFromPoint(pt);
    if (index < 0) return 0;
    SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(index), 0);
    return 1;
}

int MListBox::OnControlScroll(int, unsigned direction, CPoint) {
    if (!m_enabled || GetCount() <= VisibleRows()) return 0;
    // Direction 1 scrolls down one row, and any other direction scrolls up.
    ScrollTo(m_top + (direction == 1 ? 1 : -1));
    return 1;
}

int MListBox::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_focused || modifiers != 0 || GetCount() == 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    const int last = GetCount() - 1, page = VisibleRows();
    // With no selection, Up and Down both reach 0, PageDown reaches page - 1, and PageUp clamps to
    // 0. Return reports the selection as a double click. A notification is sent only when the
    // selection moves.
    int index = m_selected;
    switch (key) {
    case VK_UP:
        index = index < 0 ? 0 : index - 1;
        break;
    case VK_DOWN:
        index = index + 1;
        break;
    case VK_PRIOR:
        index -= page;
        break;
    case VK_NEXT:
        index = index < 0 ? page - 1 : index + page;
        break;
    case VK_HOME:
        index = 0;
        break;
    case VK_END:
        index = last;
        break;
    case VK_RETURN:
        if (m_selected >= 0) SendMessageW(NOTIFY_DBLCLK, static_cast<unsigned>(m_selected), 0);
        return 1;
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
    index = std::clamp(index, 0, last);
    if (index != m_selected) Select(index, true);
    return 1;
}

int MListBox::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
