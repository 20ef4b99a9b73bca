// A plain list box: one line of text per item, a selection, wheel scrolling and keyboard movement.
// A press on an item selects it and reports NOTIFY_PRESS with its index, a double click (or Enter) reports
// NOTIFY_DBLCLK, a right-button release over an item NOTIFY_RCLICK; arrow keys, Page Up/Down, Home and End
// move the selection and report NOTIFY_PRESS.
#pragma once

#include "TavikUI/MControlFont.h"

#include <string>
#include <vector>

namespace TavikUI {

class MListBox : public MControlFont {
public:
    MListBox(MObject* parent, unsigned id, CRect rect, int visible);

    // Appends; returns the new item's index.
    int AddString(const wchar_t* text, long data = 0);
    // Inserts before `index` (-1 or past the end appends); returns the index it got.
    int InsertString(int index, const wchar_t* text, long data = 0);
    // False for an index out of range.
    bool DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    std::wstring GetText(int index) const;
    long GetItemData(int index) const;
    bool SetItemData(int index, long data);
    // -1 clears the selection; an index out of range changes nothing (false). Scrolls the item into view.
    bool SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    int GetTopIndex() const { return m_top; }
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    // The item under a window point, or -1.
    int ItemFromPoint(CPoint pt) const;
    CRect GetItemRect(int index) const;

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    int OnControlRButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;
    void SetControlRect(CRect rect) override;

private:
    struct Item {
        std::wstring text;
        long data = 0;
    };
    int VisibleRows() const;
    void ScrollTo(int top);
    void EnsureVisible(int index);
    void Select(int index, bool notify);

    std::vector<Item> m_items;
    int m_selected = -1;
    int m_hover = -1;
    int m_top = 0;
    int m_itemHeight = 28;
};

} // namespace TavikUI
