// The window's tooltip and its message and progress overlay.
#include "TavikUI/WindowOverlays.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"

#include <algorithm>

namespace TavikUI {

namespace {
constexpr int kOverlayTextSize = 12;
} // namespace

// Places the tip 4 px below `over`, flipped above it when it would pass the client bottom, pushed
// left when it would pass the right edge, then kept at or past 0 on both axes. With `over` bottom
// 100 and text 14 px high, the box spans rows 104 to 124.
void WindowTooltip::Show(const std::wstring& text, CRect over) {
    if (text.empty()) {
        Clear();
        return;
    }
    m_text = text;
    m_over = over;
    // The show count rises even when there is no window, so no box is laid out.
    ++m_shows;
    if (!m_pm.GetWindow()) return;
    TextFont font{m_pm.FindTempFont(nullptr), kOverlayTextSize, FontStyleRegular};
    CSize size = MRender::GetTextBounds(m_text, font, 256);
    CRect client = m_pm.GetClientRect();
    // The box is the text size plus 10 px in width and 6 px in height.
    CRect tip(m_over.left, m_over.bottom + 4, m_over.left + size.cx + 10, m_over.bottom + 4 + size.cy + 6);
    // The flip moves the box so its bottom sits 4 px above `over`.
    if (tip.bottom > client.bottom) tip.OffsetRect(0, m_over.top - 4 - tip.bottom);
    if (tip.right > client.right) tip.OffsetRect(client.right - tip.right, 0);
    tip.OffsetRect(std::max(0, -tip.left), std::max(0, -tip.top));
    // Both the old and the new box are invalidated, so the old tip is erased when it moves.
    m_pm.InvalidateRect(m_box, 0);
    m_box = tip;
    m_pm.InvalidateRect(m_box, 0);
}

void WindowTooltip::Clear() {
    // `owner` is reset on every call, but a repaint is requested only when a tip was showing;
    // Reset below clears without any repaint.
    owner = 0;
    if (m_text.empty()) return;
    m_text.clear();
    m_pm.InvalidateRect(m_box, 0);
    m_box = CRect();
}

void WindowTooltip::Reset() {
    m_text.clear();
    m_box = CRect();
    owner = 0;
}

void WindowTooltip::Draw(cairo_t* cr, CRect paint_rect) {
    if (m_text.empty() || !m_box.Intersects(paint_rect)) return;
    TextFont font{m_pm.FindTempFont(nullptr), kOverlayTextSize, FontStyleRegular};
    CRect box = m_box;
    MRender::DrawColor(cr, box, 0xFF808080);
    // One grey pixel of border, then a white fill, then the text inset a further 4 px across and 2
    // px down.
    box.DeflateRect(1, 1);
    MRender::DrawColor(cr, box, 0xFFFFFFFF);
    box.DeflateRect(4, 2);
    MRender::DrawString(cr, m_text, box, font, 0xFF000000, 0, 0, true);
}

void MessageOverlay::SetMessage(const std::wstring& text, CRect rect, MsgLevel level) {
    const WindowHandle hwnd = m_pm.GetHwnd();
    // A new message cancels any pending show or fade, returns to full opacity and leaves progress
    // mode.
    Manager::KillTimer(hwnd, kTimerShow);
    Manager::KillTimer(hwnd, kTimerFade);
    m_alpha = 255;
    m_shownProgress = m_targetProgress = 0;
    m_text = text;
    m_level = level;
    if (rect.IsRectEmpty()) {
        CRect c = m_pm.GetClientRect();
        int mid = c.left + c.Width() / 2;
        // With no rect given, a 200 by 58 box is centred 2 px above the client bottom.
        rect = CRect(mid - 100, c.bottom - 2 - 58, mid + 100, c.bottom - 2);
    }
    m_rect = rect;
    m_pm.InvalidateRect(rect, 0);
    // After 3000 ms kTimerShow starts the fade.
    Manager::SetTimer(hwnd, kTimerShow, 3000);
}

void MessageOverlay::SetProgress(int value, const std::wstring& text, CRect rect) {
    // A repeated value is ignored; below 5 the fade is cancelled.
    if (value == m_targetProgress) return;
    const WindowHandle hwnd = m_pm.GetHwnd();
    if (value < 5) Manager::KillTimer(hwnd, kTimerFade);
    m_alpha = 255;
    m_text = text;
    m_targetProgress = value;
    if (rect.IsRectEmpty()) {
        CRect c = m_pm.GetClientRect();
        rect = CRect(c.left, c.bottom - 60, c.right, c.bottom - 2);
    }
    m_rect = rect;
    // Smaller jumps, and any decrease, are applied at once; larger ones are animated by
    // kTimerProgress at 2 per 10 ms tick, so 0 to 50 takes 25 ticks.
    if (m_targetProgress - m_shownProgress < 6) {
        m_shownProgress = m_targetProgress;
        if (m_shownProgress >= 100) Manager::SetTimer(hwnd, kTimerFade, 50);
    } else {
        Manager::SetTimer(hwnd, kTimerProgress, 10);
    }
    m_pm.InvalidateRect(rect, 0);
}

// Returns false for ids that are not its own timers.
bool MessageOverlay::OnTimer(unsigned id) {
    const WindowHandle hwnd = m_pm.GetHwnd();
    switch (id) {
    case kTimerShow:
        Manager::KillTimer(hwnd, kTimerShow);
        Manager::SetTimer(hwnd, kTimerFade, 50);
        return true;
    case kTimerFade:
        // From 255, alpha falls by 10 every 50 ms; after 24 ticks it is 15, below 20, so it is set
        // to 0 and progress is reset.
        m_alpha -= 10;
        if (m_alpha < 20) {
            m_alpha = 0;
            m_shownProgress = m_targetProgress = 0;
            Manager::KillTimer(hwnd, kTimerFade);
        }
        m_pm.InvalidateRect(m_rect, 0);
        return true;
    case kTimerProgress:
        m_shownProgress += 2;
        if (m_shownProgress >= m_targetProgress) {
            m_shownProgress = m_targetProgress;
            Manager::KillTimer(hwnd, kTimerProgress);
            // Reaching 100 starts the fade, as in SetProgress.
            if (m_shownProgress >= 100) Manager::SetTimer(hwnd, kTimerFade, 50);
        }
        m_pm.InvalidateRect(m_rect, 0);
        return true;
    default:
        return false;
    }
}

void MessageOverlay::Draw(cairo_t* cr, CRect paint_rect) {
    // Nothing is drawn once the fade has reached 10 or below.
    if (m_alpha <= 10 || m_text.empty() || !m_rect.Intersects(paint_rect)) return;
    // The clamped alpha goes into the top byte of each ARGB colour.
    const uint32_t a = static_cast<uint32_t>(std::clamp(m_alpha, 0, 255)) << 24;
    CRect r = m_rect;
    MRender::DrawColor(cr, r, a | 0xE6E6E6);
    CRect inner = r;
    inner.DeflateRect(2, 2);
    MRender::DrawColor(cr, inner, a | 0xFEFEFE);
    TextFont font{m_pm.FindTempFont(nullptr), kOverlayTextSize, FontStyleRegular};
    // Progress mode holds while either the target or the shown value is above 0.
    const bool progress = m_targetProgress > 0 || m_shownProgress > 0;
    if (!progress) {
        MRender::DrawString(cr, m_text, CRect(r.left + 5, r.top + 5, r.left + 195, r.top + 55), font,
                            a | 0x050505, 0, 4, true);
        return;
    }
    MRender::DrawString(cr, m_text, CRect(r.left + 5, r.top + 5, r.right - 5, r.top + 35), font, a | 0x050505,
                        1, 4, false);
    {
        PainterState state(cr);
        MRender::SetSourceARGB(cr, 0xC8C8C8C8);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, r.left + 10, r.bottom - 15 + 0.5);
        cairo_line_to(cr, r.right - 20, r.bottom - 15 + 0.5);
        cairo_stroke(cr);
    }
    // Fills part of the bar width, the rect width less 20 px: at 50 in a 220 px rect, 100 px.
    int width = m_shownProgress * (r.Width() - 20) / 100;
    MRender::DrawColor(cr, CRect(r.left + 10, r.bottom - 16, r.left + 10 + width, r.bottom - 13), 0xFEFFE100);
}

} // namespace TavikUI
