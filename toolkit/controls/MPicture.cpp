// Pictures: own size, tiled, stretched, nine-grid or a stretched part of the image.
#include "TavikUI/MPicture.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"MPicture", ControlFactory::ShapeC<MPicture>);
} // namespace

MPicture::MPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_imageCount = 1;
}

// Returns 0 and keeps the current picture when `name` is null or loading fails. On success it
// takes the frame count, frame width and height from the loaded image, not from `count`, and
// repaints.
int MPicture::SetImage(const wchar_t* name, int count) {
    if (!name || !m_own.Load(name, count, GetScale())) return 0;
    m_imagePath = name;
    m_imageCount = m_own.Frames();
    m_frameWidth = m_own.FrameWidth();
    m_frameHeight = m_own.Height();
    UpdateControl(1, 0);
    return 1;
}

void MPicture::SetShowMode(int mode, int corner) {
    // Repaints only on a real change. The corner size matters only in nine-grid mode, so a new
    // corner with the same non-nine-grid mode returns early and is not stored.
    if (mode == m_mode && (mode != ShowNineGrid || corner == m_corner)) return;
    m_mode = mode;
    m_corner = corner;
    UpdateControl(1, 0);
}

// Margins are kept in the order left, top, right, bottom, and setting them switches the picture to
// the margin-based nine-grid mode.
void MPicture::SetShowModeMID(int left, int top, int right, int bottom) {
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
    m_mode = ShowNineGridMID;
    UpdateControl(1, 0);
}

// The source rectangle is in image pixels. An empty rectangle makes Render draw nothing in the
// custom mode.
void MPicture::SetCustomRect(CRect source) {
    m_custom = source;
    UpdateControl(1, 0);
}

void MPicture::DrawControl(cairo_t* cr, CRect) {
    // Nothing is drawn until an image is loaded. The cached surface is w by h, so Render works in
    // local coordinates starting at (0, 0).
    if (!m_own) return;
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) { Render(c, CRect(0, 0, w, h)); });
}

void MPicture::Render(cairo_t* cr, CRect box) {
    cairo_surface_t* image = m_own.Get();
    // Every mode samples the first frame only: source x is 0 and the width is one frame, not the
    // whole strip.
    const int fw = m_frameWidth, fh = m_frameHeight;
    switch (m_mode) {
    case ShowOwnSize: {
        // Vertical: 0 top, 8 bottom, anything else centred.
        const unsigned v = m_vAlign == 0 || m_vAlign == 8 ? m_vAlign : 4;
        // Horizontal alignment values above 2 fall back to 0.
        CPoint at = MRender::GetOriginPoint(box, CSize(fw, fh), m_hAlign > 2 ? 0 : m_hAlign, v);
        MRender::DrawImage(cr, image, CRect(at.x, at.y, at.x + fw, at.y + fh), 0, 0, fw, fh);
        break;
    }
    case ShowTiled:
        // Tiles start at the origin and repeat while their start is inside the box, so the last
        // row and column may overhang it. For example, a box 250 wide with frames 100 wide gets
        // tiles at 0, 100 and 200. The fh > 0 and fw > 0 tests stop an endless loop when a frame
        // has zero size.
        for (int y = 0; y < box.bottom && fh > 0; y += fh)
            for (int x = 0; x < box.right && fw > 0; x += fw)
                MRender::DrawImage(cr, image, CRect(x, y, x + fw, y + fh), 0, 0, fw, fh);
        break;
    case ShowStretched:
        MRender::DrawImage(cr, image, box, 0, 0, fw, fh);
        break;
    case ShowNineGrid:
        MRender::DrawImageFrame(cr, image, box, 0, 0, fw, fh, m_corner);
        break;
    case ShowNineGridMID:
        MRender::DrawImageFrameMID(cr, image, box, 0, 0, fw, fh, m_margins[0], m_margins[1], m_margins[2],
                                   m_margins[3]);
        break;
    case ShowCustomSource:
        // An empty custom rectangle skips drawing rather than stretching nothing over the box.
        if (!m_custom.IsRectEmpty())
            MRender::DrawImage(cr, image, box, m_custom.left, m_custom.top, m_custom.Width(),
                               m_custom.Height());
        break;
    default:
        break;
    }
}

} // namespace TavikUI
