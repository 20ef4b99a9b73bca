// A drop-down selector whose list opens in a popup window of its own (CComboBoxWnd with a CComboBoxList).
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/MPopupWnd.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TavikUI {

struct ComboItem {
    std::wstring text;
    std::wstring icon;
    uint32_t colour = 0; // ARGB; 0 draws no swatch
    long value = 0;
    CRect rect;
};

// The rows of an open combo box: 30 pixels each, scrolling beyond what fits. Picking a row sends
// NOTIFY_CLICK with (row, kPickedMark).
class CComboBoxList : public MControlFont {
public:
    CComboBoxList(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    static constexpr int kRowHeight = 30;
    static constexpr long kPickedMark = 19;

    void SetItems(std::vector<std::wstring> texts, std::vector<uint32_t> colours, int selected);
    int GetHover() const { return m_hover; }
    int GetTop() const { return m_top; }
    void SetHover(int row);

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;

private:
    int RowAt(CPoint pt) const;
    int VisibleRows() const { return std::max(1, m_rect.Height() / kRowHeight); }
    void EnsureVisible(int row);

    std::vector<std::wstring> m_texts;
    std::vector<uint32_t> m_colours;
    int m_hover = -1;
    int m_selected = -1;
    int m_top = 0;
    bool m_pressed = false;
};

class CComboBoxWnd : public MPopupWnd {
public:
    explicit CComboBoxWnd(MObject* owner) : MPopupWnd(owner) {}
    void InitUI(CRect client) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    void OnDestroyMessage(WindowHandle hwnd) override;
    CComboBoxList* GetList() const { return m_list; }
    // For a combo box that goes away while its popup is open, perhaps from inside the popup's own click:
    // the popup reports to nobody any more, closes, and deletes itself once its running handlers returned.
    void Abandon();

private:
    CComboBoxList* m_list = nullptr;
    bool m_abandoned = false;
};

class MComboBox : public MControlFont {
public:
    MComboBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~MComboBox() override;

    static constexpr int kMaxShownRows = 5;

    int AddItem(const wchar_t* text, long value, const wchar_t* icon = L"", uint32_t colour = 0);
    // -1 for an index below -1 or past the last item; -1 (or an empty list) appends.
    int InsertItem(int index, const wchar_t* text, long value, const wchar_t* icon = L"",
                   uint32_t colour = 0);
    int SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    long GetCurData() const { return GetItemData(m_selected); }
    long GetItemData(int index) const;
    int SetItemData(int index, long value);
    int FindData(long value) const;
    int SelectData(long value);
    int SetItemText(int index, const std::wstring& text);
    std::wstring GetItemText(int index) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int DelAllItems();
    int DeleteItem(int index);
    void SetBackImage(const wchar_t* name) { m_listImage = name ? name : L""; }
    void SetBackImage(unsigned id, const std::wstring& type) {
        m_listImageId = id;
        m_listImageType = type;
    }
    void SetScrollResID(unsigned vertical, unsigned horizontal) {
        m_scrollV = vertical;
        m_scrollH = horizontal;
    }
    void SetShowModeMID(int left, int top, int right, int bottom) { m_mid = CRect(left, top, right, bottom); }
    // The inner text rect: the control inset 6 left, top and bottom and 30 right.
    CRect GetTextRect() const;

    // Opens the popup list below the field (above it when the desktop ends first).
    void ShowPopup();
    void ClosePopup();
    CComboBoxWnd* GetPopup() const { return m_popup && m_popup->IsWindow() ? m_popup.get() : nullptr; }
    const std::wstring& GetListImage() const { return m_listImage; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;
    int SetControlFocus(int focus) override;
    void SetControlEnabled(int enabled) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlScroll(int bar, unsigned direction, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }
    void Pick(int index);
    void RenderStates();
    void DisposePopup();

    mutable std::recursive_mutex m_lock;
    std::vector<ComboItem> m_items;
    int m_selected = -1;
    int m_state = 0; // 0 normal, 1 hover, 2 pressed, 3 disabled
    std::unique_ptr<CComboBoxWnd> m_popup;
    std::wstring m_listImage;
    unsigned m_listImageId = 0;
    std::wstring m_listImageType = L"PNG";
    unsigned m_scrollV = 0;
    unsigned m_scrollH = 0;
    CRect m_mid;
    bool m_closedByPress = false; // the press that closed the popup does not open it again
};

} // namespace TavikUI
