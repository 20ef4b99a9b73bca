// Colour wheel picking: within 65 pixels of the centre, the colour under the point is taken.
#include "TavikUI/CirclePalette.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/WheelGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CirclePalette", ControlFactory::ShapeC<CirclePalette>);
} // namespace

CirclePalette::CirclePalette(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_imageCount = 1;
    SetControlRect(rect);
}

void CirclePalette::SetControlRect(CRect rect) {
    MControlFont::SetControlRect(rect);
    // The ring starts on the colour the wheel starts with (red), not at a fixed spot of another picture.
    PlaceRing(PointOf(m_colour));
}

CPoint CirclePalette::PointOf(uint32_t colour) const {
    double hue = 0, saturation = 0, dx = 0, dy = 0;
    wheel::HueSaturationOf(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, hue, saturation);
    // The picture's wheel fills the control less its one-pixel rim; the ring of a pure colour stays just
    // inside that rim, where the picture is opaque.
    const double radius = std::min(m_rect.Width(), m_rect.Height()) / 2.0 - 1;
    wheel::OffsetOf(hue, saturation, std::max(radius, 0.0), dx, dy);
    const double distance = std::hypot(dx, dy), inside = std::max(radius - 2, 0.0);
    if (distance > inside) {
        dx *= inside / distance;
        dy *= inside / distance;
    }
    // Pixel p shows the colour of its middle, p + 0.5.
    return CPoint(static_cast<int>(std::floor(m_rect.left + m_rect.Width() / 2.0 + dx)),
                  static_cast<int>(std::floor(m_rect.top + m_rect.Height() / 2.0 + dy)));
}

void CirclePalette::SetSelectColor(uint32_t colour) {
    colour &= 0xFFFFFF;
    // A pick reports a colour whose ring is already where the pick was made.
    if (colour == m_colour) return;
    m_colour = colour;
    m_last = PointOf(colour);
    PlaceRing(m_last);
    UpdateControl(1, 0);
}

uint32_t CirclePalette::ColourAt(CPoint pt) const {
    // The wheel's own picture is read rather than the window's: what else is painted there (the ring
    // itself, a tip) must not tint the pick.
    if (!m_image || m_frameWidth <= 0 || m_rect.IsRectEmpty()) return m_colour;
    const int iw = cairo_image_surface_get_width(m_image), ih = cairo_image_surface_get_height(m_image);
    // Device pixels of the picture, whatever scale it was drawn for.
    const int x = (pt.x - m_rect.left) * (iw / std::max(m_imageCount, 1)) / m_rect.Width();
    const int y = (pt.y - m_rect.top) * ih / m_rect.Height();
    if (x < 0 || y < 0 || x >= iw || y >= ih) return m_colour;
    cairo_surface_flush(m_image);
    const auto* row = cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    const uint32_t a = p >> 24;
    if (a == 0) return m_colour;
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    const uint32_t r = un((p >> 16) & 0xFF), g = un((p >> 8) & 0xFF), b = un(p & 0xFF);
    return r | (g << 8) | (b << 16);
}

void CirclePalette::MoveThumbPos(CPoint pt) {
    const CPoint c = m_rect.CenterPoint();
    const double dx = pt.x - c.x, dy = pt.y - c.y;
    if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) > kPickRadius) return;
    m_last = pt;
    const CRect thumb(pt.x - 5, pt.y - 5, pt.x + 5, pt.y + 5);
    if (thumb == m_thumb) return;
    m_thumb = thumb;
    m_colour = ColourAt(pt);
    UpdateControl(1, 0);
    SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(m_colour));
}

int CirclePalette::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    if (m_thumb.PtInRect(pt)) m_state = 2;
    MoveThumbPos(pt);
    return 0;
}

int CirclePalette::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    if (m_state == 2 && (flags & MK_LBUTTON)) {
        if (std::abs(pt.x - m_last.x) > 5 || std::abs(pt.y - m_last.y) > 5) MoveThumbPos(pt);
        return 0;
    }
    if (!(flags & (MK_LBUTTON | MK_RBUTTON))) m_state = m_thumb.PtInRect(pt) ? 1 : 0;
    return 0;
}

int CirclePalette::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    m_state = m_thumb.PtInRect(pt) ? 1 : 0;
    return 0;
}

void CirclePalette::DrawControl(cairo_t* cr, CRect) {
    if (m_rect.IsRectEmpty()) return;
    if (m_image && m_frameWidth > 0)
        MRender::DrawImage(cr, m_image, m_rect, 0, 0, m_frameWidth, m_frameHeight);
    m_cacheValid = 1;
    PainterState state(cr);
    cairo_set_line_width(cr, 1);
    const double x = m_thumb.left, y = m_thumb.top;
    MRender::SetSourceARGB(cr, 0xFE808080);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 1 + 4, y + 1 + 4, 4, 0, 2 * M_PI);
    cairo_stroke(cr);
    MRender::SetSourceARGB(cr, 0xFEFFFFFF);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 4, y + 4, 4, 0, 2 * M_PI);
    cairo_stroke(cr);
}

} // namespace TavikUI
