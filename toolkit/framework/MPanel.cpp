// A container with its own scroll bars; passes its children's notifications on to its parent.
#include "TavikUI/MPanel.h"

#include "TavikUI/CScrollHorizontal.h"
#include "TavikUI/CScrollVertical.h"
#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cstdint>

namespace TavikUI {

MPanel::MPanel(MObject* parent, unsigned id, CRect rect, int visible)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_dblClk = 1;
    // The two scroll bars take ids 1 and 2 and are owned by m_children like any child; the raw
    // pointers only give quick access.
    auto v = std::make_unique<CScrollVertical>(this, 1, rect, 0);
    auto h = std::make_unique<CScrollHorizontal>(this, 2, rect, 0);
    m_vscroll = v.get();
    m_hscroll = h.get();
    m_children.push_back(std::move(v));
    m_children.push_back(std::move(h));
    // Called with the initial virtual size, so both bars start hidden unless that size already
    // exceeds the rectangle.
    LayoutScrollBars();
}

MControl* MPanel::CreateControl(unsigned kind, MObject* parent, const wchar_t* class_name, unsigned id,
                                CRect rect, const wchar_t* title, int visible, int enabled) {
    // A null parent defaults to the panel itself.
    auto control = ControlFactory::Create(CreateLevel::Panel, parent ? parent : this, class_name, id, rect,
                                          title, visible, enabled);
    if (!control) return nullptr;
    MControl* raw = control.get();
    // A panel that is not attached yet hands its manager over in InitControl.
    if (m_attached && m_manager) {
        raw->SetManager(m_manager);
        raw->InitControl(m_manager);
    }
    (kind == 0 ? m_areas : m_children).push_back(std::move(control));
    return raw;
}

MControl* MPanel::CreateControl(const wchar_t* class_name, unsigned id, CRect rect, const wchar_t* title,
                                int visible, int enabled) {
    return CreateControl(1, this, class_name, id, rect, title, visible, enabled);
}

MControl* MPanel::CreateArea(const wchar_t* class_name, unsigned id, CRect rect, const wchar_t* title,
                             int visible, int enabled) {
    return CreateControl(0, this, class_name, id, rect, title, visible, enabled);
}

long MPanel::OnBaseMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    return OnMessage(id, code, wparam, lparam);
}

long MPanel::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // The panel's own bars move its content; the parent hears of it too, as of every child's notification.
    if ((id == 1 || id == 2) && code == NOTIFY_SCROLL) UpdateControl(0, 0);
    return m_parent ? m_parent->OnBaseMessage(id, code, wparam, lparam) : 0;
}

long MPanel::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    // A dirty change marks the sender out of date by passing 0 as the valid flag.
    if (dirty && control) control->SetUpdate(0, 0);
    if (control && control != m_vscroll && control != m_hscroll) {
        CPoint off = GetScrollOffset();
        // Children are laid out in scrolled content coordinates, so the rectangle is moved back by
        // the offset: with offset y 200, a child at y 300 maps to y 100; the bars are fixed and
        // are not shifted.
        rect.OffsetRect(-off.x, -off.y);
    }
    bool after = false;
    // Visible siblings later in list order (areas, then children) that overlap are marked out of
    // date too, and the rectangle grows to cover each one, so later overlaps of that union are
    // caught as well; a null or unknown control marks none.
    for (auto* list : {&m_areas, &m_children}) {
        for (auto& c : *list) {
            if (c.get() == control) {
                after = true;
                continue;
            }
            if (after && c->IsVisible() && c->GetRect().Intersects(rect)) {
                c->SetUpdate(0, 0);
                rect = rect.Union(c->GetRect());
            }
        }
    }
    // The request stays inside the panel; the panel's own picture is not invalidated by a child's change.
    CRect clipped = rect.Intersect(m_rect);
    // The parent gets dirty 0 with the panel as the changed control.
    if (!clipped.IsRectEmpty() && m_parent) m_parent->OnControlUpdate(clipped, 0, this);
    return 0;
}

