// Check box input: the flag toggles on a completed click or on Space/Enter while focused.
#include "TavikUI/CCheckButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

namespace TavikUI {

namespace {
// Registers the check button. Mouse and key input become a visual state through Checked(), and
// DrawState paints that state's frame from an eight-frame strip with the title beside it.
// m_pressed pairs a button-down inside the control with its button-up. A release inside after a
// press calls Activate and sends NOTIFY_CLICK. Space or Enter while focused with no modifiers, or
// a key the base class accepts, calls Activate and sends NOTIFY_CHECK with m_check.
const ControlFactory::Registrar kRegistrar(L"CCheckButton", ControlFactory::ShapeA<CCheckButton>);
constexpr uint32_t kDisabledText = 0xFE808080;
} // namespace

CCheckButton::CCheckButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                           int enabled)
    : StateControl(parent, id, rect, title, visible, enabled, 8) {
    m_tabStop = 1;
    m_vAlign = 4;
    m_imageCount = 8;
    // A disabled control starts in state 3.
    m_state = m_enabled ? 0 : 3;
}

void CCheckButton::DrawState(cairo_t* cr, int state, CRect box) {
    int fw = 0;
    if (m_image && m_frameWidth > 0) {
        fw = m_frameWidth;
        const int y = (box.Height() - m_frameHeight) / 2;
        // The source x offset picks the frame: state 2 with 16 px frames reads from x = 32.
        MRender::DrawImage(cr, m_image, CRect(0, y, fw, y + m_frameHeight), state * fw, 0, fw, m_frameHeight);
    }
    if (m_title.empty()) return;
    // States 3 and 7 both draw the title grey.
    const uint32_t colour = state == 3 || state == 7 ? kDisabledText : m_textColor;
    // The title starts 8 px past the image, or 8 px from the left when there is no image.
    MRender::DrawString(cr, m_title, CRect(fw + 8, 0, box.right, box.bottom), GetGDIFont(), colour, 0, 4,
                        false);
}

int CCheckButton::SetCheck(int check) {
    // A disabled control ignores the call and returns the current value.
    if (!m_enabled) return m_check;
    check = check ? 1 : 0;
    const bool changed = check != m_check;
    m_check = check;
    // The state is reset even when the value is unchanged, but a repaint only follows a change.
    m_state = Checked(0);
    if (changed) UpdateControl(0, 0);
    return m_check;
}

int CCheckButton::OnControlMouseMove(unsigned, CPoint pt) {
    // While pressed, moving the mouse does not change the state, so the pressed look holds during
    // a drag.
    if (!m_enabled || m_pressed) return 0;
    return SetState(Checked(m_rect.PtInRect(pt) ? 1 : 0));
}

int CCheckButton::OnControlLButtonDown(unsigned, CPoint pt) {
    // A press outside is ignored and leaves m_pressed false, so the later release counts as no
    // click.
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    m_pressed = true;
    return SetState(Checked(2));
}

int CCheckButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const bool was_pressed = m_pressed;
    m_pressed = false;
    // Releasing outside cancels: no Activate and no notification.
    if (!m_rect.PtInRect(pt)) return SetState(Checked(0));
    // A release inside without a prior press only shows hover.
    if (!was_pressed) return SetState(Checked(1));
    Activate();
    int changed = SetState(Checked(1));
    NotifyToggle(false);
    return changed;
}

int CCheckButton::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_visible) return 0;
    const bool own_key = m_focused && modifiers == 0 && (key == VK_SPACE || key == VK_RETURN);
    // Any other key is passed to the base class, and if the base class accepts it, it acts like
    // Space or Enter.
    if (!own_key && !MControlFont::OnControlKeyDown(key, repeat, modifiers)) return 0;
    Activate();
    // m_state % 4 folds the state into 0 to 3 before Checked() is applied again.
    m_state = Checked(m_state % 4);
    UpdateControl(0, 0);
    NotifyToggle(true);
    return 1;
}

void CCheckButton::NotifyToggle(bool by_key) {
    if (by_key)
        SendMessageW(NOTIFY_CHECK, 0, m_check);
    else
        SendMessageW(NOTIFY_CLICK, 0, 0);
}

void CCheckButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // Clearing m_pressed stops a release that arrives after the change from counting as a click.
    m_pressed = false;
    SetState(Checked(enabled ? 0 : 3));
}

int CCheckButton::SetControlFocus(int focus) {
    // Always a full repaint: the focus flag belongs to what the control shows.
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Repaints only when the focus actually changed. The return is always 0.
    if (old != m_focused) UpdateControl(1, 0);
    return 0;
}

} // namespace TavikUI
