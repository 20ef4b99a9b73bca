// The level meter: bars of rising height, lit up to the level; falls are animated on the window's ticks.
#include "TavikUI/MLevelCtrl.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/StateControl.h"

#include <algorithm>

namespace TavikUI {

namespace {
// Registers the name MLevelCtrl with the control factory, built through
// ControlFactory::ShapeC<MLevelCtrl>.
const ControlFactory::Registrar kRegistrar(L"MLevelCtrl", ControlFactory::ShapeC<MLevelCtrl>);
// Pixels between neighbouring bars.
constexpr int kGap = 2;
} // namespace

MLevelCtrl::MLevelCtrl(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_tabStop = 1;
    m_imageCount = 2;
}

void MLevelCtrl::InitControl(PaintManager* manager) {
    MControlFont::InitControl(manager);
    // The timer is added once here; SetLevel starts it running and OnControlTimer stops it.
    AddMTimer();
}

// At least one bar. The level and the shown bars are cut down to the new count.
void MLevelCtrl::SetBarCount(int count) {
    count = std::max(count, 1);
    if (count == m_count) return;
    m_count = count;
    m_level = std::min(m_level, m_count);
    m_shown = std::min(m_shown, m_count);
    UpdateControl(1, 0);
}

// The level is clamped to 0..m_count. A rise shows at once; a fall keeps m_shown and starts the
// timer, which lowers it one bar per kFallTicks ticks. The clamped level is returned.
int MLevelCtrl::SetLevel(int level) {
    level = std::clamp(level, 0, m_count);
    if (level == m_level) return m_level;
    m_level = level;
    if (m_level > m_shown) {
        m_shown = m_level;
        UpdateControl(1, 0);
    } else {
        m_fallTicks = 0;
        SetRunTimer(1);
    }
    return m_level;
}

// A user's choice jumps without animation and sends NOTIFY_CLICK with the level in wparam; nothing
// is sent when it is already level and shown.
void MLevelCtrl::Pick(int level) {
    level = std::clamp(level, 0, m_count);
    if (level == m_level && level == m_shown) return;
    m_level = m_shown = level;
    UpdateControl(1, 0);
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(level), 0);
}

// The timer stops itself once the shown bars reach the level, and returns 1 while a fall is still
// running.
int MLevelCtrl::OnControlTimer() {
    if (m_shown <= m_level) {
        m_runTimer = 0;
        return 0;
    }
    if (++m_fallTicks >= kFallTicks) {
        m_fallTicks = 0;
        --m_shown;
        UpdateControl(1, 0);
    }
    return 1;
}

// The top fifth of the bars gets the danger colour and the next fifth the warning colour: with 10
// bars, bars 8 and 9 are danger, 6 and 7 warning, the rest accent.
uint32_t MLevelCtrl::BarColour(int index) const {
    if (index * 5 >= m_count * 4) return theme::kDanger;
    if (index * 5 >= m_count * 3) return theme::kWarning;
    return theme::kAccent;
}

CRect MLevelCtrl::GetBarRect(int index) const {
    const int w = m_rect.Width(), h = m_rect.Height();
    // The width after the gaps is shared equally, at least 1 px per bar.
    const int bar = std::max(1, (w - kGap * (m_count - 1)) / m_count);
    // Heights rise from a third of the control to all of it.
    const int height = h / 3 + (m_count > 1 ? (h - h / 3) * index / (m_count - 1) : h - h / 3);
    const int x = m_rect.left + index * (bar + kGap);
    return CRect(x, m_rect.bottom - height, x + bar, m_rect.bottom);
}

// The level is the number of bars up to the last bar whose left edge is at or left of the point,
// so a gap counts as the bar before it. With 10 px bars and gap 2, x offset 13 gives 2. Only a
// point left of the control gives 0.
int MLevelCtrl::LevelAt(CPoint pt) const {
    if (pt.x < m_rect.left) return 0;
    for (int i = m_count - 1; i >= 0; --i)
        if (pt.x >= GetBarRect(i).left) return i + 1;
    return 0;
}

void MLevelCtrl::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int, int) {
        for (int i = 0; i < m_count; ++i) {
            CRect bar = GetBarRect(i);
            // The cache is drawn in control-local coordinates. A skin supplies the unlit frame at
            // x 0 and the lit frame at m_frameWidth.
            bar.OffsetRect(-m_rect.left, -m_rect.top);
            const bool lit = i < m_shown;
            if (m_image && m_frameWidth > 0) {
                MRender::DrawImageFrame(c, m_image, bar, lit ? m_frameWidth : 0, 0, m_frameWidth,
                                        m_frameHeight, 2);
                continue;
            }
            const uint32_t colour = !lit        ? theme::kSurfaceHot
                                    : m_enabled ? BarColour(i)
                                                : theme::kTextDisabled;
            MRender::DrawRoundRectange(c, bar.left, bar.top, bar.Width(), bar.Height(), 1, colour);
        }
    });
    // The focus ring is drawn outside the cache, straight onto the target.
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

// A drag starts only inside the control; moves then keep picking even outside, and Pick clamps.
int MLevelCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    m_dragging = true;
    Pick(LevelAt(pt));
    return 1;
}

int MLevelCtrl::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled || !m_dragging || !(flags & MK_LBUTTON)) return 0;
    Pick(LevelAt(pt));
    return 1;
}

int MLevelCtrl::OnControlLButtonUp(unsigned, CPoint) {
    const bool was = m_dragging;
    m_dragging = false;
    return was ? 1 : 0;
}

// Direction 1 lowers the level by one, and any other direction raises it.
int MLevelCtrl::OnControlScroll(int, unsigned direction, CPoint) {
    if (!m_enabled) return 0;
    Pick(m_level + (direction == 1 ? -1 : 1));
    return 1;
}

// Left and Down lower the level, Right and Up raise it, Home and End pick the extremes; Pick
// clamps the result. Other keys go to the base.
int MLevelCtrl::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_focused || modifiers != 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    switch (key) {
    case VK_LEFT:
    case VK_DOWN:
        Pick(m_level - 1);
        return 1;
    case VK_RIGHT:
    case VK_UP:
        Pick(m_level + 1);
        return 1;
    case VK_HOME:
        Pick(0);
        return 1;
    case VK_END:
        Pick(m_count);
        return 1;
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
}

int MLevelCtrl::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Repainted only when focus really changed, for the focus ring.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
