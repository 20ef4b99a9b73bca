// An animated GIF from the skin folder, stretched over the control, advanced by the window's animation timer.
#pragma once

#include "TavikUI/MControlFont.h"
#include "TavikUI/MRender.h"

#include <vector>

namespace TavikUI {

class CGifPicture : public MControlFont {
public:
    CGifPicture(MObject* parent, unsigned id, CRect rect, int visible, int enabled);
    ~CGifPicture() override;

    using MControlFont::SetImage;
    int SetImage(const wchar_t* name, int count) override;
    // Only for an animated image: shows `frame` and runs (run != 0) or stops; 1, else 0.
    int SetRunState(int run, int frame);
    void SetMouseMoveActive(int on) { m_mouseActive = on ? 1 : 0; }
    int IsAnimate() const { return m_frames.size() > 1 ? 1 : 0; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetShownFrame() const { return m_shown; }
    int IsRunning() const { return m_running; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int OnControlTimer() override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;

private:
    void DropFrames();

    std::vector<GifFrame> m_frames;
    int m_shown = 0;
    int m_ticks = 0;
    int m_running = 0;
    int m_mouseActive = 0;
    bool m_inside = false;
};

} // namespace TavikUI
