// The slider: value to thumb position and back, dragging, wheel steps and arrow keys.
#include "TavikUI/MSlider.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/StateControl.h"

#include <algorithm>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"MSlider", ControlFactory::ShapeC<MSlider>);
} // namespace

MSlider::MSlider(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_textColor = 0xFF050505;
    m_hAlign = 1;
    m_vAlign = 4;
    m_tabStop = 1;
    m_imageCount = 1;
    // The thumb is placed at once so m_thumb is valid before any hit test or draw.
    PlaceThumb();
}

void MSlider::PlaceThumb() {
    const int range = m_maxProgress - m_minProgress;
    // The free width is the distance the thumb's left edge can travel inside the control.
    const int free = m_rect.Width() - m_thumbSize.cx;
    // An empty or reversed range leaves the thumb at the start instead of dividing by zero.
    int x =
        range > 0 ? static_cast<int>(static_cast<long long>(free) * (m_value - m_minProgress) / range) : 0;
    // Also turns negative results, from a thumb wider than the control, into 0. For example, width
    // 200, thumb 20 (free 180), range 0..100 and value 50 give x = 90.
    if (x < 1) x = 0;
    x = std::min(x, std::max(free, 0));
    // The thumb rectangle is in control-local coordinates with its top at 0. OnThumb and
    // DrawControl add the control origin.
    m_thumb = CRect(x, 0, x + m_thumbSize.cx, m_thumbSize.cy);
}

int MSlider::SetProgress(int value) {
    if (value > m_maxProgress) value = m_maxProgress;
    // Values above the maximum are capped, but negative or unchanged values leave everything as it
    // is. No notification is sent; OnControlScroll and OnControlKeyDown send their own.
    if (value < 0 || value == m_value) return m_value;
    m_value = value;
    PlaceThumb();
    UpdateControl(1, 0);
    return m_value;
}

void MSlider::SetShowText(int on) {
    m_showText = on ? 1 : 0;
    UpdateControl(1, 0);
}

int MSlider::SetThumbImage(const wchar_t* name) {
    if (!m_manager || !name) return 0;
    ImgResInfo* info = m_manager->AddImgResInfo(name, 4);
    if (!info) return 0;
    m_thumbImage = info->image;
    m_thumbFrameWidth = info->frame_width;
    // The thumb size is one frame of the skin. DrawControl picks frames by m_thumbFrameWidth to
    // show the state.
    m_thumbSize = CSize(info->frame_width, info->height);
    PlaceThumb();
    UpdateControl(1, 0);
    return 1;
}

void MSlider::SetControlRect(CRect rect) {
    MControlFont::SetControlRect(rect);
    // The free width depends on the control width, so the thumb must be placed again after a
    // resize.
    PlaceThumb();
}

bool MSlider::OnThumb(CPoint pt) const {
    CRect thumb = m_thumb;
    thumb.OffsetRect(m_rect.left, m_rect.top);
    return thumb.PtInRect(pt);
}

void MSlider::MoveThumbPos(CPoint pt) {
    const int range = m_maxProgress - m_minProgress;
    const int free = m_rect.Width() - m_thumbSize.cx;
    // The pointer's offset is spread over range + 1 values. For example, free 180, range 0..100
    // and an offset of 90 give 90*101/180 = 50. The clamp covers points left of the control or
    // past the last value.
    if (free <= 0 || range < 0) return;
    int value =
        static_cast<int>(static_cast<long long>(pt.x - m_rect.left) * (range + 1) / free) + m_minProgress;
    value = std::clamp(value, m_minProgress, m_maxProgress);
    if (value == m_value) return;
    m_value = value;
    PlaceThumb();
    UpdateControl(1, 0);
    // Only a changed value is reported, with the new value in wparam.
    SendMessageW(NOTIFY_SCROLL, static_cast<unsigned>(m_value), 0);
}

void MSlider::SetState(int state) {
    // m_cacheValid is set by DrawControl, so until the first draw even an unchanged state
    // repaints.
    if (state == m_state && m_cacheValid) return;
    m_state = state;
    UpdateControl(1, 0);
}

