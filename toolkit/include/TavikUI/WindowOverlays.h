// What a window paints over its controls: the tooltip of the control under the pointer and the transient
// message and progress overlay. Both live in the window's own picture and ask their window for repaints.
#pragma once

#include "TavikUI/Geometry.h"

#include <cairo.h>
#include <string>

namespace TavikUI {

class PaintManager;

enum MsgLevel { MsgInfo = 0, MsgWarning = 1, MsgError = 2 };

// The tip is painted into the window's own buffer: a separate native window would take the focus from the
// window under the pointer on some X servers and swallow the next click.
class WindowTooltip {
public:
    explicit WindowTooltip(PaintManager& pm) : m_pm(pm) {}
    // Shows `text` under (or, without room, above) `over`; an empty text hides the tip.
    void Show(const std::wstring& text, CRect over);
    void Clear();
    void Draw(cairo_t* cr, CRect paint_rect);
    void Reset();

    unsigned owner = 0; // id of the control whose tip is shown
    const std::wstring& GetText() const { return m_text; }
    int GetShowCount() const { return m_shows; }
    CRect GetBox() const { return m_box; }

private:
    PaintManager& m_pm;
    std::wstring m_text;
    CRect m_over;
    int m_shows = 0;
    CRect m_box;
};

// A message that shows for three seconds and fades, or a progress bar that runs up to its target.
class MessageOverlay {
public:
    static constexpr unsigned kTimerShow = 66;
    static constexpr unsigned kTimerFade = 88;
    static constexpr unsigned kTimerProgress = 99;

    explicit MessageOverlay(PaintManager& pm) : m_pm(pm) {}
    void SetMessage(const std::wstring& text, CRect rect, MsgLevel level);
    void SetProgress(int value, const std::wstring& text, CRect rect);
    // Handles the overlay's own window timers; false for any other id.
    bool OnTimer(unsigned id);
    void Draw(cairo_t* cr, CRect paint_rect);

    int GetAlpha() const { return m_alpha; }
    int GetShownProgress() const { return m_shownProgress; }
    CRect GetRect() const { return m_rect; }

private:
    PaintManager& m_pm;
    std::wstring m_text;
    MsgLevel m_level = MsgInfo;
    int m_alpha = 0;
    int m_shownProgress = 0;
    int m_targetProgress = 0;
    CRect m_rect;
};

} // namespace TavikUI
