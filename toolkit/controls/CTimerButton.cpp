// Repeat buttons: the window's animation ticks count the delay and the repeat interval while it is held.
#include "TavikUI/CTimerButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/PaintManager.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CTimerButton", ControlFactory::ShapeA<CTimerButton>);
} // namespace

CTimerButton::CTimerButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                           int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {
    m_runTimer = 1;
}

void CTimerButton::InitControl(PaintManager* manager) {
    MButton::InitControl(manager);
    AddMTimer();
}

void CTimerButton::SetRepeatTicks(int delay, int interval) {
    m_delay = std::max(delay, 1);
    m_interval = std::max(interval, 1);
}

int CTimerButton::OnControlMouseMove(unsigned flags, CPoint pt) {
    m_inside = m_rect.PtInRect(pt);
    if (m_held) {
        // Held and dragged off the button: the repeats pause and the button looks raised until it comes back.
        return SetState(m_inside ? StatePressed : StateNormal);
    }
    return MButton::OnControlMouseMove(flags, pt);
}

int CTimerButton::OnControlLButtonDown(unsigned flags, CPoint pt) {
    const int changed = MButton::OnControlLButtonDown(flags, pt);
    if (!m_pressed) return changed;
    m_held = m_inside = true;
    m_ticks = m_repeats = 0;
    if (m_manager) m_manager->WakeMTimer();
    return changed;
}

int CTimerButton::OnControlLButtonUp(unsigned flags, CPoint pt) {
    const bool repeated = m_repeats > 0;
    m_held = false;
    if (!repeated) return MButton::OnControlLButtonUp(flags, pt);
    // The repeats were the clicks: the release only ends them.
    m_pressed = false;
    return SetState(m_rect.PtInRect(pt) ? StateHover : StateNormal);
}

void CTimerButton::SetControlEnabled(int enabled) {
    m_held = false;
    MButton::SetControlEnabled(enabled);
}

int CTimerButton::OnControlTimer() {
    if (!m_held || !m_enabled) return 0;
    if (!m_inside) return 1;
    if (++m_ticks < (m_repeats == 0 ? m_delay : m_interval)) return 1;
    m_ticks = 0;
    ++m_repeats;
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(m_repeats), 0);
    return 1;
}

} // namespace TavikUI
