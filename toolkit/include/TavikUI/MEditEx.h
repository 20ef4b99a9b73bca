// An edit field with its placeholder and a clear button: the "x" at the right shows while there is text;
// clicking it, or Escape while typing, empties the field and reports NOTIFY_EDIT_CHANGED.
#pragma once

#include "TavikUI/MEdit.h"

namespace TavikUI {

class MEditEx : public MEdit {
public:
    MEditEx(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // The clear button in window coordinates (shown only while there is text).
    CRect GetClearRect() const;
    bool IsClearShown() const;
    // Empties the field; NOTIFY_EDIT_CHANGED when there was text.
    void Clear();

    void DrawControl(cairo_t* cr, CRect paint_rect) override;
    void SetControlRect(CRect rect) override;
    int OnControlMouseMove(unsigned flags, CPoint pt) override;
    int OnControlLButtonDown(unsigned flags, CPoint pt) override;
    int OnControlLButtonUp(unsigned flags, CPoint pt) override;

    static constexpr int kClearSize = 16;

protected:
    // Left edge of the text part, from the control's left (CLogonEdit puts its glyph there).
    virtual int TextIndent() const { return 8; }
    void PlaceText();

private:
    bool m_clearHot = false;
    bool m_clearPressed = false;
};

} // namespace TavikUI