int MSlider::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    // State 2 is the drag begun by a button press. It follows the pointer while the left button
    // stays down.
    if (m_state == 2 && (flags & MK_LBUTTON)) {
        MoveThumbPos(pt);
        return 1;
    }
    // While a button is held outside a drag, the hover state is left alone.
    if (flags & (MK_LBUTTON | MK_RBUTTON)) return 0;
    const int old = m_state;
    SetState(OnThumb(pt) ? 1 : 0);
    return old != m_state ? 1 : 0;
}

int MSlider::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    // A press on the thumb starts a drag at once. A press on the track first jumps the value to
    // the pointer and starts a drag only if the moved thumb ends up under it.
    if (OnThumb(pt)) {
        SetState(2);
        MoveThumbPos(pt);
    } else {
        MoveThumbPos(pt);
        if (OnThumb(pt)) SetState(2);
    }
    return 1;
}

int MSlider::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    SetState(OnThumb(pt) ? 1 : 0);
    // The click notice is sent on every release, including releases that changed nothing.
    SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

int MSlider::OnControlScroll(int, unsigned direction, CPoint) {
    if (!m_enabled) return 0;
    // Wheel direction 1 lowers the value by one; any other direction raises it.
    const int value = std::clamp(m_value + (direction == 1 ? -1 : 1), m_minProgress, m_maxProgress);
    if (value == m_value) return 1;
    SetProgress(value);
    SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

int MSlider::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Arrow, Home and End keys are handled only when the slider is enabled, focused and no
    // modifier is held.
    if (!m_enabled || !m_focused || modifiers != 0)
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    int value = m_value;
    switch (key) {
    case VK_LEFT:
    case VK_DOWN:
        --value;
        break;
    case VK_RIGHT:
    case VK_UP:
        ++value;
        break;
    case VK_HOME:
        value = m_minProgress;
        break;
    case VK_END:
        value = m_maxProgress;
        break;
    default:
        return MControlFont::OnControlKeyDown(key, repeat, modifiers);
    }
    value = std::clamp(value, m_minProgress, m_maxProgress);
    if (value != m_value) {
        // A key step reads to the parent as a drag that ended: the value, then the release.
        SetProgress(value);
        SendMessageW(NOTIFY_SCROLL, static_cast<unsigned>(m_value), 0);
        SendMessageW(NOTIFY_CLICK, 0, 0);
    }
    return 1;
}

int MSlider::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Only a change of focus repaints, to show or clear the focus ring.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void MSlider::DrawControl(cairo_t* cr, CRect) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    // The slider draws straight to the window in m_rect coordinates, not through a cache.
    m_cacheValid = 1;
    const int left = m_rect.left, top = m_rect.top;
    if (m_image && m_frameWidth > 0) {
        // The track image is split in two: the lower half is the empty track, 12 px in from the
        // left, 15 px down and w - 20 wide, and the upper half is the filled part.
        const int half = m_frameHeight / 2;
        MRender::DrawImage(cr, m_image, CRect(left + 12, top + 15, left + 12 + (w - 20), top + 15 + half), 0,
                           half, m_frameWidth, half);
        if (m_thumbImage && m_minProgress < m_maxProgress) {
            // The filled part runs under the thumb but stops where the empty track does: near the maximum
            // it would otherwise stick out past the track's end, or past the control itself.
            const int x = m_thumb.left;
            // For example, with w 200 the track ends at left + 192. Thumb.left 100 puts the fill
            // end at left + 120, while thumb.left 180 would reach left + 200 and is cut to left +
            // 192.
            const int right = std::min(left + 10 + x + 10, left + 12 + (w - 20));
            MRender::DrawImage(cr, m_image, CRect(left + 10, top + 15, right, top + 15 + half), 0, 0,
                               std::min(m_frameWidth, right - left - 10), half);
        }
    }
    if (m_thumbImage) {
        CRect thumb = m_thumb;
        thumb.OffsetRect(left, top);
        // Frame 0 is the idle thumb; any non-zero state, hovered or dragged, uses frame 1.
        MRender::DrawImage(cr, m_thumbImage, thumb, (m_state ? 1 : 0) * m_thumbFrameWidth, 0,
                           m_thumbFrameWidth, m_thumbSize.cy);
    }
    if (m_showText)
        MRender::DrawString(cr, m_title + std::to_wstring(m_value),
                            CRect(left, top + h - 20, left + w, top + h), GetGDIFont(), m_textColor, 1, 4,
                            false);
    if (m_focused && m_tabStop) StateControl::DrawFocusRing(cr, m_rect);
}

} // namespace TavikUI
