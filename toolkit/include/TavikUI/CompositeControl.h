// Base of controls built from other controls (a spin box from an edit and spin arrows, the colour selector
// from palettes and a field): the parts are children, attached to the window with the whole, and their
// notifications stop here so that the whole reports in its own name.
#pragma once

#include "TavikUI/MControlFont.h"

namespace TavikUI {

class CompositeControl : public MControlFont {
public:
    CompositeControl(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible,
                     int enabled);

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t*, CRect) override {}
    int OnCheckMouseResponse(unsigned, CPoint pt) override { return PtInRect(pt); }
    void SetControlRect(CRect rect) override;
    void SetControlEnabled(int enabled) override;
    // Raw window messages (typed text, keys) reach the parts.
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;
    // A part's notification: OnPartMessage handles it; it never reaches the parent under the part's id.
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override;

protected:
    template <class T> T* AddPart(std::unique_ptr<T> part) {
        return static_cast<T*>(AddChild(std::move(part), 1));
    }
    // Places the parts inside `rect` (window coordinates).
    virtual void Layout(CRect rect) = 0;
    virtual void OnPartMessage(unsigned id, unsigned code, unsigned wparam, long lparam) = 0;
};

} // namespace TavikUI
