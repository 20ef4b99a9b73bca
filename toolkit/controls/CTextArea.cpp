// Text areas: the panel's scroll bar and wheel handling, with the text itself as the content.
#include "TavikUI/CTextArea.h"

#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>

namespace TavikUI {

CTextArea::CTextArea(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
    : MPanel(parent, id, rect, visible) {
    m_title = title ? title : L"";
    m_enabled = enabled ? 1 : 0;
    m_tabStop = 1;
    m_textColor = theme::kText;
    // The virtual height comes from the wrapped title, so it is measured at once and again on
    // every change of title, rect or attachment.
    Measure();
}

void CTextArea::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager);
    // Measured again once attached, since the measurement depends on GetGDIFont.
    Measure();
}

void CTextArea::Measure() {
    // The text wraps inside the padding on both sides and leaves a column for the scroll bar. A
    // width of zero or less skips measuring, so the previous virtual height stays.
    const int width = m_rect.Width() - 2 * kPadding - kScrollThickness;
    if (width <= 0) return;
    const int height = MRender::GetTextBounds(m_title, GetGDIFont(), width).cy + 2 * kPadding;
    SetVirtualHeight(height);
    // A wheel notch moves three lines.
    m_vscroll->SetLineStep(std::max(1, GetGDIFont().size * 3));
}

void CTextArea::SetControlTitle(const wchar_t* title) {
    MPanel::SetControlTitle(title);
    Measure();
}

void CTextArea::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    Measure();
}

void CTextArea::ScrollBy(int pixels) {
    if (!IsOverflowing()) return;
    // The bar's position runs over its range; the content offset over the overflow: convert.
    const int overflow = m_virtualHeight - m_rect.Height(), range = m_vscroll->GetRange();
    if (overflow <= 0 || range <= 0) return;
    // The new content offset is kept between the top (0) and the full overflow.
    const int offset = std::clamp(GetScrollTop() + pixels, 0, overflow);
    // The offset is turned into a bar position, rounding up, so any non-zero offset gives a
    // non-zero position. Offset 50, range 100, overflow 200 gives (5000+199)/200 = 25. The control
    // repaints only when the bar reports a change.
    if (m_vscroll->SetPos(
            static_cast<int>((static_cast<long long>(offset) * range + overflow - 1) / overflow)))
        UpdateControl(0, 0);
}

void CTextArea::DrawControl(cairo_t* cr, CRect) {
    MRender::DrawRoundRectange(cr, m_rect.left + 0.5, m_rect.top + 0.5, m_rect.Width() - 1,
                               m_rect.Height() - 1, 20, theme::kBorder, 1, true, theme::kSurfacePressed);
    PainterState state(cr);
    cairo_rectangle(cr, m_rect.left + 1, m_rect.top + 1, m_rect.Width() - 2, m_rect.Height() - 2);
    cairo_clip(cr);
    // The text is drawn shifted up by the scroll offset and clipped to the inside of the border.
    const int top = m_rect.top + kPadding - GetScrollTop();
    // The text box is at least as tall as the control, so vertical placement never works in a box
    // shorter than the view.
    MRender::DrawString(cr, m_title,
                        CRect(m_rect.left + kPadding, top, m_rect.right - kPadding - kScrollThickness,
                              top + std::max(m_virtualHeight, m_rect.Height())),
                        GetGDIFont(), m_enabled ? m_textColor : theme::kTextDisabled, m_hAlign, 0, true);
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

int CTextArea::DrawSubControls(cairo_t* cr, CRect paint_rect) {
    // Only the scroll bar is a child; it sits over the text.
    if (m_vscroll->IsVisible()) m_vscroll->Draw(cr, paint_rect);
    return 1;
}

int CTextArea::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (!m_focused || modifiers != 0) return MPanel::OnControlKeyDown(key, repeat, modifiers);
    const int line = GetGDIFont().size + 4, page = std::max(line, m_rect.Height() - line);
    switch (key) {
    case VK_UP:
        ScrollBy(-line);
        return 1;
    case VK_DOWN:
        ScrollBy(line);
        return 1;
    case VK_PRIOR:
        ScrollBy(-page);
        return 1;
    case VK_NEXT:
        ScrollBy(page);
        return 1;
    case VK_HOME:
        // Home and End scroll by the whole virtual height; the clamp in ScrollBy turns that into
        // the very top or the very bottom.
        ScrollBy(-m_virtualHeight);
        return 1;
    case VK_END:
        ScrollBy(m_virtualHeight);
        return 1;
    default:
        return MPanel::OnControlKeyDown(key, repeat, modifiers);
    }
}

int CTextArea::SetControlFocus(int focus) {
    const int old = m_focused;
    MPanel::SetControlFocus(focus);
    // Repaints only when the focus actually changed, which shows or hides the focus ring.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
