// A background or separator rectangle, pre-rendered over the window background it covers.
#include "TavikUI/CArea.h"

#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"

namespace TavikUI {

// The last argument, 1, makes the area responsive in MControl.
CArea::CArea(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControl(parent, id, rect, visible, enabled, 1) {}

// Renders into the control's cache only when the cache is invalid or missing, then copies that
// picture to the target with BitBlt; invalidation comes from the setters' UpdateControl(1, 0).
void CArea::DrawControl(cairo_t* cr, CRect) {
    const int w = m_rect.Width();
    const int h = m_rect.Height();
    // A zero or negative size draws nothing and leaves the cache as it was.
    if (w <= 0 || h <= 0) return;
    if (!m_cacheValid || !m_memDC.surface) {
        cairo_surface_t* cache = UpdateMemDC(w, h);
        cairo_t* c = cairo_create(cache);
        // The window picture beneath goes in first, so a translucent fill or transition shows it
        // through.
        CopyWindowBackground(c);
        CRect local(0, 0, w, h);
        // A start and end of 0 mean a plain fill, with an optional frame; any other pair draws a
        // transition in the chosen direction.
        if (m_start == 0 && m_end == 0) {
            if (m_frame) {
                MRender::DrawColor(c, local, m_frameColor);
                // The fill is shrunk by one pixel on each side so it does not paint over the
                // frame's edge.
                local.DeflateRect(1, 1);
            }
            MRender::FillSolidRect(c, local, m_fill);
        } else if (m_vertical) {
            MRender::DrawVerticalTransition(c, local, m_fill, m_start, m_end);
        } else {
            MRender::DrawHorizontalTransition(c, local, m_fill, m_start, m_end);
        }
        cairo_destroy(c);
    }
    MRender::BitBlt(cr, m_rect.left, m_rect.top, w, h, m_memDC.surface, 0, 0);
}

// True only when a cached picture exists that matches the current size and the window's scale.
bool CArea::CoversBeneath() const {
    // Without a picture of the right size the next draw reads the window beneath to make one.
    return m_cacheValid && m_memDC.surface && m_memDC.cx == m_rect.Width() && m_memDC.cy == m_rect.Height() &&
           MRender::SurfaceScale(m_memDC.surface) == GetScale();
}

void CArea::SetTransparent(int start, int end, uint32_t colour) {
    // Both ends are clamped to 0..100, so -5 becomes 0 and 150 becomes 100.
    m_start = start < 0 ? 0 : start > 100 ? 100 : start;
    m_end = end < 0 ? 0 : end > 100 ? 100 : end;
    m_fill = colour;
    UpdateControl(1, 0);
}

// The third argument is ignored.
void CArea::SetFrame(int frame, uint32_t argb, int) {
    m_frame = frame;
    m_frameColor = argb;
    UpdateControl(1, 0);
}

void CArea::SetDirection(int vertical) {
    m_vertical = vertical ? 1 : 0;
    UpdateControl(1, 0);
}

} // namespace TavikUI
