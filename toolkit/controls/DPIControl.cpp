// The stage scale: a track along the middle, markers with their values above, the current one in the accent.
#include "TavikUI/DPIControl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

// m_tabStop lets keyboard focus reach the control, which matters because OnControlKeyDown only
// acts while the control is focused.
DPIControl::DPIControl(MObject* parent, unsigned id, CRect rect, int visible)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_tabStop = 1;
    m_textColor = theme::kText;
    m_fontSize = 12;
}

// Rejects max <= min because XOf divides by m_max - m_min, and rejects step < 1 because Snap
// divides by m_step. Existing stage values are snapped again into the new range; the current index
// is left unchanged.
bool DPIControl::SetRange(int min, int max, int step) {
    if (max <= min || step < 1) return false;
    m_min = min;
    m_max = max;
    m_step = step;
    for (int& v : m_values)
        v = Snap(v);
    UpdateControl(1, 0);
    return true;
}

// Rounds to the nearest multiple of the step counted from m_min, then clamps. With min 100 and
// step 50, 420 gives 320/50 = 6.4, rounded to 6, so 400. 425 gives 6.5, which lround takes to 7,
// so 450. If max is off the step grid, clamping can return max itself, as with max 820.
int DPIControl::Snap(int value) const {
    const int snapped =
        m_min + static_cast<int>(std::lround(static_cast<double>(value - m_min) / m_step)) * m_step;
    return std::clamp(snapped, m_min, m_max);
}

// Each value is snapped first. The current index survives if it is still in range, falls back to 0
// otherwise, and is -1 only when the list is empty.
void DPIControl::SetStages(std::vector<int> values) {
    for (int& v : values)
        v = Snap(v);
    m_values = std::move(values);
    if (m_current >= static_cast<int>(m_values.size())) m_current = m_values.empty() ? -1 : 0;
    if (m_current < 0 && !m_values.empty()) m_current = 0;
    UpdateControl(1, 0);
}

// Sends no notification, so the Up/Down key path sends NOTIFY_CLICK itself after a successful
// change.
bool DPIControl::SetCurrentStage(int stage) {
    if (stage < 0 || stage >= static_cast<int>(m_values.size())) return false;
    if (stage != m_current) {
        m_current = stage;
        UpdateControl(1, 0);
    }
    return true;
}

// Unlike MoveCurrent, changing a value here sends no NOTIFY_SCROLL.
bool DPIControl::SetStageValue(int stage, int value) {
    if (stage < 0 || stage >= static_cast<int>(m_values.size())) return false;
    value = Snap(value);
    if (value != m_values[stage]) {
        m_values[stage] = value;
        UpdateControl(1, 0);
    }
    return true;
}

int DPIControl::XOf(int value) const {
    const int left = m_rect.left + kSide, width = m_rect.Width() - 2 * kSide;
    // The product is computed in long long so that a wide track times a large value range cannot
    // overflow int. For a track 200 wide with range 100..1100, value 600 lands 100 pixels from the
    // track's left end.
    return left + static_cast<int>(static_cast<long long>(width) * (value - m_min) / (m_max - m_min));
}

int DPIControl::ValueAt(int x) const {
    // The inverse of XOf. Width is held at 1 or more so a tiny rect cannot divide by zero; points
    // beyond the track ends give values outside the range, which Snap clamps.
    const int left = m_rect.left + kSide, width = std::max(1, m_rect.Width() - 2 * kSide);
    return Snap(m_min + static_cast<int>(static_cast<long long>(x - left) * (m_max - m_min) / width));
}

CRect DPIControl::GetMarkerRect(int stage) const {
    if (stage < 0 || stage >= static_cast<int>(m_values.size())) return {};
    // Returns window coordinates: markers sit on the track line two thirds of the way down. An
    // out-of-range stage yields an empty rect.
    const int x = XOf(m_values[stage]), y = m_rect.top + m_rect.Height() * 2 / 3;
    return CRect(x - kMarker / 2, y - kMarker / 2, x + kMarker / 2, y + kMarker / 2);
}

