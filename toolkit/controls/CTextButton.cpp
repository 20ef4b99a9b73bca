// Text buttons: no frame unless a skin is set, the title in the colour of the state.
#include "TavikUI/CTextButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"

namespace TavikUI {

namespace {
// Registers the class with the control factory under this name, built through
// ControlFactory::ShapeA.
const ControlFactory::Registrar kRegistrar(L"CTextButton", ControlFactory::ShapeA<CTextButton>);
} // namespace

CTextButton::CTextButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                         int enabled)
    : MButton(parent, id, rect, title, visible, enabled), m_hoverColour(theme::kAccentHot),
      m_pressedColour(theme::kAccentPressed) {
    m_textColor = theme::kAccent;
}

void CTextButton::SetStateColors(uint32_t hover, uint32_t pressed) {
    // Setting the same pair again does not repaint.
    if (hover == m_hoverColour && pressed == m_pressedColour) return;
    m_hoverColour = hover;
    m_pressedColour = pressed;
    UpdateControl(1, 0);
}

void CTextButton::DrawState(cairo_t* cr, int state, CRect box) {
    // The skin frame is drawn under the title, not instead of it, so the title still follows.
    if (m_image && m_frameWidth > 0)
        MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                m_corner);
    if (m_title.empty()) return;
    // Title colours by state: normal, hover, pressed, disabled. The index is taken with `state &
    // 3`, so a state of 5 uses the hover colour.
    const uint32_t colours[] = {m_textColor, m_hoverColour, m_pressedColour, theme::kTextDisabled};
    TextFont font = GetGDIFont();
    // Hovering underlines the title on top of changing its colour.
    if (state == StateHover) font.style |= FontStyleUnderline;
    // An empty text rect means the title is laid out in the whole box.
    MRender::DrawString(cr, m_title, m_textRect.IsRectEmpty() ? box : m_textRect, font, colours[state & 3],
                        m_hAlign, m_vAlign, false);
}

} // namespace TavikUI
