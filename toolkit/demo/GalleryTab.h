// The gallery's page switcher: one tab per page, a three-frame icon (normal, hover, selected).
#pragma once

#include "TavikUI/OwnedImage.h"
#include "TavikUI/StateControl.h"

class GalleryTab : public TavikUI::StateControl {
public:
    GalleryTab(TavikUI::MObject* parent, unsigned id, TavikUI::CRect rect, const wchar_t* title);

    // Returns 1 when the icon loaded, 0 otherwise.
    int SetIcon(const wchar_t* name);
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }

    int OnControlMouseMove(unsigned flags, TavikUI::CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, TavikUI::CPoint pt) override;
    int OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) override;

protected:
    void DrawState(cairo_t* cr, int state, TavikUI::CRect box) override;
    // Selection wins over hover: a selected tab always shows frame 2; otherwise the hover state (0
    // or 1) picks the frame.
    int ShownPicture() const override { return m_selected ? 2 : m_state; }

private:
    TavikUI::OwnedImage m_icon;
    // Kept apart from m_state, so moving the mouse never clears the selected frame.
    bool m_selected = false;
};
