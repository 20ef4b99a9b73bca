// Spin arrows: a step on press, then repeats on the window's animation ticks while the half stays held.
#include "TavikUI/MSpinButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"MSpinButton", ControlFactory::ShapeC<MSpinButton>);
} // namespace

MSpinButton::MSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_tabStop = 1;
    // Four image frames, one per state: normal, hot, pressed and disabled, matching the state
    // index in DrawHalf.
    m_imageCount = 4;
}

void MSpinButton::InitControl(PaintManager* manager) {
    MControlFont::InitControl(manager);
    // Registers for the window's animation ticks, which drive the press-and-hold repeats in
    // OnControlTimer. This happens here because the control now has its manager.
    AddMTimer();
}

bool MSpinButton::SetRange(int min, int max) {
    if (max <= min) return false;
    m_min = min;
    m_max = max;
    // The position is pulled into the new range. It repaints only if the position moved, and no
    // spin notice is sent.
    SetPos(m_pos);
    return true;
}

int MSpinButton::SetPos(int pos) {
    pos = std::clamp(pos, m_min, m_max);
    if (pos != m_pos) {
        m_pos = pos;
        UpdateControl(1, 0);
    }
    return m_pos;
}

bool MSpinButton::Step(int steps) {
    // Taken in long long so a large step count times m_step cannot overflow before clamping.
    long long next = static_cast<long long>(m_pos) + static_cast<long long>(steps) * m_step;
    // Wrapping jumps to the opposite end instead of carrying the remainder. For example, range
    // 0..10, step 3 and position 9 stepping up gives 12, which becomes 0; without wrapping it
    // clamps to 10.
    if (m_wrap && next > m_max) next = m_min;
    if (m_wrap && next < m_min) next = m_max;
    const int old = m_pos;
    SetPos(static_cast<int>(std::clamp<long long>(next, m_min, m_max)));
    if (m_pos == old) return false;
    // Returns false and sends nothing when the position did not change.
    SendMessageW(NOTIFY_SPIN, 0, 0);
    return true;
}

CRect MSpinButton::GetHalfRect(int half) const {
    CRect r = m_rect;
    if (Horizontal()) {
        const int mid = r.left + r.Width() / 2;
        // Half 1 is the right half when horizontal and the top half otherwise. The midpoint rounds
        // down, so for width 21 the right half is 11 px, while for height 21 the top half is 10
        // px.
        return half == 1 ? CRect(mid, r.top, r.right, r.bottom) : CRect(r.left, r.top, mid, r.bottom);
    }
    const int mid = r.top + r.Height() / 2;
    return half == 1 ? CRect(r.left, r.top, r.right, mid) : CRect(r.left, mid, r.right, r.bottom);
}

int MSpinButton::HalfAt(CPoint pt) const {
    if (!m_rect.PtInRect(pt)) return 0;
    // Returns 0 outside the control, 1 in the first half and 2 in the other.
    return GetHalfRect(1).PtInRect(pt) ? 1 : 2;
}

void MSpinButton::SetHot(int half, bool held) {
    if (half == m_hot && held == m_held) return;
    m_hot = half;
    m_held = held;
    UpdateControl(1, 0);
}

int MSpinButton::OnControlMouseMove(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    if (m_held) {
        // During a hold the hot half stays fixed. m_inside only records whether the pointer is
        // still over it, and OnControlTimer pauses repeats while it is not.
        m_inside = HalfAt(pt) == m_hot;
        return 1;
    }
    const int old = m_hot;
    SetHot(HalfAt(pt), false);
    return old != m_hot ? 1 : 0;
}

int MSpinButton::OnControlLButtonDown(unsigned, CPoint pt) {
    const int half = HalfAt(pt);
    if (!m_enabled || !half) return 0;
    SetHot(half, true);
    m_inside = true;
    // Resetting the counters makes the first repeat wait the longer delay after this immediate
    // step.
    m_ticks = m_repeats = 0;
    Step(half == 1 ? 1 : -1);
    // Wakes the tick source so repeats start even if it was idle.
    if (m_manager) m_manager->WakeMTimer();
    return 1;
}

int MSpinButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_held) return 0;
    // Releasing ends the hold and highlights whichever half is now under the pointer, or none.
    SetHot(HalfAt(pt), false);
    return 1;
}

