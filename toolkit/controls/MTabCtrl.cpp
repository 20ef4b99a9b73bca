// The tab strip: layout, selection with page switching, the change animation, keys, and its page panel.
#include "TavikUI/MTabCtrl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/StateControl.h"

#include <cwchar>

namespace TavikUI {

namespace {

const ControlFactory::Registrar kTabRegistrar(L"MTabCtrl", ControlFactory::ShapeC<MTabCtrl>);
const ControlFactory::Registrar kLayoutRegistrar(L"MTabLayout", ControlFactory::ShapeD<MTabLayout>);

// Used for tabs with neither an explicit width nor an image. Half of it is the minimum width in
// the horizontal layout.
constexpr int kDefaultTabWidth = 100;
constexpr uint32_t kTextColour = 0xFFCCCCCC;
constexpr uint32_t kSelectedText = 0xFFFFFFFF;
// Translucent white laid over a hovered tab.
constexpr uint32_t kHoverFill = 0x30FFFFFF;
constexpr uint32_t kStripLine = 0xFF191919;

} // namespace

MTabLayout::MTabLayout(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, visible) {
    SetRunTimer(1);
}

MTabCtrl::MTabCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_tabStop = 1;
    m_hAlign = 1;
    m_vAlign = 4;
    // Three image frames per tab skin: normal, hovered and selected, as chosen in DrawControl.
    m_imageCount = 3;
    m_textColor = kTextColour;
}

MTabCtrl::~MTabCtrl() {
    if (m_manager) m_manager->KillTimer(this);
    // The tab images were loaded by InsertItem and are owned here, so each is destroyed with the
    // control.
    for (auto& t : m_tabs)
        if (t.image) cairo_surface_destroy(t.image);
}

int MTabCtrl::InsertItem(unsigned id, const wchar_t* text, const wchar_t* image, MControl* page, int frames,
                         int width) {
    TabItemInfo tab;
    tab.id = id;
    tab.text = text ? text : L"";
    // A missing or non-positive frame count means 3. The image is split into equal frames, so a
    // 300 px image gives 100 px frames.
    tab.frames = frames == -1 || frames <= 0 ? 3 : frames;
    tab.page = page;
    if (image && *image) {
        tab.image = MRender::LoadSkinImage(Manager::GetSkinFolder(), image, GetScale());
        if (tab.image) {
            tab.image_width = MRender::ImageWidth(tab.image) / tab.frames;
            tab.image_height = MRender::ImageHeight(tab.image);
        }
    }
    // The width is the explicit value, else the frame width, else the default of 100. LayoutTabs
    // then moves the tab into place.
    const int w = width ? width : tab.image_width ? tab.image_width : kDefaultTabWidth;
    tab.rect = CRect(m_rect.left, m_rect.top, m_rect.left + w, m_rect.bottom);
    m_tabs.push_back(std::move(tab));
    // LayoutTabs also runs ShowPages, so a new tab's page is hidden unless its index is the
    // selection.
    LayoutTabs();
    return static_cast<int>(m_tabs.size()) - 1;
}

TabItemInfo* MTabCtrl::GetItemInfo(int index) {
    // Returns a pointer into the tab vector. It is valid only until tabs are inserted or deleted.
    return index >= 0 && index < GetItemCount() ? &m_tabs[static_cast<size_t>(index)] : nullptr;
}

int MTabCtrl::GetItemID(int index) const {
    return index >= 0 && index < GetItemCount() ? static_cast<int>(m_tabs[static_cast<size_t>(index)].id) : 0;
}

int MTabCtrl::GetItemVisible(int index) const {
    return index >= 0 && index < GetItemCount() ? m_tabs[static_cast<size_t>(index)].visible : 0;
}

void MTabCtrl::SetItemVisible(int index, int visible) {
    if (TabItemInfo* t = GetItemInfo(index)) {
        t->visible = visible ? 1 : 0;
        LayoutTabs();
    }
}

int MTabCtrl::SetItemText(int index, const std::wstring& text) {
    TabItemInfo* t = GetItemInfo(index);
    if (!t) return 0;
    t->text = text;
    UpdateControl(1, 0);
    return 1;
}

