// Device rows: drawn connected-first, hit-tested where they were last drawn.
#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/StateControl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers a device list control. m_items is shared under m_lock between the setters and drawing,
// and each item is Hidden, Known or Connected. Render lays out Connected rows, then Known ones,
// and saves each row rect on its item in control-local coordinates. HitRow and the focus ring
// reuse those rects. m_connected, recounted in SetDeviceState, gates drawing and hit testing.
// Hovering tracks m_hover, and a press sends NOTIFY_PRESS with the item's index in m_items.
const ControlFactory::Registrar kRegistrar(L"CDeviceCtrl", ControlFactory::ShapeC<CDeviceCtrl>);
constexpr uint32_t kAbsentText = 0xFF808080;
constexpr int kRowCorner = 12;
} // namespace

CDeviceCtrl::CDeviceCtrl(MObject* parent, unsigned id, CRect rect, int visible, int)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_imageCount = 2;
    m_hAlign = 1;
}

void CDeviceCtrl::AddDevice(const std::wstring& name, int vendor_id, int product_id, int device_type,
                            bool shown) {
    auto item = std::make_unique<DeviceItem>();
    item->name = name;
    item->vendor_id = vendor_id;
    item->product_id = product_id;
    item->device_type = device_type;
    // An item added with shown false starts hidden.
    item->state = shown ? StateKnown : StateHidden;
    item->shown = shown;
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(std::move(item));
}

void CDeviceCtrl::ResetAllState() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& item : m_items)
            item->state = StateHidden;
    }
    UpdateControl(1, 0);
}

void CDeviceCtrl::SetDeviceState(int device_type, int state) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = 0; i < m_items.size(); ++i) {
            // Only the first item of the given type is changed.
            if (m_items[i]->device_type != device_type) continue;
            m_items[i]->state = state;
            // Hiding a device leaves m_current where it was.
            if (state != StateHidden) m_current = static_cast<int>(i);
            break;
        }
        // The count is taken over every item after the change.
        m_connected = static_cast<int>(std::count_if(
            m_items.begin(), m_items.end(), [](const auto& item) { return item->state == StateConnected; }));
    }
    UpdateControl(1, 0);
}

int CDeviceCtrl::GetCurDeviceType() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Returns 0 when nothing is connected or m_current is out of range.
    if (m_connected == 0 || m_current < 0 || m_current >= static_cast<int>(m_items.size())) return 0;
    return m_items[m_current]->device_type;
}

void CDeviceCtrl::ClearList() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_items.clear();
        m_connected = 0;
        m_hover = m_current = -1;
    }
    UpdateControl(1, 0);
}

DeviceItem CDeviceCtrl::GetItem(int index) {
    std::lock_guard<std::mutex> hold(m_lock);
    // An out-of-range index returns a default DeviceItem. Otherwise a copy is taken under the
    // lock.
    if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
    return *m_items[index];
}

void CDeviceCtrl::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int w, int) {
        // With no connected device the cache holds nothing.
        if (m_connected != 0) Render(c, w);
    });
    if (!m_focused || !m_tabStop || m_connected == 0) return;
    // The ring goes round the rows shown, not the empty rest of the control.
    CRect rows;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& item : m_items)
            if (item->state != StateHidden && !item->row.IsRectEmpty())
                rows = rows.IsRectEmpty() ? item->row : rows.Union(item->row);
    }
    // The saved rows are local to the control, so they are shifted to its position before drawing.
    rows.OffsetRect(m_rect.left, m_rect.top);
    StateControl::DrawFocusRing(cr, rows);
}

int CDeviceCtrl::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void CDeviceCtrl::Render(cairo_t* cr, int w) {
    const TextFont font = GetGDIFont();
    // The first row sits at the top of the control.
    CRect row(0, 0, w, kRowHeight);
    std::lock_guard<std::mutex> hold(m_lock);
    // Connected rows first, then the known ones, each in insertion order.
    for (int pass : {StateConnected, StateKnown}) {
        // Connected rows use frame 1 of the image and known rows frame 0.
        const int frame = pass == StateConnected ? 1 : 0;
        const uint32_t colour = pass == StateConnected ? m_textColor : kAbsentText;
        for (auto& item : m_items) {
            if (item->state != pass) continue;
            // Saves where the row was drawn, for hit testing and the focus ring.
            item->row = row;
            if (m_image && m_frameWidth > 0)
                MRender::DrawImageFrame(cr, m_image, row, frame * m_frameWidth, 0, m_frameWidth,
                                        m_frameHeight, kRowCorner);
            MRender::DrawString(cr, item->name, row, font, colour, 1, 4, false);
            row.OffsetRect(0, kRowStep);
        }
    }
}

// The caller must already hold m_lock; OnControlMouseMove takes it before calling.
int CDeviceCtrl::HitRow(CPoint pt) {
    // Rows are hit only while they are drawn: with no connected device nothing is.
    if (m_connected == 0) return -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CRect row = m_items[i]->row;
        row.OffsetRect(m_rect.left, m_rect.top);
        // Hidden items never hit, but known rows do, as well as connected ones.
        if (m_items[i]->state != StateHidden && row.PtInRect(pt)) return static_cast<int>(i);
    }
    return -1;
}

int CDeviceCtrl::OnControlMouseMove(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int old = m_hover;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_rect.PtInRect(pt)) {
            m_hover = -1;
        } else if (m_hover >= 0 && m_hover < static_cast<int>(m_items.size())) {
            CRect row = m_items[m_hover]->row;
            row.OffsetRect(m_rect.left, m_rect.top);
            if (!row.PtInRect(pt)) m_hover = HitRow(pt);
        } else {
            m_hover = HitRow(pt);
        }
    }
    SetCursorEx(m_hover >= 0 ? L"hand" : L"arrow");
    // Repaints only when the hovered row changes.
    if (m_hover != old) UpdateControl(1, 0);
    return m_rect.PtInRect(pt) ? 1 : 0;
}

int CDeviceCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    // A press counts only on a row hovered by the last move.
    if (!m_enabled || !m_rect.PtInRect(pt) || m_hover < 0) return 0;
    m_current = m_hover;
    // The index is the position in m_items, not the drawn order.
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(m_current), 0);
    return 1;
}

} // namespace TavikUI
