// Sign-in fields: the glyph column is drawn over the field's frame; the rest is the edit with its clear
// button.
#include "TavikUI/CLogonEdit.h"

#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <cmath>

namespace TavikUI {

CLogonEdit::CLogonEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                       int enabled)
    : MEditEx(parent, id, rect, title, visible, enabled) {
    // The bullet is set as the mask character from the start, but masking only takes effect once
    // SetLogonKind selects Password.
    SetPassWordChar(L'\u2022');
    PlaceText();
}

void CLogonEdit::SetLogonKind(LogonKind kind) {
    // Setting the same kind again returns early, skipping the password toggle and the repaint.
    if (kind == m_kind) return;
    m_kind = kind;
    EnablePassWord(kind == LogonKind::Password);
    UpdateControl(1, 0);
}

void CLogonEdit::DrawControl(cairo_t* cr, CRect paint_rect) {
    MEditEx::DrawControl(cr, paint_rect);
    // The glyph is centred in the left glyph column, one pixel to the right, and vertically on the
    // field's middle.
    const double cx = m_rect.left + kGlyphColumn / 2.0 + 1, cy = m_rect.top + m_rect.Height() / 2.0;
    PainterState state(cr);
    MRender::SetSourceARGB(cr, m_enabled ? theme::kTextDim : theme::kTextDisabled);
    cairo_set_line_width(cr, 1.5);
    // Account kind draws a filled head circle over a filled half-disc for the shoulders. Any other
    // kind draws a padlock: a filled body with a stroked shackle arc above it.
    if (m_kind == LogonKind::Account) {
        // A head over shoulders.
        cairo_arc(cr, cx, cy - 3.5, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy + 7, 6.5, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        cairo_rectangle(cr, cx - 5.5, cy - 1.5, 11, 8);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy - 2, 3.5, M_PI, 2 * M_PI);
        cairo_stroke(cr);
    }
}

} // namespace TavikUI
