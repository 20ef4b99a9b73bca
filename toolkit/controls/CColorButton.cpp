// Colour buttons: a press checks the swatch and clears the rest of its group.
#include "TavikUI/CColorButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"

namespace TavikUI {

namespace {
// Registers the colour swatch button, which has four states and draws in one of three styles: a
// bordered swatch, an image, or a plain inset fill. States other than 0 add an outline. Checking
// it by a press, a key or SetCheck clears m_check and m_state on every other visible, enabled
// sibling of class "ColorButton" in the same m_group. Siblings come from the parent control's list
// or else the manager's. A press sends NOTIFY_PRESS at once. A click sends NOTIFY_CLICK on release
// inside after a press, and keys send both.
const ControlFactory::Registrar kRegistrar(L"CColorButton", ControlFactory::ShapeC<CColorButton>);
} // namespace

CColorButton::CColorButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : StateControl(parent, id, rect, L"", visible, enabled, 4) {
    m_tabStop = 1;
    m_state = m_enabled ? 0 : 3;
}

void CColorButton::SetColor(uint32_t colorref) {
    // Setting the same colour does not repaint.
    if (colorref == m_color) return;
    m_color = colorref;
    UpdateControl(1, 0);
}

void CColorButton::SetVisibleBorder(int on) {
    // Any nonzero value counts as 1, so repeated calls compare correctly.
    on = on ? 1 : 0;
    if (on == m_border) return;
    m_border = on;
    UpdateControl(1, 0);
}

void CColorButton::DrawState(cairo_t* cr, int state, CRect box) {
    // Border mode draws a 1 px light ring, a 2 px dark ring and the colour inset 3 px. It returns
    // before the state outline, so this mode shows no hover or pressed mark.
    if (m_border) {
        MRender::FillSolidRect(cr, box, 0xEBEBEB);
        CRect inner = box;
        inner.DeflateRect(1, 1);
        MRender::FillSolidRect(cr, inner, 0x050505);
        inner.DeflateRect(2, 2);
        MRender::FillSolidRect(cr, inner, m_color);
        return;
    }
    if (m_image && m_frameWidth > 0) {
        // The image is stretched over the whole box from frame 0 only, whatever the state.
        MRender::DrawImage(cr, m_image, box, 0, 0, m_frameWidth, m_frameHeight);
    } else {
        CRect inner = box;
        inner.DeflateRect(2, 2);
        MRender::FillSolidRect(cr, inner, m_color);
    }
    if (state == 0) return;
    // A disabled control gets a grey outline; hover and pressed get a near-white one.
    MRender::SetSourceARGB(cr, state == 3 ? 0xFF808080 : 0xFFF5F5F5);
    cairo_set_line_width(cr, 2);
    // A 2 px line centred 1 px in from the edge keeps the whole stroke inside the box.
    cairo_rectangle(cr, 1, 1, box.Width() - 2, box.Height() - 2);
    cairo_stroke(cr);
}

int CColorButton::SetCheck(int check) {
    if (!m_enabled) return m_check;
    check = check ? 1 : 0;
    const bool changed = check != m_check;
    m_check = check;
    // The state follows the value: 2 when checked, 0 when not.
    m_state = check ? 2 : 0;
    if (changed) {
        // Siblings are cleared only when the value changes, so re-checking a checked swatch leaves
        // the group alone.
        ResetGroupCheck();
        UpdateControl(0, 0);
    }
    return m_check;
}

void CColorButton::ResetGroupCheck() {
    const ControlList* siblings = nullptr;
    // Uses the parent's controls when the parent is an MControl, otherwise the manager's top-level
    // list. With neither, nothing is cleared.
    if (auto* parent = dynamic_cast<MControl*>(m_parent))
        siblings = &parent->GetControls();
    else if (m_manager)
        siblings = &m_manager->GetControls();
    if (!siblings) return;
    for (const auto& c : *siblings) {
        if (c.get() == this || !c->IsClass(L"ColorButton") || !c->IsVisible() || !c->IsEnabled()) continue;
        // The cast relies on the IsClass check just above.
        auto* other = static_cast<CColorButton*>(c.get());
        // Skips swatches of other groups and ones already clear (unchecked and in state 0), which
        // saves needless repaints.
        if (other->m_group != m_group || (!other->m_check && other->m_state == 0)) continue;
        other->m_check = 0;
        other->m_state = 0;
        other->UpdateControl(0, 0);
    }
}

void CColorButton::Check() {
    // Sets only the value and clears the group. m_state and the repaint are left to the caller.
    m_check = 1;
    ResetGroupCheck();
}

int CColorButton::OnControlMouseMove(unsigned, CPoint pt) {
    if (!m_enabled || m_pressed) return 0;
    const bool inside = m_rect.PtInRect(pt);
    SetCursorEx(inside ? L"hand" : L"arrow");
    return SetState(inside ? 1 : 0);
}

int CColorButton::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    SetCursorEx(L"hand");
    m_pressed = true;
    int changed = SetState(2);
    // The swatch is checked on button-down, not on release.
    Check();
    SendMessageW(NOTIFY_PRESS, 0, 0);
    return changed;
}

int CColorButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const bool was_pressed = m_pressed;
    m_pressed = false;
    // Releasing outside restores the normal look but sends no click.
    if (!m_rect.PtInRect(pt)) return SetState(0);
    int changed = SetState(1);
    // A click is reported only if the press began inside.
    if (was_pressed) SendMessageW(NOTIFY_CLICK, 0, 0);
    return changed;
}

int CColorButton::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_visible) return 0;
    const bool own_key = m_focused && modifiers == 0 && (key == VK_SPACE || key == VK_RETURN);
    if (!own_key && !MControlFont::OnControlKeyDown(key, repeat, modifiers)) return 0;
    // The key path checks and repaints but leaves m_state as it was.
    Check();
    UpdateControl(0, 0);
    SendMessageW(NOTIFY_PRESS, 0, 0);
    SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

void CColorButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    m_pressed = false;
    SetState(enabled ? 0 : 3);
}

} // namespace TavikUI
