// The download button: four skin states, or a progress bar with its percentage while downloading.
#include "TavikUI/DownloadButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"DownloadButton", ControlFactory::ShapeA<DownloadButton>);
} // namespace

void DownloadButton::SetDownloadProcess(int percent) {
    if (percent == m_progress) return;
    m_progress = percent;
    UpdateControl(1, 0);
}

int DownloadButton::SetIconImage(const wchar_t* name, int count) {
    return name && m_icon.Load(name, count > 0 ? count : 4, GetScale()) ? 1 : 0;
}

void DownloadButton::DrawState(cairo_t* cr, int state, CRect box) {
    if (m_progress <= 0) {
        MButton::DrawState(cr, state, box);
        return;
    }
    if (m_image && m_frameWidth > 0) {
        MRender::DrawImageFrame(cr, m_image, box, 0, 0, m_frameWidth, m_frameHeight, m_corner);
        // More than 100 percent fills the bar and no further.
        const int filled = box.Width() * std::min(m_progress, 100) / 100;
        MRender::DrawImageFrame(cr, m_image, CRect(0, 0, filled, box.Height()), m_frameWidth, 0, m_frameWidth,
                                m_frameHeight, m_corner);
    }
    MRender::DrawString(cr, std::to_wstring(m_progress) + L"%", box, GetGDIFont(), m_textColor, 1, 4, false);
}

} // namespace TavikUI
