// A push button with an icon before its title: the frame of MButton, the icon's frame of the state.
#pragma once

#include "TavikUI/MButton.h"

namespace TavikUI {

class CIconButton : public MButton {
public:
    CIconButton(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    const wchar_t* GetClassNameW() override { return L"IconButton"; }
    // Pixels between the icon and the title.
    static constexpr int kIconGap = 6;

protected:
    void DrawState(cairo_t* cr, int state, CRect box) override;
};

} // namespace TavikUI
