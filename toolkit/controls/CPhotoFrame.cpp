// Photo frames: border, matte, then the picture centred at the largest size that fits.
#include "TavikUI/CPhotoFrame.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CPhotoFrame", ControlFactory::ShapeC<CPhotoFrame>);
constexpr int kMatte = 6;
} // namespace

CPhotoFrame::CPhotoFrame(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1), m_borderColour(theme::kBorderHot),
      m_matte(theme::kSurfacePressed) {
    // Starts with a single image frame.
    m_imageCount = 1;
}

CPhotoFrame::~CPhotoFrame() {
    // A photo loaded from a file is held here as a cairo surface and released with the frame.
    if (m_file) cairo_surface_destroy(m_file);
}

int CPhotoFrame::SetImage(const wchar_t* name, int count) {
    // A null name or a failed load returns 0 and leaves both the loaded image and any file photo
    // unchanged.
    if (!name || !m_own.Load(name, count, GetScale())) return 0;
    // A successful load discards any photo loaded from a file.
    if (m_file) cairo_surface_destroy(m_file);
    m_file = nullptr;
    UpdateControl(1, 0);
    return 1;
}

int CPhotoFrame::SetPhotoFile(const std::wstring& path) {
    cairo_surface_t* image = MRender::LoadImageFromFile(path);
    // A file that fails to load keeps the current photo and returns 0.
    if (!image) return 0;
    if (m_file) cairo_surface_destroy(m_file);
    m_file = image;
    UpdateControl(1, 0);
    return 1;
}

void CPhotoFrame::SetFrame(int width, uint32_t border, uint32_t matte) {
    // Negative widths become 0, which also skips the border fill in DrawControl.
    m_border = std::max(width, 0);
    m_borderColour = border;
    m_matte = matte;
    UpdateControl(1, 0);
}

CRect CPhotoFrame::GetPhotoRect() const {
    cairo_surface_t* photo = Photo();
    if (!photo) return {};
    const int iw = MRender::ImageWidth(photo), ih = MRender::ImageHeight(photo);
    CRect inner = m_rect;
    inner.DeflateRect(m_border + kMatte, m_border + kMatte);
    // A zero-sized image, or a frame too small to leave room inside the border and matte, yields
    // an empty rectangle, so nothing is drawn.
    if (iw <= 0 || ih <= 0 || inner.Width() <= 0 || inner.Height() <= 0) return {};
    // The larger of the two reductions wins, so both sides fit.
    const long long w1 = inner.Width(), h1 = inner.Height();
    // The products are taken in 64 bits so large images can't overflow. Width is fitted first. For
    // example, inner 200x100 with a 400x300 image gives h = 200*300/400 = 150 > 100, so h becomes
    // 100 and w becomes 100*400/300 = 133.
    int w = static_cast<int>(w1), h = static_cast<int>(w1 * ih / iw);
    if (h > h1) {
        h = static_cast<int>(h1);
        w = static_cast<int>(h1 * iw / ih);
    }
    // Centres the fitted picture in the inner area; in the example, x = left + (200 - 133)/2 =
    // left + 33.
    const int x = inner.left + (inner.Width() - w) / 2, y = inner.top + (inner.Height() - h) / 2;
    return CRect(x, y, x + w, y + h);
}

void CPhotoFrame::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) {
        if (m_border > 0) MRender::DrawRoundRectange(c, 0, 0, w, h, 4, m_borderColour);
        MRender::DrawRoundRectange(c, m_border, m_border, w - 2 * m_border, h - 2 * m_border, 3, m_matte);
        cairo_surface_t* photo = Photo();
        CRect at = GetPhotoRect();
        if (!photo || at.IsRectEmpty()) return;
        // GetPhotoRect is in window coordinates, while the cache surface starts at the control's
        // top-left, so the rectangle is shifted by the control's origin.
        at.OffsetRect(-m_rect.left, -m_rect.top);
        MRender::DrawImage(c, photo, at, 0, 0, MRender::ImageWidth(photo), MRender::ImageHeight(photo));
    });
}

} // namespace TavikUI
