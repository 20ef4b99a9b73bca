// Help buttons: the tip is the window's tooltip, shown over the button with the button's title.
#include "TavikUI/CHelpButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
// Registers a help button: an MButton with the help cursor and a tooltip that mirrors its title. A
// completed click, or a keyboard press, shows the title as the window's tooltip over the button.
// Without an image it draws a filled circle with a bold "?" that takes its colours from the state.
const ControlFactory::Registrar kRegistrar(L"CHelpButton", ControlFactory::ShapeA<CHelpButton>);
} // namespace

CHelpButton::CHelpButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                         int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {
    // Keeps the tooltip equal to the title from the start.
    m_tooltip = m_title;
    m_handCursor = false;
    SetCursorEx(L"help");
}

void CHelpButton::SetControlTitle(const wchar_t* title) {
    MButton::SetControlTitle(title);
    m_tooltip = m_title;
}

int CHelpButton::OnControlMouseMove(unsigned flags, CPoint pt) {
    const int changed = MButton::OnControlMouseMove(flags, pt);
    // The base handler may change the cursor, so the help cursor is set again afterwards.
    SetCursorEx(L"help");
    return changed;
}

void CHelpButton::ShowTip() {
    if (!m_title.empty() && m_manager) SetTooltip(m_title, m_rect);
}

int CHelpButton::OnControlLButtonUp(unsigned flags, CPoint pt) {
    // m_pressed is read before the base handler runs.
    const bool clicked = m_pressed && m_rect.PtInRect(pt);
    const int changed = MButton::OnControlLButtonUp(flags, pt);
    if (clicked) ShowTip();
    return changed;
}

void CHelpButton::KeyboardPress() {
    MButton::KeyboardPress();
    ShowTip();
}

void CHelpButton::DrawState(cairo_t* cr, int state, CRect box) {
    if (m_image && m_frameWidth > 0) {
        MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                m_corner);
        return;
    }
    // The diameter is the shorter side minus 1, centred in the box.
    const double d = std::min(box.Width(), box.Height()) - 1.0, r = d / 2;
    const double cx = box.Width() / 2.0, cy = box.Height() / 2.0;
    {
        PainterState ring(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        // Hover and pressed both use the accent fill.
        MRender::SetSourceARGB(cr, state == 1 || state == 2 ? theme::kAccent : theme::StateFill(state));
        cairo_fill_preserve(cr);
        MRender::SetSourceARGB(cr, state == 3 ? theme::kBorder : theme::kAccentHot);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    TextFont font = GetGDIFont();
    // The glyph is 70% of the diameter with a floor of 8: a 24 px box gives d = 23 and a size of
    // 16.
    font.size = std::max(8, static_cast<int>(d * 0.7));
    font.style |= FontStyleBold;
    MRender::DrawString(cr, L"?", box, font, state == 3 ? theme::kTextDisabled : theme::kText, 1, 4, false);
}

} // namespace TavikUI
