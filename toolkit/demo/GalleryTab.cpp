// Gallery tabs: a press selects the page at once, as a tab strip does.
#include "GalleryTab.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"

using namespace TavikUI;

// The base is built with the title and the values 1, 1 and 3; m_tabStop makes the tab reachable by
// keyboard focus, and the title doubles as its tooltip.
GalleryTab::GalleryTab(MObject* parent, unsigned id, CRect rect, const wchar_t* title)
    : StateControl(parent, id, rect, title, 1, 1, 3) {
    m_tabStop = 1;
    SetTooltip(title);
}

// Loads the icon as a three-frame strip at the control's scale and repaints; returns 0, without
// repainting, when loading fails.
int GalleryTab::SetIcon(const wchar_t* name) {
    if (!m_icon.Load(name, 3, GetScale())) return 0;
    UpdateControl(1, 0);
    return 1;
}

// Returning early on an unchanged value spares a repaint.
void GalleryTab::SetSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    UpdateControl(0, 0);
}

// Frames sit side by side, so frame `state` starts at state * fw: with a 24-pixel frame, state 2
// reads from x 48.
void GalleryTab::DrawState(cairo_t* cr, int state, CRect box) {
    if (!m_icon) return;
    const int fw = m_icon.FrameWidth(), fh = m_icon.Height();
    CPoint at = MRender::GetOriginPoint(box, CSize(fw, fh), 1, 4);
    MRender::DrawImage(cr, m_icon.Get(), CRect(at.x, at.y, at.x + fw, at.y + fh), state * fw, 0, fw, fh);
}

// The hover state is 1 inside the tab and 0 outside.
int GalleryTab::OnControlMouseMove(unsigned, CPoint pt) {
    const bool inside = m_rect.PtInRect(pt);
    SetCursorEx(inside ? L"hand" : L"arrow");
    return SetState(inside ? 1 : 0);
}

// The press acts on button down, not release; outside the tab it returns 0.
int GalleryTab::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_rect.PtInRect(pt)) return 0;
    SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

// Space or Return with no modifiers clicks a focused tab; other keys go to the base.
int GalleryTab::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (m_focused && modifiers == 0 && (key == VK_SPACE || key == VK_RETURN)) {
        SendMessageW(NOTIFY_CLICK, 0, 0);
        return 1;
    }
    return StateControl::OnControlKeyDown(key, repeat, modifiers);
}