void MTabCtrl::DeleteItem(int index) {
    TabItemInfo* t = GetItemInfo(index);
    if (!t) return;
    MControl* page = t->page;
    if (t->image) cairo_surface_destroy(t->image);
    // Erasing shifts later tabs down. If the deleted tab was selected, the same index now names
    // the next tab, or LayoutTabs picks the last visible one when the index falls off the end.
    m_tabs.erase(m_tabs.begin() + index);
    if (page) RemoveControl(page);
    // A selection after the deleted tab moves down with it.
    if (m_selected > index) --m_selected;
    if (m_hover >= GetItemCount()) m_hover = -1;
    LayoutTabs();
}

int MTabCtrl::VisibleCount() const {
    int n = 0;
    for (const auto& t : m_tabs)
        n += t.visible ? 1 : 0;
    return n;
}

int MTabCtrl::FitWidth(int width, int min_width) const {
    // A min_width of 0 or less turns fitting off. Otherwise the inner width is shared over all
    // tabs, hidden ones included, and kept between min_width and width. For example, width 500,
    // padding 10 + 10 and 4 tabs give 120; with width 150 and min_width 80 that stays 120.
    if (min_width <= 0) return width;
    const int count = std::max(1, GetItemCount());
    const int avail = (m_rect.Width() - m_padLeft - m_padRight) / count;
    if (avail < min_width) return min_width;
    if (avail > width) return width;
    return avail;
}

int MTabCtrl::FitHeight(int height, int min_height) const {
    if (min_height <= 0) return height;
    const int count = std::max(1, GetItemCount());
    const int avail = (m_rect.Height() - m_padTop - m_padBottom) / count;
    if (avail < min_height) return min_height;
    if (avail > height) return height;
    return avail;
}

void MTabCtrl::SetItemWidth(int width, int min_width, int relayout) {
    const int old = m_itemWidth;
    // The minimum is stored so SetControlRect can refit the width when the control is resized.
    m_minItemWidth = min_width;
    m_itemWidth = FitWidth(width, min_width);
    if (m_itemWidth != old && relayout) LayoutTabs();
}

void MTabCtrl::SetItemHeight(int height, int min_height, int relayout) {
    const int old = m_itemHeight;
    m_minItemHeight = min_height;
    m_itemHeight = FitHeight(height, min_height);
    if (m_itemHeight != old && relayout) LayoutTabs();
}

void MTabCtrl::LayoutTabs() {
    int x = m_rect.left + m_padLeft;
    int y = m_rect.top + m_padTop;
    // The strip height is m_tabHeight when set, else the padded inner height of the control.
    const int strip_height = m_tabHeight > 0 ? m_tabHeight : m_rect.Height() - m_padTop - m_padBottom;
    for (auto& t : m_tabs) {
        if (!t.visible) {
            // Hidden tabs get an empty rectangle so hit tests and drawing skip them.
            t.rect = CRect();
            continue;
        }
        // Type 1 stacks tabs vertically with a 1 px gap; any other type lays them out in a row.
        if (m_type == 1) {
            const int w = m_ctrlWidth > 0 ? m_ctrlWidth : m_rect.Width() - m_padLeft - m_padRight;
            const int h = m_itemHeight > 0 ? m_itemHeight : strip_height;
            t.rect = CRect(x, y, x + w, y + h);
            y += h + 1;
        } else {
            // Without a fixed item width each tab keeps its own width, but never less than 50.
            const int w = m_itemWidth > 0 ? m_itemWidth : std::max(t.rect.Width(), kDefaultTabWidth / 2);
            t.rect = CRect(x, y, x + w, y + strip_height);
            x += w;
        }
    }
    // A selection past the end moves to the last visible tab, or to -1 when no tab is visible.
    if (m_selected >= GetItemCount()) {
        m_selected = -1;
        for (int i = GetItemCount() - 1; i >= 0 && m_selected < 0; --i)
            if (m_tabs[static_cast<size_t>(i)].visible) m_selected = i;
    }
    ShowPages();
    UpdateControl(1, 0);
}

void MTabCtrl::ShowPages() {
    // Only the selected tab's page is shown. Both the control and its window change, and only when
    // they differ from the wanted state.
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        MControl* page = m_tabs[i].page;
        if (!page) continue;
        const int show = static_cast<int>(i) == m_selected ? 1 : 0;
        if (page->IsVisible() != show) {
            page->SetVisible(show);
            page->SetControlWndVisible(show);
        }
    }
}