void MPanel::InitControl(PaintManager* manager) {
    // Setting the flag first makes every later CreateControl attach its control immediately.
    m_attached = 1;
    for (auto* list : {&m_areas, &m_children}) {
        for (auto& c : *list) {
            // Controls created after attachment already have a manager and are skipped, so none is
            // initialised twice.
            if (!c->GetManager()) {
                c->SetManager(manager);
                c->InitControl(manager);
            }
        }
    }
}

int MPanel::DrawSubControls(cairo_t* cr, CRect paint_rect) {
    // When scrolling is on and the content overflows, nothing is drawn here; DrawScrolledChildren
    // draws the shifted content instead.
    if (!m_enableScroll || !IsOverflowing()) return MControl::DrawSubControls(cr, paint_rect);
    return 0;
}

void MPanel::DrawScrolledChildren(cairo_t* cr, CRect paint_rect) {
    // Nothing is drawn when the paint area misses the panel.
    CRect visible = paint_rect.Intersect(m_rect);
    if (visible.IsRectEmpty()) return;
    CPoint off = GetScrollOffset();
    {
        PainterState state(cr);
        cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
        cairo_clip(cr);
        // The context is translated by minus the offset while the paint rectangle is moved by plus
        // the offset, so children draw in content coordinates yet land at the right place on
        // screen, clipped to the panel.
        cairo_translate(cr, -off.x, -off.y);
        CRect shifted = visible;
        shifted.OffsetRect(off.x, off.y);
        // Only m_children are drawn here; areas are not.
        for (size_t i = 0; i < m_children.size(); ++i) {
            MControl* c = m_children[i].get();
            if (c != m_vscroll && c != m_hscroll && c->IsVisible()) c->Draw(cr, shifted);
        }
    }
    // The bars are drawn after the scope that holds PainterState, with the unshifted paint
    // rectangle, so they stay fixed at the panel edges.
    for (MScroll* bar : {m_vscroll, m_hscroll})
        if (bar->IsVisible()) bar->Draw(cr, paint_rect);
}

void MPanel::SetUpdate(int valid, unsigned long colour) {
    m_cacheValid = valid;
    // The flag reaches areas and children alike, bars included.
    for (auto* list : {&m_areas, &m_children})
        for (auto& c : *list)
            c->SetUpdate(valid, colour);
}

int MPanel::SetControlFocus(int focus) {
    return MControl::SetControlFocus(focus);
}

int MPanel::OnMousePointChange(CPoint& pt) {
    if (!m_enableScroll || !IsOverflowing()) return 0;
    CPoint off = GetScrollOffset();
    // This turns a panel point into content coordinates: with offset y 200, a click at y 50
    // becomes 250. The return value 1 reports that the point was changed.
    pt.x += off.x;
    pt.y += off.y;
    return 1;
}

int MPanel::OnCheckMouseResponse(unsigned, CPoint pt) {
    // The whole panel rectangle responds while visible, whatever children lie under the point.
    return m_visible && m_rect.PtInRect(pt) ? 1 : 0;
}

long MPanel::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // The first child that handles the message stops the search and the result is reported as 1;
    // areas are not asked.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->OnWindowMessage(msg, wparam, lparam)) return 1;
    return 0;
}

void MPanel::SetControlRect(CRect rect) {
    m_rect = rect;
    // Bars are recomputed for the new size, because their position, visibility and view size
    // depend on it.
    LayoutScrollBars();
}

void MPanel::SetControlVisible(int visible) {
    MControl::SetControlVisible(visible);
    SetControlWndVisible(visible);
}

void MPanel::SetControlWndVisible(int visible) {
    for (auto& c : m_children)
        c->SetControlWndVisible(visible && c->IsVisible());
}

void MPanel::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // Only m_children follow the panel's enabled state; areas keep theirs.
    for (auto& c : m_children)
        c->SetControlEnabled(enabled);
}

