// The update button: skin, title and, while an update waits, a red badge with "1".
#include "TavikUI/UpgradeButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

#include <cmath>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"UpgradeButton", ControlFactory::ShapeA<UpgradeButton>);
} // namespace

void UpgradeButton::SetUpgradeStatus(int status) {
    if (status == m_upgrade) return;
    m_upgrade = status;
    UpdateControl(1, 0);
}

void UpgradeButton::DrawState(cairo_t* cr, int state, CRect box) {
    const int w = box.Width(), h = box.Height();
    if (m_image && m_frameWidth > 0) {
        if (m_frameWidth == w && m_frameHeight == h)
            MRender::DrawImage(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight);
        else
            MRender::DrawImageFrame(cr, m_image, box, state * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                    8);
    }
    if (!m_title.empty()) {
        CRect text = box;
        if (state == StatePressed) text.OffsetRect(1, 1);
        MRender::DrawString(cr, m_title, text, GetGDIFont(),
                            state == StateDisabled ? 0xFF808080 : m_textColor, 1, 4, false);
    }
    if (!m_upgrade) return;
    // The circle goes into every picture: a digit without its badge would read as a stray mark.
    MRender::SetSourceARGB(cr, 0xFFFF0000);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - 8, 8, 8, 0, 2 * M_PI);
    cairo_fill(cr);
    TextFont badge = GetGDIFont();
    badge.size = 8;
    MRender::DrawString(cr, L"1", CRect(w - 15, 1, w + 1, 17), badge, m_textColor, 1, 4, false);
}

} // namespace TavikUI
