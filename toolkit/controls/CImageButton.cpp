// Image buttons: the skin frame as drawn, the icon centred a little above the middle.
#include "TavikUI/CImageButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/MRender.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CImageButton", ControlFactory::ShapeA<CImageButton>);
} // namespace

CImageButton::CImageButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                           int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {}

void CImageButton::DrawState(cairo_t* cr, int state, CRect box) {
    if (m_image && m_frameWidth > 0)
        MRender::DrawImage(cr, m_image, CRect(0, 0, m_frameWidth, m_frameHeight), state * m_frameWidth, 0,
                           m_frameWidth, m_frameHeight);
    if (!m_icon) return;
    const int iw = m_icon.FrameWidth(), ih = m_icon.Height();
    const int frame = std::min(state, m_icon.Frames() - 1);
    const int x = (box.Width() - iw) / 2 + 2, y = (box.Height() - ih) / 2 - 4;
    MRender::DrawImage(cr, m_icon.Get(), CRect(x, y, x + iw, y + ih), frame * iw, 0, iw, ih);
}

int CImageButton::OnControlMouseMove(unsigned flags, CPoint pt) {
    int changed = MButton::OnControlMouseMove(flags, pt);
    if (m_balloon == AIRBLADDER_NONE || !m_manager || m_title.empty()) return changed;
    // The window's tip stands in for the balloon window: shown on entering, hidden on leaving.
    const bool inside = m_enabled && m_rect.PtInRect(pt);
    if (inside && !m_balloonShown) {
        SetTooltip(m_title, m_rect);
        m_balloonShown = true;
    } else if (!inside && m_balloonShown) {
        ClearTooltip();
        m_balloonShown = false;
    }
    return changed;
}

} // namespace TavikUI
