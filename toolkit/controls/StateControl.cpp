// State strips: every state is drawn once into the cache, so hover and press only pick another picture.
#include "TavikUI/StateControl.h"

#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <cmath>

namespace TavikUI {

// m_states is the number of pictures drawn side by side in the cache, one per state.
StateControl::StateControl(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                           int enabled, int states)
    : MControlFont(parent, id, rect, title, visible, enabled, 1), m_states(states) {}

// The cache is one strip of m_states cells, each the control's size; 80×24 with 4 states makes a
// 320×24 strip.
void StateControl::DrawControl(cairo_t* cr, CRect) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    // The strip is rebuilt when it was invalidated or when the control's size no longer matches
    // it; otherwise it is reused as it is.
    if (!m_cacheValid || !m_memDC.surface || m_memDC.cx != w * m_states || m_memDC.cy != h) {
        cairo_t* c = cairo_create(UpdateMemDC(w * m_states, h));
        // Clearing with CLEAR leaves every pixel transparent, so cells with transparent parts do
        // not keep an old picture underneath; OVER is set back before the states draw.
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        for (int i = 0; i < m_states; ++i) {
            // Each state is clipped to its own cell and its origin moved there, so DrawState
            // always paints into (0, 0, w, h) and cannot spill into a neighbour.
            PainterState cell(c);
            cairo_rectangle(c, i * w, 0, w, h);
            cairo_clip(c);
            cairo_translate(c, i * w, 0);
            DrawState(c, i, CRect(0, 0, w, h));
        }
        cairo_destroy(c);
    }
    // Only the cell that ShownPicture chooses is copied; its source x is that index times the cell
    // width.
    MRender::AlphaBlend(cr, m_rect.left, m_rect.top, w, h, m_memDC.surface, ShownPicture() * w, 0);
    // The focus ring goes over the copied picture rather than into the cache, so gaining or losing
    // focus needs no rebuild.
    if (m_focused && m_tabStop) DrawFocusRing(cr, m_rect);
}

void StateControl::DrawFocusRing(cairo_t* cr, CRect rect) {
    // Corners have a radius of 4, so a rect smaller than that on either side gets no ring.
    if (rect.Width() < 4 || rect.Height() < 4) return;
    PainterState state(cr);
    MRender::SetSourceARGB(cr, kFocusRingColour);
    cairo_set_line_width(cr, 1);
    cairo_set_dash(cr, nullptr, 0, 0);
    // The half-pixel offset puts the 1-pixel line on whole pixels, and the width and height minus
    // one keep the stroke inside the rect.
    const double r = 4, x = rect.left + 0.5, y = rect.top + 0.5, wd = rect.Width() - 1,
                 ht = rect.Height() - 1;
    cairo_new_sub_path(cr);
    // Four quarter arcs go clockwise from the top-right corner; close_path joins the last arc back
    // to the first.
    cairo_arc(cr, x + wd - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + wd - r, y + ht - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + ht - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

int StateControl::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // A repaint is asked for only when focus really changed and the control can show a ring.
    if (old != m_focused && m_tabStop) UpdateControl(0, 0);
    return 0;
}

// Returns 1 when the state changed and 0 when it was already set; the repaint only picks another
// cell from the cached strip.
int StateControl::SetState(int state) {
    if (state == m_state) return 0;
    m_state = state;
    UpdateControl(0, 0);
    return 1;
}

} // namespace TavikUI
