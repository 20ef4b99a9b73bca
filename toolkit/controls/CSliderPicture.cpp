// The slide show: a slide eases over a fixed number of animation ticks; between slides nothing ticks.
#include "TavikUI/CSliderPicture.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MRender.h"
#include "TavikUI/OwnedImage.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>
#include <cmath>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CSliderPicture", ControlFactory::ShapeC<CSliderPicture>);
} // namespace

CSliderPicture::CSliderPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_runTimer = 1;
    // A tab stop lets the control take focus for the arrow keys.
    m_tabStop = 1;
}

CSliderPicture::~CSliderPicture() = default;

void CSliderPicture::InitControl(PaintManager* manager) {
    MControlFont::InitControl(manager);
    // The animation timer is registered once the manager exists. Auto-play set earlier without a
    // manager only stored its interval and is started here.
    AddMTimer();
    if (m_autoMs) SetAutoPlay(m_autoMs);
}

bool CSliderPicture::AddImage(const wchar_t* name) {
    auto image = std::make_unique<OwnedImage>();
    // A null name or failed load adds nothing and returns false.
    if (!name || !image->Load(name, 1, GetScale())) return false;
    m_images.push_back(std::move(image));
    UpdateControl(1, 0);
    return true;
}

void CSliderPicture::ShowImage(int index) {
    const int count = GetImageCount();
    if (count == 0) return;
    // Wraps in both directions: with 4 images, -1 becomes 3 and 5 becomes 1.
    index = ((index % count) + count) % count;
    if (index == m_current) return;
    // The direction comes from comparing indices; Step overrides it for wrap-around.
    m_direction = index > m_current ? 1 : -1;
    // Without a manager, m_previous is -1: the new picture is shown at once, with no slide.
    m_previous = m_manager ? m_current : -1;
    m_current = index;
    m_tick = 0;
    // Wakes the animation timer so OnControlTimer starts counting ticks.
    if (m_manager) m_manager->WakeMTimer();
    UpdateControl(1, 0);
}

void CSliderPicture::Step(int by, bool notify) {
    const int count = GetImageCount();
    if (count < 2) return;
    // For example, 3 images with current 2 and by = 1 give target 0. ShowImage then sets direction
    // -1, which the next lines correct to 1.
    const int target = ((m_current + by) % count + count) % count;
    ShowImage(target);
    // Wrapping round from the last picture to the first still slides the way the user asked.
    m_direction = by > 0 ? 1 : -1;
    // CLICK carries the new current index.
    if (notify) SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(m_current), 0);
}

void CSliderPicture::SetAutoPlay(unsigned ms) {
    m_autoMs = ms;
    if (!m_manager) return;
    // The old timer is always killed first, so at most one auto-play timer runs; 0 ms stops
    // auto-play.
    m_manager->KillTimer(this, kAutoTimerKey);
    if (ms) m_manager->SetTimer(this, kAutoTimerKey, ms);
}

int CSliderPicture::OnControlTimer() {
    // m_previous below 0 means no slide is in progress.
    if (m_previous < 0) {
        // Not sliding: only the auto-play timer lands here.
        if (m_autoMs && GetImageCount() > 1) Step(1, false);
        return 0;
    }
    // After kSlideTicks ticks the slide ends. Returning 1 keeps the animation ticking; returning 0
    // lets it stop.
    if (++m_tick >= kSlideTicks) m_previous = -1;
    UpdateControl(1, 0);
    return m_previous >= 0 ? 1 : 0;
}

void CSliderPicture::DrawPicture(cairo_t* cr, int index, int dx) {
    if (index < 0 || index >= GetImageCount()) return;
    const OwnedImage& image = *m_images[index];
    const int w = m_rect.Width(), h = m_rect.Height();
    MRender::DrawImage(cr, image.Get(), CRect(dx, 0, dx + w, h), 0, 0, image.Width(), image.Height());
}

void CSliderPicture::DrawControl(cairo_t* cr, CRect) {
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) {
        MRender::DrawColor(c, CRect(0, 0, w, h), theme::kSurfacePressed);
        if (m_previous >= 0) {
            // Ease out: fast at first, settling into place.
            const double t = static_cast<double>(m_tick) / kSlideTicks, eased = 1 - std::pow(1 - t, 3);
            // The old picture moves out by offset while the new one follows from the side it
            // enters. For example, with w 400, direction 1 and eased 0.875, offset is 350: the old
            // picture is at -350 and the new one at 50.
            const int offset = static_cast<int>(std::lround(w * eased)) * m_direction;
            DrawPicture(c, m_previous, -offset);
            DrawPicture(c, m_current, m_direction * w - offset);
        } else {
            DrawPicture(c, m_current, 0);
        }
        const int count = GetImageCount(), dot = 8, gap = 6;
        // The row of dots is centred: 3 images give 3*8 + 2*6 = 36 pixels wide.
        int x = (w - (count * dot + (count - 1) * gap)) / 2;
        for (int i = 0; i < count; ++i, x += dot + gap) {
            PainterState state(c);
            cairo_arc(c, x + dot / 2.0, h - 12, dot / 2.0, 0, 2 * M_PI);
            // The current picture's dot is opaque; the others are translucent.
            MRender::SetSourceARGB(c, i == m_current ? 0xFFFFFFFF : 0x80FFFFFF);
            cairo_fill(c);
        }
    });
    // The focus ring is drawn on top, after the cached picture and dots.
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

int CSliderPicture::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    // A click on the left half steps back; a click on the right half steps forward.
    Step(pt.x < m_rect.left + m_rect.Width() / 2 ? -1 : 1, true);
    return 1;
}

int CSliderPicture::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Only unmodified Left and Right, while enabled and focused, step the pictures; all other keys
    // go to the base class.
    if (!m_enabled || !m_focused || modifiers != 0 || (key != VK_LEFT && key != VK_RIGHT))
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    Step(key == VK_LEFT ? -1 : 1, true);
    return 1;
}

int CSliderPicture::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Repaints only when focus actually changed, so the focus ring appears or disappears.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

} // namespace TavikUI
