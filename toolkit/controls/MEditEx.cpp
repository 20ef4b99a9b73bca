// Edits with a clear button: the text part stops short of the button so typing never runs under it.
#include "TavikUI/MEditEx.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
// Registers the name MEditEx with the control factory, built through
// ControlFactory::ShapeA<MEditEx>.
const ControlFactory::Registrar kRegistrar(L"MEditEx", ControlFactory::ShapeA<MEditEx>);
} // namespace

// The handler MEdit set up is captured after the base constructor has run. Escape with text
// present clears it and uses the key; any other key goes to MEdit's Enter handling.
MEditEx::MEditEx(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
    : MEdit(parent, id, rect, title, visible, enabled) {
    auto enter = GetEditor().on_key;
    GetEditor().on_key = [this, enter](unsigned vk) {
        if (vk == VK_ESCAPE && !GetEditText().empty()) {
            Clear();
            return true;
        }
        return enter ? enter(vk) : false;
    };
    PlaceText();
}

// The line box is the font size plus 4, and at least 18: font 16 gives 20. The right edge stops
// kClearSize + 10 from the frame, 4 px left of the button. Because this sets a custom text rect,
// MEdit no longer takes an icon width off it.
void MEditEx::PlaceText() {
    const CRect r = m_rect;
    const int line = std::max(m_fontSize + 4, 18);
    const int top = r.top + (r.Height() - line) / 2;
    SetTextRect(CRect(r.left + TextIndent(), top, r.right - kClearSize - 10, top + line));
}

// The custom text rect is in absolute coordinates, so it is recomputed on every move or resize.
void MEditEx::SetControlRect(CRect rect) {
    MEdit::SetControlRect(rect);
    PlaceText();
}

CRect MEditEx::GetClearRect() const {
    const int top = m_rect.top + (m_rect.Height() - kClearSize) / 2;
    return CRect(m_rect.right - kClearSize - 6, top, m_rect.right - 6, top + kClearSize);
}

// The button exists only for an enabled, editable field with some text.
bool MEditEx::IsClearShown() const {
    return m_enabled && !IsReadOnly() && !GetEditText().empty();
}

// Nothing happens when the text is already empty, so no change notification is sent for it.
void MEditEx::Clear() {
    if (GetEditText().empty()) return;
    SetTitle(L"");
    SendMessageW(NOTIFY_EDIT_CHANGED, 0, 0);
}

// Only the button area is repainted when its hover changes. The result is 1 when the base state
// changed or the pointer is over the button.
int MEditEx::OnControlMouseMove(unsigned flags, CPoint pt) {
    const bool hot = IsClearShown() && GetClearRect().PtInRect(pt);
    if (hot != m_clearHot) {
        m_clearHot = hot;
        UpdateControl(GetClearRect(), 0, 0);
    }
    return MEdit::OnControlMouseMove(flags, pt) || hot;
}

// A press on the button is kept from MEdit, so the editor does not open; the release decides.
int MEditEx::OnControlLButtonDown(unsigned flags, CPoint pt) {
    if (IsClearShown() && GetClearRect().PtInRect(pt)) {
        m_clearPressed = true;
        return 1;
    }
    return MEdit::OnControlLButtonDown(flags, pt);
}

// The text is cleared only when the release is still on the button; releasing elsewhere cancels.
int MEditEx::OnControlLButtonUp(unsigned flags, CPoint pt) {
    if (!m_clearPressed) return MEdit::OnControlLButtonUp(flags, pt);
    m_clearPressed = false;
    if (GetClearRect().PtInRect(pt)) Clear();
    return 1;
}

// Drawn after the base so the button sits on top. Each arm of the cross spans a fifth of the width
// from the centre: a 15 px button gives 3 px arms.
void MEditEx::DrawControl(cairo_t* cr, CRect paint_rect) {
    MEdit::DrawControl(cr, paint_rect);
    if (!IsClearShown()) return;
    const CRect b = GetClearRect();
    const double cx = b.left + b.Width() / 2.0, cy = b.top + b.Height() / 2.0, s = b.Width() / 5.0;
    PainterState state(cr);
    cairo_arc(cr, cx, cy, b.Width() / 2.0, 0, 2 * M_PI);
    MRender::SetSourceARGB(cr, m_clearHot ? theme::kBorderHot : theme::kBorder);
    cairo_fill(cr);
    cairo_move_to(cr, cx - s, cy - s);
    cairo_line_to(cr, cx + s, cy + s);
    cairo_move_to(cr, cx + s, cy - s);
    cairo_line_to(cr, cx - s, cy + s);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    MRender::SetSourceARGB(cr, theme::kText);
    cairo_stroke(cr);
}

} // namespace TavikUI
