// The push button: press, click, hover cursor and keyboard press.
#include "TavikUI/MButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

namespace TavikUI {

namespace {
// Registers MButton with the factory under the name "MButton" during static initialisation, so the
// factory can build it from that name.
const ControlFactory::Registrar kRegistrar(L"MButton", ControlFactory::ShapeA<MButton>);
} // namespace

MButton::MButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
    : StateControl(parent, id, rect, title, visible, enabled, 4) {
    m_hAlign = 1;
    m_tabStop = 1;
    // A button created disabled starts in the disabled state, so DrawState draws its title in grey
    // from the first paint.
    m_state = m_enabled ? StateNormal : StateDisabled;
}

// Returns 0 without repainting when the name is null or the load fails; the current scale is
// passed so the icon is loaded for the display it will appear on.
int MButton::SetIconImage(const wchar_t* name, int count) {
    if (!name || !m_icon.Load(name, count, GetScale())) return 0;
    UpdateControl(1, 0);
    return 1;
}

void MButton::SetFrameSize(int corner) {
    if (corner == m_corner) return;
    m_corner = corner;
    UpdateControl(1, 0);
}

void MButton::SetTextRect(CRect rect) {
    if (rect == m_textRect) return;
    m_textRect = rect;
    UpdateControl(1, 0);
}

void MButton::DrawState(cairo_t* cr, int state, CRect box) {
    // The image is a horizontal strip with one frame per state: state index 2 with 80-pixel frames
    // is read from x = 160.
    if (m_image && m_frameWidth > 0)
        MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                m_corner);
    if (m_title.empty()) return;
    // An empty text rectangle means the title is laid out in the whole state box.
    CRect text = m_textRect.IsRectEmpty() ? box : m_textRect;
    // The title moves 1 pixel right and down while pressed, so the face looks pushed in.
    if (state == StatePressed) text.OffsetRect(1, 1);
    MRender::DrawString(cr, m_title, text, GetGDIFont(), state == StateDisabled ? 0xFF808080 : m_textColor, 1,
                        4, false);
}

int MButton::OnControlMouseMove(unsigned, CPoint pt) {
    // Hover tracking pauses while a press is held, so the pressed look stays even when the pointer
    // leaves the button.
    if (!m_enabled || m_pressed) return 0;
    const bool inside = m_rect.PtInRect(pt);
    if (m_handCursor) SetCursorEx(inside ? L"hand" : L"arrow");
    return SetState(inside ? StateHover : StateNormal);
}

int MButton::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    if (m_handCursor) SetCursorEx(L"hand");
    // m_pressed is set before NOTIFY_PRESS goes out, and the return value reports only whether the
    // look changed.
    m_pressed = true;
    int changed = SetState(StatePressed);
    SendMessageW(NOTIFY_PRESS, 0, 0);
    return changed;
}

int MButton::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const bool was_pressed = m_pressed;
    // The press flag is cleared before anything else so hover tracking resumes; a release outside
    // cancels the click and only restores the normal look.
    m_pressed = false;
    if (!m_rect.PtInRect(pt)) return SetState(StateNormal);
    int changed = SetState(StateHover);
    // A click is reported only when the press also began on this button.
    if (was_pressed) SendMessageW(NOTIFY_CLICK, 0, 0);
    return changed;
}

int MButton::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_enabled || !m_visible) return 0;
    // Space and Return belong to the button only when it has focus and no modifier is held; any
    // other key is pressed only when the base handler accepts it.
    const bool own_key = m_focused && modifiers == 0 && (key == VK_SPACE || key == VK_RETURN);
    if (!own_key && !MControlFont::OnControlKeyDown(key, repeat, modifiers)) return 0;
    KeyboardPress();
    return 1;
}

void MButton::KeyboardPress() {
    // A keyboard press sends both notifications at once, without showing a pressed state.
    SendMessageW(NOTIFY_PRESS, 0, 0);
    SendMessageW(NOTIFY_CLICK, 0, 0);
}

void MButton::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    // Any held press is dropped, so a later release does not send a click.
    m_pressed = false;
    SetState(enabled ? StateNormal : StateDisabled);
}

} // namespace TavikUI
