// A slide show: several pictures, one shown at a time, the next sliding in from the side. A click on the
// left or right half, or Left/Right while focused, slides to the previous or next picture and reports
// NOTIFY_CLICK with its index; dots at the bottom show where it stands. With auto-play it moves on by
// itself. It ticks only while a picture slides.
#pragma once

#include "TavikUI/MControlFont.h"

#include <memory>
#include <vector>

namespace TavikUI {

class OwnedImage;

class CSliderPicture : public MControlFont {
public:
    CSliderPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~CSliderPicture() override;

    // Appends a picture from the skin folder; false when it cannot be read.
    bool AddImage(const wchar_t* name);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // Slides to picture `index` (wrapping around); reports nothing. Without a window the change is at once.
    void ShowImage(int index);
    int GetCurrent() const { return m_current; }
    bool IsSliding() const { return m_previous >= 0; }
    // Moves on every `ms` milliseconds (0: off), through a window timer: one wake-up per picture.
    void SetAutoPlay(unsigned ms);

    static constexpr int kSlideTicks = 24;
    static constexpr unsigned kAutoTimerKey = 1;

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;
    int OnControlTimer() override;

private:
    void Step(int by, bool notify);
    void DrawPicture(cairo_t* cr, int index, int dx);

    std::vector<std::unique_ptr<OwnedImage>> m_images;
    int m_current = 0;
    int m_previous = -1; // the picture sliding out
    int m_direction = 1;
    int m_tick = 0;
    unsigned m_autoMs = 0;
};

} // namespace TavikUI
