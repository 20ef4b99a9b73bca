// Icon buttons: the icon and the title centred together as one group, the icon frame following the state.
#include "TavikUI/CIconButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CIconButton", ControlFactory::ShapeA<CIconButton>);
} // namespace

CIconButton::CIconButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                         int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {}

// Draws one state. With a loaded image that has a frame width, the state's frame of the skin is
// drawn; otherwise a themed rounded box is drawn. The icon and the title are then placed on top as
// a single centred group.
void CIconButton::DrawState(cairo_t* cr, int state, CRect box) {
    if (m_image && m_frameWidth > 0)
        MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                m_corner);
    else
        MRender::DrawRoundRectange(cr, 0.5, 0.5, box.Width() - 1, box.Height() - 1, 10,
                                   theme::StateBorder(state), 1, true, theme::StateFill(state));
    const TextFont font = GetGDIFont();
    const int iw = m_icon ? m_icon.FrameWidth() : 0, ih = m_icon ? m_icon.Height() : 0;
    const int tw = m_title.empty() ? 0 : MRender::GetTextBounds(m_title, font).cx;
    // The gap counts only when both an icon and a title are present. For example, a 16-wide icon
    // and a 40-wide title give a group of 16 + kIconGap + 40, while an icon alone gives just 16.
    const int group = iw + (iw && tw ? kIconGap : 0) + tw;
    int x = std::max(0, (box.Width() - group) / 2) + (state == StatePressed ? 1 : 0);
    const int dy = state == StatePressed ? 1 : 0;
    if (m_icon) {
        const int y = (box.Height() - ih) / 2 + dy;
        MRender::DrawImage(cr, m_icon.Get(), CRect(x, y, x + iw, y + ih),
                           std::min(state, m_icon.Frames() - 1) * iw, 0, iw, ih);
        // x advances past the gap even without a title; that is harmless because the title is
        // drawn only when tw is non-zero.
        x += iw + kIconGap;
    }
    if (tw)
        MRender::DrawString(cr, m_title, CRect(x, dy, box.right, box.bottom + dy), font,
                            state == StateDisabled ? theme::kTextDisabled : m_textColor, 0, 4, false);
}

} // namespace TavikUI
