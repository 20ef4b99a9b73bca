// The colour field is computed, not read back from the screen, so a pick is exact at any scale.
#include "TavikUI/CColorPalette.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
// Registers an HSV picker. The left field maps saturation to x and value to y at the current hue,
// and the right strip of width kHueWidth maps hue to y, with kGap between them. Every change goes
// through Set, which clamps saturation and value, wraps hue, repaints and can send NOTIFY_COLOR
// with GetColor(). A button-down picks the area to drag. Moves with the left button held keep
// editing that area even outside it, and button-up ends the drag. DrawControl caches the field and
// strip, then draws the markers and focus ring on top on every paint.
const ControlFactory::Registrar kRegistrar(L"CColorPalette", ControlFactory::ShapeD<CColorPalette>);
} // namespace

CColorPalette::CColorPalette(MObject* parent, unsigned id, CRect rect, int visible)
    : MControlFont(parent, id, rect, L"", visible, 1, 1) {
    m_tabStop = 1;
}

CRect CColorPalette::GetFieldRect() const {
    // The field takes the full height and ends kGap before the hue strip.
    return CRect(m_rect.left, m_rect.top, m_rect.right - kHueWidth - kGap, m_rect.bottom);
}

CRect CColorPalette::GetHueRect() const {
    return CRect(m_rect.right - kHueWidth, m_rect.top, m_rect.right, m_rect.bottom);
}

void CColorPalette::SetColor(uint32_t colorref) {
    Hsv hsv = HsvFromColorref(colorref & 0xFFFFFF);
    // A grey has no hue of its own: keep the field's.
    if (hsv.s == 0) hsv.h = m_hsv.h;
    Set(hsv, false);
}

void CColorPalette::Set(Hsv hsv, bool notify) {
    hsv.s = std::clamp(hsv.s, 0.0, 1.0);
    hsv.v = std::clamp(hsv.v, 0.0, 1.0);
    // Wraps hue into [0, 360): -10 becomes 350 and 370 becomes 10.
    hsv.h = std::fmod(std::fmod(hsv.h, 360.0) + 360.0, 360.0);
    const bool changed = hsv.h != m_hsv.h || hsv.s != m_hsv.s || hsv.v != m_hsv.v;
    if (!changed) return;
    // The cached field only depends on the hue; marker moves repaint without redrawing it.
    UpdateControl(hsv.h != m_hsv.h ? 1 : 0, 0);
    m_hsv = hsv;
    if (notify) SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(GetColor()));
}

void CColorPalette::DragTo(CPoint pt) {
    Hsv hsv = m_hsv;
    if (m_drag == Drag::Field) {
        const CRect f = GetFieldRect();
        // With a 201 px field and x 100 px from its left edge, s = 100 / 200 = 0.5. The max()
        // guards fields 0 or 1 px wide, and points outside the field are clamped later by Set.
        hsv.s = static_cast<double>(pt.x - f.left) / std::max(f.Width() - 1, 1);
        // The top edge gives v = 1 and the bottom edge v = 0.
        hsv.v = 1.0 - static_cast<double>(pt.y - f.top) / std::max(f.Height() - 1, 1);
    } else if (m_drag == Drag::Hue) {
        const CRect h = GetHueRect();
        // Hue grows downward: 90 px into a 180 px strip gives 180. Clamping at 359 keeps the
        // bottom from wrapping back to red at 0.
        hsv.h = std::clamp(360.0 * (pt.y - h.top) / std::max(h.Height(), 1), 0.0, 359.0);
    }
    Set(hsv, true);
}

int CColorPalette::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // The field is tested first, and a press in neither area starts no drag.
    m_drag = GetFieldRect().PtInRect(pt) ? Drag::Field : GetHueRect().PtInRect(pt) ? Drag::Hue : Drag::None;
    if (m_drag == Drag::None) return 0;
    DragTo(pt);
    return 1;
}

int CColorPalette::OnControlMouseMove(unsigned flags, CPoint pt) {
    // A move without the left button held does nothing, even if a drag flag is left set.
    if (m_drag == Drag::None || !(flags & MK_LBUTTON)) return 0;
    DragTo(pt);
    return 1;
}

int CColorPalette::OnControlLButtonUp(unsigned, CPoint) {
    const bool was = m_drag != Drag::None;
    m_drag = Drag::None;
    // Returns 1 only if a drag was in progress.
    return was ? 1 : 0;
}