int MSpinButton::OnControlTimer() {
    if (!m_held || !m_enabled) return 0;
    if (!m_inside) return 1;
    // Ticks spent with the pointer outside are not counted, so the delay resumes where it stopped.
    // The first repeat comes after kDelayTicks ticks and each later one after kRepeatTicks.
    if (++m_ticks < (m_repeats == 0 ? kDelayTicks : kRepeatTicks)) return 1;
    m_ticks = 0;
    ++m_repeats;
    Step(m_hot == 1 ? 1 : -1);
    return 1;
}

int MSpinButton::OnControlScroll(int, unsigned direction, CPoint) {
    if (!m_enabled) return 0;
    // Wheel direction 1 steps down; any other direction steps up.
    Step(direction == 1 ? -1 : 1);
    return 1;
}

int MSpinButton::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_focused || modifiers != 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    switch (key) {
    case VK_UP:
    case VK_RIGHT:
        Step(1);
        return 1;
    case VK_DOWN:
    case VK_LEFT:
        Step(-1);
        return 1;
    case VK_PRIOR:
        // Page keys move by ten steps, so ten times m_step.
        Step(10);
        return 1;
    case VK_NEXT:
        Step(-10);
        return 1;
    case VK_HOME:
    case VK_END: {
        const int old = m_pos;
        // Home and End jump to the range ends without wrapping and notify only when the position
        // actually moved.
        SetPos(key == VK_HOME ? m_min : m_max);
        if (m_pos != old) SendMessageW(NOTIFY_SPIN, 0, 0);
        return 1;
    }
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
}

int MSpinButton::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void MSpinButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // Any hold or hover is dropped, so OnControlTimer stops repeating and a re-enabled control
    // starts unhighlighted.
    m_held = false;
    m_hot = 0;
}

void MSpinButton::DrawHalf(cairo_t* cr, int half, CRect box) {
    // State 3 is disabled, 2 is this half pressed, 1 is this half hovered and 0 is everything
    // else.
    const int state = !m_enabled ? 3 : m_hot != half ? 0 : m_held ? 2 : 1;
    if (m_image && m_frameWidth > 0) {
        // The skin holds the up arrow's four states; the down arrow is the same picture upside down.
        PainterState turned(cr);
        if (half == 2) {
            // Rotations are about the box centre: the second half turns 180 degrees when vertical
            // and -90 when horizontal, while the first half turns 90 only when horizontal.
            cairo_translate(cr, box.left + box.Width() / 2.0, box.top + box.Height() / 2.0);
            cairo_rotate(cr, Horizontal() ? -M_PI / 2 : M_PI);
            cairo_translate(cr, -(box.left + box.Width() / 2.0), -(box.top + box.Height() / 2.0));
        } else if (Horizontal()) {
            cairo_translate(cr, box.left + box.Width() / 2.0, box.top + box.Height() / 2.0);
            cairo_rotate(cr, M_PI / 2);
            cairo_translate(cr, -(box.left + box.Width() / 2.0), -(box.top + box.Height() / 2.0));
        }
        MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight, 3);
        return;
    }
    // The half-pixel inset keeps the 1 px border on whole pixels.
    MRender::DrawRoundRectange(cr, box.left + 0.5, box.top + 0.5, box.Width() - 1, box.Height() - 1, 6,
                               theme::StateBorder(state), 1, true, theme::StateFill(state));
    const double cx = box.left + box.Width() / 2.0, cy = box.top + box.Height() / 2.0;
    // The chevron is a quarter of the box's shorter side, at least 2. For example, a 20 by 30 box
    // gives s = 5.
    const double s = std::max(2.0, std::min(box.Width(), box.Height()) / 4.0);
    PainterState arrow(cr);
    cairo_translate(cr, cx, cy);
    // The chevron is built pointing up. Cairo's positive angle turns clockwise on screen, so half
    // 1 points right when horizontal, and the other half points left or down.
    const double turn = Horizontal() ? (half == 1 ? M_PI / 2 : -M_PI / 2) : (half == 1 ? 0 : M_PI);
    cairo_rotate(cr, turn);
    cairo_move_to(cr, -s, s / 2);
    cairo_line_to(cr, 0, -s / 2);
    cairo_line_to(cr, s, s / 2);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    MRender::SetSourceARGB(cr, state == 3 ? theme::kTextDisabled : theme::kText);
    cairo_stroke(cr);
}

void MSpinButton::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int, int) {
        for (int half : {1, 2}) {
            CRect box = GetHalfRect(half);
            // Halves are drawn into the cached surface, so their window rectangles are shifted to
            // local coordinates.
            box.OffsetRect(-m_rect.left, -m_rect.top);
            DrawHalf(c, half, box);
        }
    });
    // The focus ring is drawn outside the cache, straight in window coordinates.
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

} // namespace TavikUI
