// The progress bar: a skin strip of two frames (track, full bar) as nine-grids, or the theme's colours.
#include "TavikUI/MProgress.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"MProgress", ControlFactory::ShapeC<MProgress>);
} // namespace

// Colours default to the theme, and two image frames are expected: the track, then the full bar.
MProgress::MProgress(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1), m_track(theme::kSurfacePressed),
      m_bar(theme::kAccent) {
    m_imageCount = 2;
    m_hAlign = 1;
    m_textColor = theme::kText;
}

bool MProgress::SetRange(int min, int max) {
    // Rejects empty or reversed ranges, so the divisions in FilledWidth and Render see m_max >
    // m_min. The position is pulled into the new range; for example, 150 becomes 100 for the range
    // 0..100.
    if (max <= min) return false;
    if (min == m_min && max == m_max) return true;
    m_min = min;
    m_max = max;
    m_pos = std::clamp(m_pos, m_min, m_max);
    UpdateControl(1, 0);
    return true;
}

int MProgress::SetPos(int pos) {
    // Out-of-range positions are clamped rather than refused. The stored value is returned, and
    // nothing is repainted when it is unchanged.
    pos = std::clamp(pos, m_min, m_max);
    if (pos == m_pos) return m_pos;
    m_pos = pos;
    UpdateControl(1, 0);
    return m_pos;
}

void MProgress::SetShowText(int on) {
    if ((on ? 1 : 0) == m_showText) return;
    m_showText = on ? 1 : 0;
    UpdateControl(1, 0);
}

void MProgress::SetBarColors(uint32_t track, uint32_t bar) {
    if (track == m_track && bar == m_bar) return;
    m_track = track;
    m_bar = bar;
    UpdateControl(1, 0);
}

int MProgress::FilledWidth(int width) const {
    // The product is taken in long long so a wide bar times a large range cannot overflow. For
    // example, width 200, range 0..50 and position 20 give 200*20/50 = 80.
    return static_cast<int>(static_cast<long long>(width) * (m_pos - m_min) / (m_max - m_min));
}

void MProgress::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) { Render(c, w, h); });
}

void MProgress::Render(cairo_t* cr, int w, int h) {
    const int filled = FilledWidth(w);
    // Corners are at most 4 px, and at most half the height on thin bars; for example, h 6 gives
    // 3.
    const int corner = std::min(4, h / 2);
    // With a skin, the second frame starts at x = m_frameWidth and is drawn over the first as a
    // full-width nine-grid, cut to the filled width by the clip.
    if (m_image && m_frameWidth > 0) {
        MRender::DrawImageFrame(cr, m_image, CRect(0, 0, w, h), 0, 0, m_frameWidth, m_frameHeight, corner);
        if (filled > 0) {
            PainterState clip(cr);
            cairo_rectangle(cr, 0, 0, filled, h);
            cairo_clip(cr);
            MRender::DrawImageFrame(cr, m_image, CRect(0, 0, w, h), m_frameWidth, 0, m_frameWidth,
                                    m_frameHeight, corner);
        }
    } else {
        MRender::DrawRoundRectange(cr, 0, 0, w, h, corner, m_track);
        if (filled > 0) {
            // The bar is the track's shape cut at the filled width, so its left end keeps the rounding.
            PainterState clip(cr);
            cairo_rectangle(cr, 0, 0, filled, h);
            cairo_clip(cr);
            MRender::DrawRoundRectange(cr, 0, 0, w, h, corner, m_enabled ? m_bar : theme::kTextDisabled);
        }
    }
    if (!m_showText) return;
    // The percentage truncates: position 2 in 0..3 gives 66.
    const int percent = static_cast<int>(100LL * (m_pos - m_min) / (m_max - m_min));
    // The title is a prefix to the percentage, and the text is centred over the whole bar.
    MRender::DrawString(cr, m_title + std::to_wstring(percent) + L"%", CRect(0, 0, w, h), GetGDIFont(),
                        m_enabled ? m_textColor : theme::kTextDisabled, 1, 4, false);
}

} // namespace TavikUI