void MTabCtrl::SetControlRect(CRect rect) {
    const int dx = rect.left - m_rect.left;
    m_rect = rect;
    for (auto& t : m_tabs)
        if (m_type == 0 && !m_itemWidth) t.rect.OffsetRect(dx, 0);
    if (m_type == 0 && m_minItemWidth > 0) m_itemWidth = FitWidth(m_itemWidth, m_minItemWidth);
    // Fitted sizes are recomputed from the stored minimum before relayout, so sizes shrink or grow
    // with the control.
    if (m_type == 1 && m_minItemHeight > 0) m_itemHeight = FitHeight(m_itemHeight, m_minItemHeight);
    LayoutTabs();
}

int MTabCtrl::SetSelectItem(int index) {
    const int previous = m_selected;
    // The same index or an index out of range leaves everything unchanged. Hidden tabs can still
    // be selected this way, and the previous selection is always returned.
    if (index == m_selected || index < 0 || index >= GetItemCount()) return previous;
    m_previous = previous;
    m_selected = index;
    m_hover = -1;
    // The parent hears the new index before the pages switch.
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(index), 0);
    ShowPages();
    // Animates only when a tab was selected before, because the slide starts from the previous
    // tab.
    if (m_animate && m_manager && previous >= 0) {
        m_animStep = 1;
        m_manager->SetTimer(this, kAnimationTimer, 30);
    }
    UpdateControl(1, 0);
    return previous;
}

int MTabCtrl::OnControlTimer() {
    if (m_animStep <= 0) return 0;
    // m_animStep runs from 1 to kAnimationSteps. The step after the last ends the animation and
    // stops its timer.
    if (++m_animStep > kAnimationSteps) {
        m_animStep = 0;
        if (m_manager) m_manager->KillTimer(this, kAnimationTimer);
    }
    UpdateControl(1, 0);
    return 1;
}

MControl* MTabCtrl::CreatePanel(const wchar_t* class_name, unsigned id, CRect rect) {
    // Only the "MTabLayout" class name is built here; it starts hidden and is owned as a child.
    if (!class_name || std::wcscmp(class_name, L"MTabLayout") != 0) return nullptr;
    return AddChild(std::make_unique<MTabLayout>(this, id, rect, 0), 1);
}

void MTabCtrl::SetTabTooltip(int index, const std::wstring& text) {
    if (TabItemInfo* t = GetItemInfo(index)) t->tooltip = text;
}

void MTabCtrl::ClearTabTooltip() {
    for (auto& t : m_tabs)
        t.tooltip.clear();
}

int MTabCtrl::TabAt(CPoint pt) const {
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].visible && m_tabs[i].rect.PtInRect(pt)) return static_cast<int>(i);
    return -1;
}

int MTabCtrl::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    if (old != m_focused) UpdateControl(1, 0);
    return 0;
}

long MTabCtrl::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Pages hold fields and lists whose editors read the raw messages.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->IsVisible() && m_children[i]->OnWindowMessage(msg, wparam, lparam)) return 1;
    return 0;
}

int MTabCtrl::OnControlMouseMove(unsigned, CPoint pt) {
    const int hover = TabAt(pt);
    // Repaints and sets a tooltip only when the hovered tab changes. A tab without tooltip text
    // leaves the previous tooltip unchanged.
    if (hover != m_hover) {
        m_hover = hover;
        UpdateControl(1, 0);
        if (hover >= 0 && !m_tabs[static_cast<size_t>(hover)].tooltip.empty())
            SetTooltip(m_tabs[static_cast<size_t>(hover)].tooltip, m_tabs[static_cast<size_t>(hover)].rect);
    }
    return hover >= 0 ? 1 : 0;
}

int MTabCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // The press is recorded even off the tabs; the release only acts after a press inside this
    // control.
    m_pressed = true;
    const int tab = TabAt(pt);
    // A press on a tab's inner button is reported at once with the tab index and does not select
    // the tab.
    if (tab >= 0 && m_tabs[static_cast<size_t>(tab)].button_rect.PtInRect(pt)) {
        SendMessageW(NOTIFY_SUBITEM, static_cast<unsigned>(tab), 0);
        return 1;
    }
    return tab >= 0 ? 1 : 0;
}

int MTabCtrl::OnControlLButtonUp(unsigned, CPoint pt) {
    const bool pressed = m_pressed;
    m_pressed = false;
    if (!m_enabled || !pressed) return 0;
    const int tab = TabAt(pt);
    // Selection needs the release over the same tab that is hovered. Releasing on the inner button
    // does nothing more.
    if (tab < 0 || tab != m_hover) return 0;
    if (m_tabs[static_cast<size_t>(tab)].button_rect.PtInRect(pt)) return 1;
    SetSelectItem(tab);
    return 1;
}

