// A scrollable list of named rows with an item value, an optional icon column and an in-place rename editor.
#pragma once

#include "TavikUI/MPanel.h"
#include "TavikUI/TextEditor.h"

#include <mutex>
#include <string>
#include <vector>

namespace TavikUI {

class MImageList;

struct DListItem {
    std::wstring text;
    int image = -1; // stored only
    long value = 0;
    CRect rect;
};

class DListBox : public MPanel {
public:
    DListBox(MObject* parent, unsigned id, CRect rect, int visible);
    ~DListBox() override;

    int AddString(const wchar_t* text, int image) { return AddString(text, 0, image); }
    int AddString(const wchar_t* text, long value, int image);
    // -1 for an index below -1 or past the last row; -1 (or an empty list) appends. Returns count - 1.
    int InsertString(int index, const wchar_t* text, int image, long value);
    int DeleteItem(int index);
    int DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_selected; }
    int SetCurSel(int index);
    std::wstring GetItemText(int index) const;
    int ModifyItemString(int index, const wchar_t* text);
    long GetItemData(int index) const;
    int SetItemData(int index, long value);
    int FindString(const wchar_t* text) const;
    int FindItemData(long value) const;
    int SetCurData(long value);
    int GetCurData() const;
    void SwapItem(int a, int b);
    // Row icon strip (frame 0 normal, 1 selected) and the rename frame strip (4 frames), from the skin
    // folder.
    using MPanel::SetImage;
    int SetImage(const wchar_t* name, int frames) override;
    int SetEditImage(const wchar_t* name, int frames);
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    void SetImageList(MImageList* list) { m_imageList = list; }
    void EnableShowEdit(int on) { m_showEdit = on; }
    // Opens the rename editor on the selected row (needs EnableShowEdit(1), the list enabled, a selection).
    void ShowEdit();
    // Closes the rename editor; a changed text (a blank one too) renames the row and sends NOTIFY_EDIT_END:
    // the owner checks the name and restores the old one when it refuses it.
    void HideEdit(bool keep = true);
    CRect GetItemRect(int) const { return {}; }
    int GetEditRow() const { return m_editRow; }
    int GetHoverIndex() const { return m_hover; }
    TextEditor& GetEditor() { return m_editor; }
    // The editor's rect for the edit row (window coordinates).
    CRect EditorRect() const;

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
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;

    static constexpr int kIconColumn = 50;

private:
    int RowAt(CPoint pt) const;
    int ContentOffset() const;
    void UpdateScroll(bool to_end);
    void EnsureVisible(int row);
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }

    mutable std::recursive_mutex m_lock;
    std::vector<DListItem> m_items;
    int m_hover = -1;
    int m_selected = -1;
    int m_itemHeight = 32;
    MImageList* m_imageList = nullptr;
    uint32_t m_hoverColour;
    uint32_t m_selectColour;
    int m_showEdit = 0;
    int m_editRow = -1;
    uint32_t m_editBackColour = 0x351806; // COLORREF
    cairo_surface_t* m_rowIcon = nullptr; // owned
    int m_rowIconFrames = 1;
    cairo_surface_t* m_editFrame = nullptr; // owned
    int m_editFrames = 4;
    TextEditor m_editor;
};

} // namespace TavikUI
