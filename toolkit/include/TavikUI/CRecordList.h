// The macro event list: rows of event name, "Key Down"/"Key Up" and delay, one selected row, and an in-place
// editor for the delay. Only the rows in view are drawn, so long macros scroll as fast as short ones.
//
// Every call belongs on the UI thread, so the rows need no lock.
#pragma once

#include "TavikUI/MPanel.h"
#include "TavikUI/TextEditor.h"

#include <memory>
#include <string>
#include <vector>

namespace TavikUI {

class MImageList;

// One row, owned by the list.
struct RecordItem {
    std::wstring text;
    int type = 0; // 2 key down, 3 key up
    int value = 0;
    int delay = 0; // milliseconds
    CRect rect;    // where the row was last drawn, in the list's content (set while drawing)
};

class CRecordList : public MPanel {
public:
    static constexpr int kTypeKeyDown = 2;
    static constexpr int kTypeKeyUp = 3;
    // Column spans from the list's left edge.
    static constexpr int kTextLeft = 0, kTextRight = 160;
    static constexpr int kTypeLeft = 180, kTypeRight = 280;
    static constexpr int kDelayLeft = 300, kDelayRight = 420;
    // What an emptied delay field stands for.
    static constexpr int kEmptyDelay = 10;

    CRecordList(MObject* parent, unsigned id, CRect rect, int visible);
    ~CRecordList() override;

    const wchar_t* GetClassNameW() override { return L"CRecordList"; }

    // Appends a row and scrolls it into view; returns its index.
    int AddString(const std::wstring& text, int type, int value, int delay);
    // 1, or 0 for an index outside the rows.
    int DeleteItem(int index);
    int DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    int GetCurSel() const { return m_selected; }
    // 0 for an index below -1 or past the last row, else 1.
    int SetCurSel(int index);
    void SwapItem(int a, int b);
    // The delay of the last row (the recorder's running event); false for an empty list.
    bool UpdateDelayTime(int delay);
    std::vector<RecordItem*> GetRecordItems() const;
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    int SetImageList(MImageList* list);
    void EnableEdit(int on) { m_editEnabled = on; }
    // Opens the delay editor over the selected row.
    void ShowEdit();
    // Closes the editor; commits a changed delay (notification 29). Without `force` an editor over the
    // selected row stays open.
    void HideEdit(int force);
    bool IsEditing() const { return m_editor.IsOpen(); }
    int GetEditRow() const { return m_editRow; }
    TextEditor& GetEditor() { return m_editor; }
    int GetHoverIndex() const { return m_hover; }
    int GetFirstVisible() const { return m_first; }
    int GetLastVisible() const { return m_last; }
    int GetContentOffset() const { return GetScrollOffset().y; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    int SetControlFocus(int focus) override;
    void SetControlRect(CRect rect) override;
    void SetControlVisible(int visible) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    int OnControlRButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;

private:
    bool Valid(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    void UpdateScroll(bool to_end);
    void ComputeVisible();
    int RowAt(CPoint pt) const;
    CRect RowRectInWindow(int row) const;
    CRect EditorRect() const;
    void RepaintRows(int a, int b);
    void DrawRow(cairo_t* cr, int row, int top, int width, const TextFont& font);

    std::vector<std::unique_ptr<RecordItem>> m_rows;
    int m_hover = -1;
    int m_selected = -1;
    int m_itemHeight = 41;
    MImageList* m_imageList = nullptr;
    uint32_t m_selectColour;
    uint32_t m_hoverColour;
    int m_first = -1;
    int m_last = -1;
    int m_editEnabled = 1;
    int m_editRow = -1;
    std::wstring m_delayText; // reused for every row drawn
    TextEditor m_editor;
};

} // namespace TavikUI
