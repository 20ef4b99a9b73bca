// A strip of tabs, each optionally tied to a page control that is shown only while its tab is selected;
// MTabLayout is the page panel the strip creates.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/MPanel.h"

#include <string>
#include <vector>

namespace TavikUI {

// A tab page: a panel that takes timer ticks.
class MTabLayout : public MPanel {
public:
    MTabLayout(MObject* parent, unsigned id, CRect rect, int visible);
};

struct TabItemInfo {
    int visible = 1;
    cairo_surface_t* image = nullptr; // owned by the strip
    int image_width = 0;              // one frame
    int image_height = 0;
    int frames = 3;
    CRect rect;
    std::wstring text;
    unsigned id = 0;
    CRect button_rect;
    int state = 0;
    MControl* page = nullptr; // a child of the strip, may be null
    std::wstring tooltip;
};

class MTabCtrl : public MControlFont {
public:
    MTabCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~MTabCtrl() override;

    // Appends a tab; the image comes from the skin folder with `frames` frames (3 for -1). Returns its index.
    int InsertItem(unsigned id, const wchar_t* text, const wchar_t* image, MControl* page, int frames,
                   int width);
    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    // Valid until the next insertion or deletion; null out of range.
    TabItemInfo* GetItemInfo(int index);
    int GetItemID(int index) const;
    int GetItemVisible(int index) const;
    void SetItemVisible(int index, int visible);
    int SetItemText(int index, const std::wstring& text);
    // Removes the tab and deletes its page.
    void DeleteItem(int index);
    // Selects `index` (notification 2 even when the application calls it); returns the previous selection.
    int SetSelectItem(int index);
    int GetSelectItem() const { return m_selected; }
    int GetHoverItem() const { return m_hover; }
    void SetItemWidth(int width, int min_width, int relayout);
    void SetItemHeight(int height, int min_height, int relayout);
    void SetTabCtrlWidth(int width) { m_ctrlWidth = width; }
    void SetTabCtrlHeight(int height) { m_tabHeight = height; }
    void SetLeftRightPading(int left, int right) {
        m_padLeft = left;
        m_padRight = right;
    }
    void SetTopBottomPading(int top, int bottom) {
        m_padTop = top;
        m_padBottom = bottom;
    }
    void SetTabType(int type) { m_type = type; }
    void EnableAnimateChangeTab(int on) { m_animate = on; }
    bool IsAnimating() const { return m_animStep > 0; }
    // "MTabLayout" makes a hidden page panel inside the strip; null for any other class name.
    MControl* CreatePanel(const wchar_t* class_name, unsigned id, CRect rect);
    void SetTabTooltip(int index, const std::wstring& text);
    void ClearTabTooltip();
    // Lays the tabs out again and shows the selected tab's page only.
    void LayoutTabs();

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    void SetControlRect(CRect rect) override;
    int SetControlFocus(int focus) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int OnControlTimer() override;

    static constexpr unsigned kAnimationTimer = 100;
    static constexpr int kAnimationSteps = 8;

private:
    int TabAt(CPoint pt) const;
    int FitWidth(int width, int min_width) const;
    int FitHeight(int height, int min_height) const;
    void ShowPages();
    int VisibleCount() const;

    std::vector<TabItemInfo> m_tabs;
    int m_type = 0;
    int m_itemWidth = 0;
    int m_minItemWidth = 0;
    int m_itemHeight = 0;
    int m_minItemHeight = 0;
    int m_ctrlWidth = 0;
    int m_tabHeight = 0;
    int m_padLeft = 0, m_padRight = 0, m_padTop = 0, m_padBottom = 0;
    int m_hover = -1;
    int m_selected = -1;
    int m_previous = -1;
    int m_animate = 0;
    int m_animStep = 0;
    bool m_pressed = false;
};

} // namespace TavikUI