int CColorPalette::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Keys are handled here only when enabled, focused and pressed with no modifiers.
    if (!m_enabled || !m_focused || modifiers != 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    Hsv hsv = m_hsv;
    switch (key) {
    case VK_LEFT:
        // Arrow keys step saturation and value by 0.05, and Set stops them at 0 and 1.
        hsv.s -= 0.05;
        break;
    case VK_RIGHT:
        hsv.s += 0.05;
        break;
    case VK_UP:
        hsv.v += 0.05;
        break;
    case VK_DOWN:
        hsv.v -= 0.05;
        break;
    case VK_PRIOR:
        // Page Up and Page Down step hue by 10 degrees, and Set wraps the result around 360.
        hsv.h -= 10;
        break;
    case VK_NEXT:
        hsv.h += 10;
        break;
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
    Set(hsv, true);
    return 1;
}

int CColorPalette::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // A plain repaint is enough, because the focus ring is drawn outside the cache.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void CColorPalette::RenderField(cairo_t* cr, CRect f) {
    PainterState state(cr);
    cairo_rectangle(cr, f.left, f.top, f.Width(), f.Height());
    // A horizontal gradient runs from white to the pure hue. The COLORREF channels are unpacked
    // with red in the low byte.
    cairo_pattern_t* across = cairo_pattern_create_linear(f.left, 0, f.right, 0);
    const uint32_t pure = ColorrefFromHsv({m_hsv.h, 1, 1});
    cairo_pattern_add_color_stop_rgb(across, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(across, 1, (pure & 0xFF) / 255.0, ((pure >> 8) & 0xFF) / 255.0,
                                     ((pure >> 16) & 0xFF) / 255.0);
    cairo_set_source(cr, across);
    // fill_preserve keeps the rectangle path for the second fill.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(across);
    // A vertical overlay runs from transparent to black, giving value from 1 at the top to 0 at
    // the bottom.
    cairo_pattern_t* down = cairo_pattern_create_linear(0, f.top, 0, f.bottom);
    cairo_pattern_add_color_stop_rgba(down, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(down, 1, 0, 0, 0, 1);
    cairo_set_source(cr, down);
    cairo_fill(cr);
    cairo_pattern_destroy(down);
}

void CColorPalette::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int, int) {
        CRect f = GetFieldRect(), h = GetHueRect();
        // The cache surface is local to the control, so both rects are shifted to its origin.
        f.OffsetRect(-m_rect.left, -m_rect.top);
        h.OffsetRect(-m_rect.left, -m_rect.top);
        RenderField(c, f);
        cairo_pattern_t* hues = cairo_pattern_create_linear(0, h.top, 0, h.bottom);
        // Seven stops at 0, 60, ... 360 degrees, so the strip starts and ends on red.
        for (int i = 0; i <= 6; ++i) {
            const uint32_t c6 = ColorrefFromHsv({i * 60.0, 1, 1});
            cairo_pattern_add_color_stop_rgb(hues, i / 6.0, (c6 & 0xFF) / 255.0, ((c6 >> 8) & 0xFF) / 255.0,
                                             ((c6 >> 16) & 0xFF) / 255.0);
        }
        cairo_rectangle(c, h.left, h.top, h.Width(), h.Height());
        cairo_set_source(c, hues);
        cairo_fill(c);
        cairo_pattern_destroy(hues);
        // A disabled control is dimmed by a translucent overlay baked into the cache.
        if (!m_enabled) MRender::DrawColor(c, CRect(0, 0, m_rect.Width(), m_rect.Height()), 0xA0101418);
    });
    // The markers: a ring at the colour in the field and a bar across the hue strip.
    const CRect f = GetFieldRect(), h = GetHueRect();
    // Inverts the mapping in DragTo. The 0.5 offset puts the ring on the pixel centre.
    const double x = f.left + m_hsv.s * (f.Width() - 1) + 0.5,
                 y = f.top + (1 - m_hsv.v) * (f.Height() - 1) + 0.5;
    PainterState state(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
    // A dark ring on light, weakly saturated colours, and a white ring otherwise.
    MRender::SetSourceARGB(cr, m_hsv.v > 0.6 && m_hsv.s < 0.4 ? 0xFF101418 : 0xFFFFFFFF);
    cairo_stroke(cr);
    // Uses the full strip height, like DragTo, so the bar sits where the drag set it.
    const double hy = h.top + m_hsv.h / 360.0 * h.Height();
    cairo_rectangle(cr, h.left - 1.5, hy - 2, h.Width() + 3, 4);
    MRender::SetSourceARGB(cr, 0xFFFFFFFF);
    cairo_stroke(cr);
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

} // namespace TavikUI