int MTabCtrl::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Vertical strips use Up and Down and horizontal strips use Left and Right, so the keys match
    // the layout direction.
    const unsigned back = m_type == 1 ? VK_UP : VK_LEFT;
    const unsigned forward = m_type == 1 ? VK_DOWN : VK_RIGHT;
    if (m_enabled && modifiers == 0 && (key == back || key == forward) && IsFocusControl()) {
        const int step = key == forward ? 1 : -1;
        // Hidden tabs are skipped. At either end nothing changes but the key is still consumed,
        // and with no selection Right or Down starts at tab 0.
        for (int i = m_selected + step; i >= 0 && i < GetItemCount(); i += step) {
            if (m_tabs[static_cast<size_t>(i)].visible) {
                SetSelectItem(i);
                break;
            }
        }
        return 1;
    }
    return MControlFont::OnControlKeyDown(key, repeat, modifiers);
}

void MTabCtrl::DrawControl(cairo_t* cr, CRect) {
    const TextFont font = GetGDIFont();
    // A line under (or beside) the strip separates it from the pages.
    if (!m_tabs.empty()) {
        CRect strip;
        for (const auto& t : m_tabs)
            strip = strip.Union(t.rect);
        // The separator line runs along the right edge of a vertical strip or the bottom edge of a
        // horizontal one.
        if (m_type == 1)
            MRender::DrawColor(cr, CRect(strip.right, strip.top, strip.right + 1, strip.bottom), kStripLine);
        else
            MRender::DrawColor(cr, CRect(strip.left, strip.bottom - 1, strip.right, strip.bottom),
                               kStripLine);
    }
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        const TabItemInfo& t = m_tabs[i];
        if (!t.visible || t.rect.IsRectEmpty()) continue;
        const bool selected = static_cast<int>(i) == m_selected;
        const bool hot = static_cast<int>(i) == m_hover;
        // While the change animation runs, the solid fill is left out; the sliding fill drawn at
        // the end takes its place.
        if (selected && !IsAnimating())
            MRender::DrawColor(cr, t.rect, Manager::GetSelectColor());
        else if (hot)
            MRender::DrawColor(cr, t.rect, kHoverFill);
        CRect text = t.rect;
        if (t.image) {
            // The frame index is capped by the tab's frame count, so a one-frame image always uses
            // frame 0.
            const int frame = std::min(selected ? 2 : hot ? 1 : 0, t.frames - 1);
            // The icon is centred when the tab has no text; otherwise it sits 8 px in, the text
            // starts 4 px after it and is left-aligned.
            const int x =
                t.text.empty() ? t.rect.left + (t.rect.Width() - t.image_width) / 2 : t.rect.left + 8;
            const int y = t.rect.top + (t.rect.Height() - t.image_height) / 2;
            MRender::DrawImage(cr, t.image, CRect(x, y, x + t.image_width, y + t.image_height),
                               frame * t.image_width, 0, t.image_width, t.image_height);
            text.left = x + t.image_width + 4;
        }
        MRender::DrawString(cr, t.text, text, font,
                            selected    ? kSelectedText
                            : m_enabled ? m_textColor
                                        : 0xFF808080,
                            t.image ? 0 : m_hAlign, m_vAlign, false);
    }
    // The change animation slides the selection fill from the old tab to the new one.
    if (IsAnimating() && m_previous >= 0 && m_previous < GetItemCount() && m_selected >= 0) {
        const CRect a = m_tabs[static_cast<size_t>(m_previous)].rect;
        const CRect b = m_tabs[static_cast<size_t>(m_selected)].rect;
        // Linear interpolation by step. Halfway through, a fill moving from left 0 to left 200
        // sits at 100.
        auto mix = [this](int from, int to) { return from + (to - from) * m_animStep / kAnimationSteps; };
        CRect r(mix(a.left, b.left), mix(a.top, b.top), mix(a.right, b.right), mix(a.bottom, b.bottom));
        // The select colour keeps its RGB, and its alpha is forced to 0xA0.
        MRender::DrawColor(cr, r, (Manager::GetSelectColor() & 0x00FFFFFF) | 0xA0000000);
    }
    // The focus ring surrounds the selected tab, not the whole strip.
    if (m_focused && m_selected >= 0)
        StateControl::DrawFocusRing(cr, m_tabs[static_cast<size_t>(m_selected)].rect);
}

} // namespace TavikUI
