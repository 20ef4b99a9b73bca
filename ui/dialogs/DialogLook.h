// What every dialog of the window shares, so that they read as one family: the title line along the top
// and the row of buttons along the foot.
#pragma once

#include "TavikUI/Geometry.h"
#include "TavikUI/MText.h"

namespace dialog_look {

// The title line of a client area `width` wide.
inline TavikUI::CRect TitleRect(int width) {
    return {20, 15, width - 20, 40};
}

// The title's face: bold, white, centred on its line.
inline void StyleTitle(TavikUI::MText& title) {
    title.SetFont(nullptr, 16, TavikUI::FontStyleBold);
    title.SetTextColor(0xFFFFFFFF);
    title.SetAlignment(1);
}

inline constexpr int kButtonWidth = 100;
inline constexpr int kButtonHeight = 30;
// From the foot of the client area to the foot of the buttons.
inline constexpr int kButtonMargin = 20;

// A button of the foot row, in a client area `height` high, with its left edge at `left`.
inline TavikUI::CRect ButtonRect(int left, int height) {
    return {left, height - kButtonMargin - kButtonHeight, left + kButtonWidth, height - kButtonMargin};
}

} // namespace dialog_look