// Shared by dragging and the arrow keys. NOTIFY_SCROLL carries the new value and the stage index,
// and goes out only when snapping actually changed the value, so a press at either end of the
// range sends nothing.
void DPIControl::MoveCurrent(int value) {
    if (m_current < 0) return;
    value = Snap(value);
    if (value == m_values[m_current]) return;
    m_values[m_current] = value;
    UpdateControl(1, 0);
    SendMessageW(NOTIFY_SCROLL, static_cast<unsigned>(value), m_current);
}

void DPIControl::DrawControl(cairo_t* cr, CRect) {
    // The cache callback draws in control-local coordinates, which is why marker rects are shifted
    // by m_rect's origin; the focus ring is drawn afterwards straight onto cr.
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) {
        const int y = h * 2 / 3;
        MRender::DrawRoundRectange(c, kSide, y - 2, w - 2 * kSide, 4, 2, theme::kSurfaceHot);
        const TextFont font = GetGDIFont();
        for (int i = 0; i < static_cast<int>(m_values.size()); ++i) {
            CRect m = GetMarkerRect(i);
            m.OffsetRect(-m_rect.left, -m_rect.top);
            const bool current = i == m_current;
            PainterState state(c);
            // The current marker uses the full radius; the others are drawn 2 pixels smaller.
            cairo_arc(c, m.left + m.Width() / 2.0, m.top + m.Height() / 2.0,
                      m.Width() / 2.0 - (current ? 0 : 2), 0, 2 * M_PI);
            MRender::SetSourceARGB(c, !m_enabled ? theme::kTextDisabled
                                      : current  ? theme::kAccentHot
                                                 : theme::kBorderHot);
            cairo_fill(c);
            // The label box runs from the control's top to 2 pixels above the marker, 30 pixels
            // wider on each side so long numbers are not cut off.
            const CRect label(m.left - 30, 0, m.right + 30, m.top - 2);
            MRender::DrawString(c, std::to_wstring(m_values[i]), label, font,
                                current ? m_textColor : theme::kTextDim, 1, 8, false);
        }
    });
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

int DPIControl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // Walks backwards because later markers are painted over earlier ones, so the topmost marker
    // under the point wins. The hit area is 3 pixels larger all round. Pressing the current marker
    // starts a drag without a message; a press off every marker returns 0 and moves nothing.
    for (int i = static_cast<int>(m_values.size()) - 1; i >= 0; --i) {
        CRect m = GetMarkerRect(i);
        m.InflateRect(3, 3);
        if (!m.PtInRect(pt)) continue;
        if (i != m_current) {
            m_current = i;
            UpdateControl(1, 0);
            SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(i), 0);
        }
        m_dragging = true;
        return 1;
    }
    return 0;
}

int DPIControl::OnControlMouseMove(unsigned flags, CPoint pt) {
    // Moves only during a drag begun on a marker, and only while the left button is still held.
    if (!m_dragging || !(flags & MK_LBUTTON)) return 0;
    MoveCurrent(ValueAt(pt.x));
    return 1;
}

int DPIControl::OnControlLButtonUp(unsigned, CPoint) {
    // Returns 1 only when a drag actually ended, so ordinary releases are passed on.
    const bool was = m_dragging;
    m_dragging = false;
    return was ? 1 : 0;
}

int DPIControl::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Any modifier, or having no stage, hands the key to the base class.
    if (!m_enabled || !m_focused || modifiers != 0 || m_current < 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    const int count = static_cast<int>(m_values.size());
    switch (key) {
    case VK_LEFT:
        MoveCurrent(m_values[m_current] - m_step);
        return 1;
    case VK_RIGHT:
        MoveCurrent(m_values[m_current] + m_step);
        return 1;
    case VK_UP:
    case VK_DOWN: {
        // Up and Down wrap around. With three stages, Down from stage 0 gives (0 - 1 + 3) % 3 = 2.
        const int next = (m_current + (key == VK_UP ? 1 : -1) + count) % count;
        if (SetCurrentStage(next)) SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(next), 0);
        return 1;
    }
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
}

int DPIControl::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Redraws only when focus really changed, since the focus ring depends on it.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
