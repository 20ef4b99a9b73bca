// A block of text too long for its box: wrapped at the width, scrolled with the wheel, the scroll bar, or
// the arrows, Page Up/Down, Home and End while focused. Read-only.
#pragma once

#include "TavikUI/MPanel.h"

namespace TavikUI {

class CTextArea : public MPanel {
public:
    CTextArea(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // Top line of the view, in pixels from the text's top.
    int GetScrollTop() const { return GetScrollOffset().y; }
    void ScrollBy(int pixels);

    static constexpr int kPadding = 8;

    void SetControlTitle(const wchar_t* title) override;
    void SetControlRect(CRect rect) override;
    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    int DrawSubControls(cairo_t* cr, CRect paint_rect) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;
    int SetControlFocus(int focus) override;

private:
    // Measures the text at the width and sets the content height.
    void Measure();
};

} // namespace TavikUI