int MPanel::OnControlTimer() {
    return 0;
}

int MPanel::OnControlScroll(int, unsigned direction, CPoint) {
    // Only vertical scrolling is handled, and a virtual height equal to the panel height still
    // passes this check.
    if (!m_enableScroll || m_virtualHeight < m_rect.Height()) return 0;
    int step = m_vscroll->GetLineStep();
    // Direction 1 moves down by one line step, any other value moves up: with step 20, position 90
    // and range 100, the result 110 is clamped to 100.
    int pos = m_vscroll->GetPos() + (direction == 1 ? step : -step);
    // A redraw is requested only when SetPos reports a change, but the scroll counts as handled
    // either way.
    if (m_vscroll->SetPos(std::clamp(pos, 0, m_vscroll->GetRange()))) UpdateControl(0, 0);
    return 1;
}

int MPanel::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    return MControl::OnControlKeyDown(key, repeat, modifiers);
}

void MPanel::SetVirtualHeight(int height) {
    if (height == m_virtualHeight) return;
    // Negative heights are stored as 0.
    m_virtualHeight = std::max(0, height);
    LayoutScrollBars();
    UpdateControl(0, 0);
}

void MPanel::SetVirtualWidth(int width) {
    if (width == m_virtualWidth) return;
    m_virtualWidth = std::max(0, width);
    LayoutScrollBars();
    UpdateControl(0, 0);
}

bool MPanel::IsOverflowing() const {
    // True when either axis exceeds the panel.
    return m_virtualHeight > m_rect.Height() || m_virtualWidth > m_rect.Width();
}

CPoint MPanel::GetScrollOffset() const {
    // In 64 bits: a long list (10 000 rows of 41) times a position in the middle passes 2^31.
    auto scaled = [](int span, int pos, int range) {
        // Offset = overflow × position / range: 410 000 virtual pixels in a 400-pixel view gives
        // an overflow of 409 600; at position 205 000 of range 410 000 the product is 8.4×10^10,
        // and the offset is 204 800.
        return static_cast<int>(static_cast<int64_t>(span) * pos / range);
    };
    CPoint off;
    // A zero range leaves the offset at 0 and avoids division by zero.
    if (m_virtualHeight > m_rect.Height() && m_vscroll->GetRange() > 0)
        off.y = scaled(m_virtualHeight - m_rect.Height(), m_vscroll->GetPos(), m_vscroll->GetRange());
    if (m_virtualWidth > m_rect.Width() && m_hscroll->GetRange() > 0)
        off.x = scaled(m_virtualWidth - m_rect.Width(), m_hscroll->GetPos(), m_hscroll->GetRange());
    return off;
}

void MPanel::LayoutScrollBars() {
    if (!m_vscroll || !m_hscroll) return;
    const bool v = m_virtualHeight > m_rect.Height();
    const bool h = m_virtualWidth > m_rect.Width();
    const int t = kScrollThickness;
    // Each bar runs along the right or bottom edge and is shortened by the thickness when the
    // other bar is shown, so the two never overlap in the corner.
    m_vscroll->SetControlRect(CRect(m_rect.right - t, m_rect.top, m_rect.right, m_rect.bottom - (h ? t : 0)));
    m_hscroll->SetControlRect(
        CRect(m_rect.left, m_rect.bottom - t, m_rect.right - (v ? t : 0), m_rect.bottom));
    m_vscroll->SetControlVisible(v);
    m_hscroll->SetControlVisible(h);
    m_vscroll->SetViewSize(m_rect.Height());
    m_hscroll->SetViewSize(m_rect.Width());
    // The range is set to the full virtual size and the view size to the panel size, which
    // GetScrollOffset relies on when it scales the position.
    m_vscroll->SetRange(m_virtualHeight);
    m_hscroll->SetRange(m_virtualWidth);
}

} // namespace TavikUI
