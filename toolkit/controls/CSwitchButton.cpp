// Switches: eight pictures like a check box (four states, off then on), drawn as a track and a knob unless a
// skin strip of eight frames is set.
#include "TavikUI/CSwitchButton.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
// Registers the class with the control factory under this name, built through
// ControlFactory::ShapeC.
const ControlFactory::Registrar kRegistrar(L"CSwitchButton", ControlFactory::ShapeC<CSwitchButton>);
} // namespace

CSwitchButton::CSwitchButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : CCheckButton(parent, id, rect, L"", visible, enabled) {}

void CSwitchButton::DrawState(cairo_t* cr, int state, CRect box) {
    // With a skin, frame number `state` of the strip is drawn at the left edge, centred
    // vertically, and nothing else is painted.
    if (m_image && m_frameWidth > 0) {
        const int y = (box.Height() - m_frameHeight) / 2;
        MRender::DrawImage(cr, m_image, CRect(0, y, m_frameWidth, y + m_frameHeight), state * m_frameWidth, 0,
                           m_frameWidth, m_frameHeight);
        return;
    }
    // States 0–3 are off and 4–7 are on. The remainder picks the look: 1 hot, 2 pressed, 3
    // disabled, 0 plain.
    const bool on = state >= 4;
    const int base = state % 4;
    // The track is at most half as high as the box is wide and twice as wide as it is high. A
    // 60×20 box gives a 40×20 track; a 30×20 box gives 30×15.
    const double h = std::min(box.Height(), box.Width() / 2), w = std::min<double>(box.Width(), h * 2);
    const double y = (box.Height() - h) / 2, r = h / 2;
    uint32_t track = on ? (base == 1   ? theme::kAccentHot
                           : base == 2 ? theme::kAccentPressed
                                       : theme::kAccent)
                        : theme::StateFill(base);
    if (base == 3) track = on ? theme::kAccentPressed : theme::kDisabled;
    // When on, one rounded rect filled with the track colour. When off, a border-coloured rounded
    // rect with the track colour drawn one pixel inside it.
    MRender::DrawRoundRectange(cr, 0, y, w, h, static_cast<int>(r), on ? track : theme::StateBorder(base));
    if (!on) MRender::DrawRoundRectange(cr, 1, y + 1, w - 2, h - 2, static_cast<int>(r - 1), track);
    PainterState knob(cr);
    // The knob is 3 pixels smaller in radius than the track's half-height, never below 1. It sits
    // at the left end when off and the right end when on.
    const double kr = r - 3, cx = on ? w - r : r;
    cairo_arc(cr, cx, y + r, std::max(kr, 1.0), 0, 2 * M_PI);
    MRender::SetSourceARGB(cr, base == 3 ? theme::kTextDisabled : theme::kText);
    cairo_fill(cr);
}

void CSwitchButton::NotifyToggle(bool) {
    // The click notice carries the new check state in lparam.
    SendMessageW(NOTIFY_CLICK, 0, m_check);
}

} // namespace TavikUI
