// The key function picker: a row of media, application and web icons above a miniature 104-key keyboard.
//
// Every call belongs on the UI thread, so the item list needs no lock.
#pragma once

#include "TavikUI/MPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace TavikUI {

class KeyFuncControl : public MPanel {
public:
    // One choice of the palette, owned by the control.
    struct Item {
        std::wstring text;
        int item_data = 0;
        int second = 0;
        int third = 0;
        cairo_surface_t* icon = nullptr;
        CRect rect; // relative to the control's top-left corner

        Item() = default;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;
        ~Item();
    };

    static constexpr int kIconItems = 18;
    static constexpr int kKeyItems = 104;
    static constexpr int kFirstIconData = 232; // icon items carry 232-249; key items their HID usage

    KeyFuncControl(MObject* parent, unsigned id, CRect rect, int visible);

    const wchar_t* GetClassNameW() override { return L"KeyFuncControl"; }

    // Replaces the items with the catalogue (icons from the skin folder).
    void InitItemInfo();
    void ClearItems();
    void SetItemDesc(int item_data, const std::wstring& text);
    void SetItemCheckByItemData(int item_data, int second, int third);
    // False when nothing is pressed; `first` is never written.
    bool GetCurItemData(int& first, int& item_data, int& second, int& third, std::wstring& text) const;
    const std::vector<std::unique_ptr<Item>>& GetItems() const { return m_items; }
    int GetHoverIndex() const { return m_hover; }
    int GetPressedIndex() const { return m_pressed; }
    int GetCheckedIndex() const { return m_checked; }

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned, CPoint) override { return 1; }
    int OnControlScroll(int, unsigned, CPoint) override { return 1; }

private:
    void AddKeyItem(const std::wstring& text, int item_data, CRect rect, const std::wstring& icon);
    int HitTest(CPoint pt) const;
    CRect ItemRectInWindow(int index) const;
    void DrawItem(cairo_t* c, const Item& item, int state);
    TextFont FittedFont(const Item& item);
    // Where the item may paint, in control pixels: its rectangle, wider where its caption overflows.
    CRect ItemExtent(const Item& item);
    // The item's look: 0 normal, 1 hovered, 2 pressed or checked.
    struct Looks {
        int hover, pressed, checked;
    };
    Looks CurrentLooks() const { return {m_hover, m_pressed, m_checked}; }
    static int StateOf(int index, const Looks& looks);
    // Repaints the items whose look differs from `before`.
    void RepaintChanged(const Looks& before);

    std::vector<std::unique_ptr<Item>> m_items;
    int m_hover = -1;
    int m_pressed = -1;
    int m_checked = -1;
    int m_tooltip = -1;
};

} // namespace TavikUI
