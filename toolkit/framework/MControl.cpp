// The base control: routing of mouse, wheel and keys down the tree, drawing order, repaint requests.
#include "TavikUI/MControl.h"

#include "TavikUI/MRender.h"
#include "TavikUI/MWindow.h"
#include "TavikUI/Messages.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cwchar>

namespace TavikUI {

namespace {
// True while the left or right button is held.
bool ButtonHeld(unsigned flags) {
    return (flags & (MK_LBUTTON | MK_RBUTTON)) != 0;
}
} // namespace

MControl::MControl(MObject* parent, unsigned id, CRect rect, int visible, int enabled, int responsive)
    : m_parent(parent), m_id(id), m_rect(rect), m_visible(visible ? 1 : 0), m_enabled(enabled ? 1 : 0),
      m_responsive(responsive ? 1 : 0) {}

// The hover pointer is cleared first so nothing points into children while they are destroyed; the
// manager forgets this control last.
MControl::~MControl() {
    m_mouseChild = nullptr;
    // Children go first so that each of them can still reach the manager to drop its links.
    m_areas.clear();
    m_children.clear();
    if (m_manager) m_manager->ForgetControl(this);
}

void MControl::SetManager(PaintManager* manager) {
    m_manager = manager;
}

int MControl::PtInRect(CPoint pt) {
    return m_visible && m_rect.PtInRect(pt) ? 1 : 0;
}

// Children are drawn in vector order, so later children paint over earlier ones.
int MControl::DrawSubControls(cairo_t* cr, CRect paint_rect) {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->IsVisible()) m_children[i]->Draw(cr, paint_rect);
    return 1;
}

// Only areas and children overlapping this control's rectangle follow its cache state; those
// wholly outside keep theirs.
void MControl::SetUpdate(int valid, unsigned long colour) {
    m_cacheValid = valid;
    for (auto* list : {&m_areas, &m_children})
        for (auto& child : *list)
            if (child->GetRect().Intersects(m_rect)) child->SetUpdate(valid, colour);
}

// Losing focus clears it through the whole subtree; gaining it sets only this control. Always
// returns 0.
int MControl::SetControlFocus(int focus) {
    m_focused = focus ? 1 : 0;
    if (!focus)
        for (auto& child : m_children)
            child->SetControlFocus(0);
    return 0;
}

// Sets a cursor only if SetCursorEx chose one and the point is inside.
int MControl::OnControlSetCursor(unsigned, CPoint pt) {
    if (!m_hasCursor || !PtInRect(pt)) return 0;
    if (m_manager) m_manager->SetHoverCursor(m_cursor);
    return 1;
}

// Both key and modifiers must be non-zero and must match exactly, so an extra modifier held with
// the accelerator does not match.
int MControl::OnControlKeyDown(unsigned key, unsigned, unsigned modifiers) {
    return m_accelKey && m_accelModifiers && key == m_accelKey && modifiers == m_accelModifiers ? 1 : 0;
}

void MControl::InvalidateRect(const CRect* rect, int erase) {
    if (m_manager) m_manager->InvalidateRect(rect ? *rect : m_rect, erase);
}

// Children with id 1 or 2 get the untranslated point; every other child gets the one
// OnMousePointChange produced.
CPoint MControl::ChildPoint(const MControl* child, CPoint raw, CPoint translated) {
    unsigned id = child->GetControlID();
    return id == 1 || id == 2 ? raw : translated;
}

// Does nothing while this control already owns the tooltip, so moving inside it does not reset the
// tip.
void MControl::ShowHoverTooltip(CPoint pt) {
    if (!m_manager || m_tooltip.empty() || !m_visible || !m_responsive) return;
    if (!OnCheckMouseResponse(0, pt) || m_manager->GetTooltipOwner() == m_id) return;
    m_manager->SetTooltip(m_tooltip, m_rect);
    m_manager->SetTooltipOwner(m_id);
}

// A child that has the mouse keeps the moves while the point stays on it and it responds, or while
// a button is held after a press inside this control; otherwise it is dropped and the children are
// polled again.
int MControl::OnMouseMove(unsigned flags, CPoint pt) {
    if (!m_visible || !m_responsive) return 0;
    CPoint tp = pt;
    OnMousePointChange(tp);
    const bool had_child = m_mouseChild != nullptr;
    if (m_mouseChild) {
        CPoint cp = ChildPoint(m_mouseChild, pt, tp);
        bool keeps = m_mouseChild->PtInRect(cp) && m_mouseChild->OnCheckMouseResponse(flags, cp);
        if (keeps || (m_pressedInside && ButtonHeld(flags))) return m_mouseChild->OnMouseMove(flags, cp);
        m_mouseChild = nullptr;
    }
    ShowHoverTooltip(pt);
    OnControlSetCursor(flags, pt);
    int own = OnControlMouseMove(flags, pt);
    // While a button is held no new child is picked, so dragging across children does not move the
    // hover.
    if (!ButtonHeld(flags)) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            MControl* child = m_children[i].get();
            CPoint cp = ChildPoint(child, pt, tp);
            // Every child gets the move, so each can update its own hover; the last one that
            // accepts it and contains the point becomes the mouse child.
            if (child->OnMouseMove(flags, cp) && child->PtInRect(cp)) m_mouseChild = child;
        }
    }
    // Reports handled when a child had or now has the mouse, so leaving a child still counts as
    // handled.
    return m_mouseChild || had_child ? 1 : own;
}

void MControl::TakeFocus() {
    if (m_manager) m_manager->SetFocusControl(this);
}

// The last matching child wins, the one drawn on top. The press goes to it, or else this control
// takes focus and handles it, and m_mouseChild decides where the release goes.
int MControl::RouteButtonDown(unsigned flags, CPoint pt, bool left) {
    if (!m_visible || !m_responsive) return 0;
    CPoint tp = pt;
    OnMousePointChange(tp);
    // Records a press inside this control so OnMouseMove keeps the child under a drag.
    if (m_rect.PtInRect(pt)) m_pressedInside = 1;
    MControl* hit = nullptr;
    CPoint hit_pt;
    for (auto& child : m_children) {
        CPoint cp = ChildPoint(child.get(), pt, tp);
        // GetRresponse is the child's responsiveness test.
        if (child->PtInRect(cp) && child->IsVisible() && child->IsEnabled() && child->GetRresponse()) {
            hit = child.get();
            hit_pt = cp;
        }
    }
    m_mouseChild = hit;
    if (hit) return left ? hit->OnLButtonDown(flags, hit_pt) : hit->OnRButtonDown(flags, hit_pt);
    TakeFocus();
    return left ? OnControlLButtonDown(flags, pt) : OnControlRButtonDown(flags, pt);
}

// The release goes to the child that took the press, even if the point has left it.
int MControl::RouteButtonUp(unsigned flags, CPoint pt, bool left) {
    if (!m_visible || !m_responsive) return 0;
    CPoint tp = pt;
    OnMousePointChange(tp);
    m_pressedInside = 0;
    if (MControl* child = m_mouseChild) {
        CPoint cp = ChildPoint(child, pt, tp);
        return left ? child->OnLButtonUp(flags, cp) : child->OnRButtonUp(flags, cp);
    }
    return left ? OnControlLButtonUp(flags, pt) : OnControlRButtonUp(flags, pt);
}

// Goes to the current mouse child if there is one; otherwise this control handles it.
int MControl::RouteDblClk(unsigned flags, CPoint pt, bool left) {
    if (!m_visible || !m_responsive) return 0;
    CPoint tp = pt;
    OnMousePointChange(tp);
    m_pressedInside = 0;
    if (MControl* child = m_mouseChild) {
        CPoint cp = ChildPoint(child, pt, tp);
        // A child without double-click delivery sees a second press, exactly once.
        if (!child->GetDblClk())
            return left ? child->OnLButtonDown(flags, cp) : child->OnRButtonDown(flags, cp);
        return left ? child->OnLButtonDblClk(flags, cp) : child->OnRButtonDblClk(flags, cp);
    }
    // Without double-click delivery this control also treats the second click as a press.
    if (!m_dblClk) return left ? OnControlLButtonDown(flags, pt) : OnControlRButtonDown(flags, pt);
    return left ? OnControlLButtonDblClk(flags, pt) : OnControlRButtonDblClk(flags, pt);
}

int MControl::OnLButtonDown(unsigned flags, CPoint pt) {
    return RouteButtonDown(flags, pt, true);
}
int MControl::OnRButtonDown(unsigned flags, CPoint pt) {
    return RouteButtonDown(flags, pt, false);
}
int MControl::OnLButtonUp(unsigned flags, CPoint pt) {
    return RouteButtonUp(flags, pt, true);
}
int MControl::OnRButtonUp(unsigned flags, CPoint pt) {
    return RouteButtonUp(flags, pt, false);
}
int MControl::OnLButtonDblClk(unsigned flags, CPoint pt) {
    return RouteDblClk(flags, pt, true);
}
int MControl::OnRButtonDblClk(unsigned flags, CPoint pt) {
    return RouteDblClk(flags, pt, false);
}

// Tries the mouse child first, then this control's handler if the point is inside it, then each
// child in order; the first that accepts stops the search. Disabled controls never scroll.
int MControl::OnScroll(int bar, unsigned direction, CPoint pt) {
    if (!m_visible || !m_responsive || !m_enabled) return 0;
    CPoint tp = pt;
    OnMousePointChange(tp);
    if (MControl* child = m_mouseChild) {
        CPoint cp = ChildPoint(child, pt, tp);
        if (child->PtInRect(cp) && child->OnCheckMouseResponse(0, cp) && child->OnScroll(bar, direction, cp))
            return 1;
    }
    if (!m_rect.PtInRect(pt)) return 0;
    if (OnControlScroll(bar, direction, pt)) return 1;
    for (size_t i = 0; i < m_children.size(); ++i) {
        MControl* child = m_children[i].get();
        CPoint cp = ChildPoint(child, pt, tp);
        if (child->PtInRect(cp) && child->OnScroll(bar, direction, cp)) return 1;
    }
    return 0;
}

// A focused child takes the key outright, and its result is returned even when it is 0; otherwise
// the mouse child, this control's accelerator and then each child get a chance in turn.
int MControl::OnKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    for (auto& child : m_children)
        if (child->IsFocused()) return child->OnKeyDown(key, repeat, modifiers);
    if (m_mouseChild && m_mouseChild->OnKeyDown(key, repeat, modifiers)) return 1;
    if (OnControlKeyDown(key, repeat, modifiers)) return 1;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->OnKeyDown(key, repeat, modifiers)) return 1;
    return 0;
}

// Only visible children that have their timer switched on are ticked; the result is 1 if any of
// them, or this control, reported a change.
int MControl::OnTimer() {
    int result = OnControlTimer();
    for (size_t i = 0; i < m_children.size(); ++i) {
        MControl* child = m_children[i].get();
        if (child->IsRunTimer() && child->IsVisible() && child->OnTimer()) result = 1;
    }
    return result ? 1 : 0;
}

// Drawing order is overlapping areas first, then this control's own picture unless the manager
// reports it hidden beneath a cover, then the children.
void MControl::Draw(cairo_t* cr, CRect paint_rect) {
    if (!m_visible || !m_rect.Intersects(paint_rect)) return;
    for (auto& area : m_areas)
        if (area->GetRect().Intersects(m_rect)) area->Draw(cr, paint_rect);
    if (!m_manager || !m_manager->HiddenBeneathCover(this)) DrawControl(cr, paint_rect);
    DrawSubControls(cr, paint_rect);
}

void MControl::SetRect(CRect rect) {
    // A layout pass places every control again: one that stays where it was is not repainted.
    if (rect == m_rect) return;
    CRect old = m_rect;
    SetControlRect(rect);
    // The old and new rectangles are repainted together, so the vacated place is cleared as well.
    if (m_visible && m_parent) m_parent->OnControlUpdate(old.Union(m_rect), 1, this);
}

void MControl::SetVisible(int visible, int repaint) {
    visible = visible ? 1 : 0;
    if (visible == m_visible) return;
    SetControlVisible(visible);
    if (repaint && m_parent) m_parent->OnControlUpdate(m_rect, 1, this);
    // Showing a control wakes the manager's timer so controls with running timers resume ticking.
    if (visible && m_manager) m_manager->WakeMTimer();
}

void MControl::SetEnabled(int enabled) {
    enabled = enabled ? 1 : 0;
    if (enabled == m_enabled) return;
    SetControlEnabled(enabled);
    if (m_visible && m_parent) m_parent->OnControlUpdate(m_rect, 1, this);
}

void MControl::SetRunTimer(int on) {
    m_runTimer = on ? 1 : 0;
    if (m_runTimer && m_manager) m_manager->WakeMTimer();
}

// Argument order is (dirty, force); the overload below takes (rect, force, dirty).
void MControl::UpdateControl(int dirty, int force) {
    if ((m_visible || force) && m_parent) m_parent->OnControlUpdate(m_rect, dirty, this);
}

void MControl::UpdateControl(CRect rect, int force, int dirty) {
    if ((m_visible || force) && m_parent) m_parent->OnControlUpdate(rect, dirty, this);
}

// A flag of 0 drops the animation cache; the update is sent with dirty 0, so the main cache is
// kept.
void MControl::UpdateAControl(int flag, int force) {
    if (!(m_visible || force) || !m_parent) return;
    if (!flag) m_animCacheValid = 0;
    m_parent->OnControlUpdate(m_rect, 0, this);
}

void MControl::SetTooltip(const std::wstring& text, CRect rect) {
    if (!m_manager) return;
    m_manager->SetTooltip(text, rect);
    m_manager->SetTooltipOwner(m_id);
}

void MControl::ClearTooltip() {
    if (m_manager) m_manager->ClearTooltip();
}

// A null or unknown name leaves the cursor unchanged; always returns 0.
int MControl::SetCursorEx(const wchar_t* name) {
    static const struct {
        const wchar_t* name;
        CursorKind kind;
    } kCursors[] = {{L"arrow", CursorKind::Arrow},   {L"wait", CursorKind::Wait},
                    {L"cross", CursorKind::Cross},   {L"sizewe", CursorKind::SizeWE},
                    {L"sizens", CursorKind::SizeNS}, {L"hand", CursorKind::Hand},
                    {L"help", CursorKind::Help}};
    for (const auto& c : kCursors) {
        if (name && std::wcscmp(name, c.name) == 0) {
            m_cursor = c.kind;
            m_hasCursor = true;
        }
    }
    return 0;
}

void MControl::AddMTimer() {
    if (m_manager) m_manager->AddMTimer(this);
}

// Walks up the tree: a dialog parent or a non-control parent counts as visible, and any hidden
// control ancestor makes the result 0.
int MControl::IsParentVisible() {
    if (!m_parent) return 0;
    if (m_parent->IsClass(L"MDialog")) return 1;
    auto* parent = dynamic_cast<MControl*>(m_parent);
    if (!parent) return 1; // a menu or popup window: its own visibility is the window's
    return parent->IsVisible() && parent->IsParentVisible() ? 1 : 0;
}

// Depth-first search through children before areas, returning the first id match; with duplicate
// ids the first one found wins.
MControl* MControl::GetControl(unsigned id) {
    for (auto* list : {&m_children, &m_areas}) {
        for (auto& child : *list) {
            if (child->GetControlID() == id) return child.get();
            if (MControl* found = child->GetControl(id)) return found;
        }
    }
    return nullptr;
}

// Only direct children and areas are searched. Focus and the hover pointer are cleared before
// erase destroys the control. Returns 0 whether or not it was found.
int MControl::RemoveControl(MControl* control) {
    for (auto* list : {&m_children, &m_areas}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() != control) continue;
            if (control->IsFocusControl() && m_manager) m_manager->SetFocusControl(nullptr);
            if (m_mouseChild == control) m_mouseChild = nullptr;
            list->erase(it);
            return 0;
        }
    }
    return 0;
}

void MControl::RemoveAllControl() {
    m_mouseChild = nullptr;
    m_areas.clear();
    m_children.clear();
}

// Sends a notification to the parent with this control's own id.
long MControl::SendMessageW(unsigned code, unsigned wparam, long lparam) {
    return m_parent ? m_parent->OnBaseMessage(m_id, code, wparam, lparam) : 0;
}

int MControl::IsFocusControl() {
    return m_manager && m_manager->GetFocusControl() == this ? 1 : 0;
}

// The child inherits the manager and runs InitControl only when this control has a manager and the
// child has none. Kind 0 files it as an area, any other kind as a child; this control owns it and
// returns a plain pointer.
MControl* MControl::AddChild(std::unique_ptr<MControl> child, int kind) {
    if (!child) return nullptr;
    MControl* raw = child.get();
    if (m_manager && !raw->GetManager()) {
        raw->SetManager(m_manager);
        raw->InitControl(m_manager);
    }
    (kind == 0 ? m_areas : m_children).push_back(std::move(child));
    return raw;
}

namespace {
// (Re)makes a cache when its logical size or the window's scale changed.
cairo_surface_t* Refresh(ControlCache& cache, int cx, int cy, int scale) {
    // A cache is made again when its size or the window's scale changes; Reset releases the old
    // surface first.
    if (!cache.surface || cache.cx != cx || cache.cy != cy || MRender::SurfaceScale(cache.surface) != scale) {
        cache.Reset();
        cache.surface = MRender::CreateARGB32Bitmap(cx, cy, scale);
        cache.cx = cx;
        cache.cy = cy;
    }
    return cache.surface;
}
} // namespace

int MControl::GetScale() const {
    return m_manager ? m_manager->GetScale() : 1;
}

// Marks the cache valid before returning it, so the caller must redraw the whole surface.
cairo_surface_t* MControl::UpdateMemDC(int cx, int cy) {
    m_cacheValid = 1;
    return Refresh(m_memDC, cx, cy, GetScale());
}

// Clears the cache to transparent before render draws into it, then alpha-blends it onto the
// target; CArea copies its cache with BitBlt instead.
void MControl::DrawThroughCache(cairo_t* cr, const std::function<void(cairo_t*, int w, int h)>& render) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    if (!m_cacheValid || !m_memDC.surface || m_memDC.cx != w || m_memDC.cy != h) {
        cairo_t* c = cairo_create(UpdateMemDC(w, h));
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        render(c, w, h);
        cairo_destroy(c);
    }
    MRender::AlphaBlend(cr, m_rect.left, m_rect.top, w, h, m_memDC.surface, 0, 0);
}

// Part is in control-local coordinates and is clipped to the control. With no cache, or with
// kMaxStaleParts already waiting, the whole control is repainted; otherwise the part is queued
// unless a waiting part already contains it, and a non-dirty repaint of that spot follows.
void MControl::UpdateCachePart(CRect part) {
    part = part.Intersect(CRect(0, 0, m_rect.Width(), m_rect.Height()));
    if (part.IsRectEmpty()) return;
    if (!m_cacheValid || !m_memDC.surface) {
        UpdateControl(1, 0);
        return;
    }
    // Past a handful of parts one redraw of the whole cache costs less than redrawing each.
    if (m_staleParts.size() >= kMaxStaleParts) {
        UpdateControl(1, 0);
        return;
    }
    if (std::none_of(m_staleParts.begin(), m_staleParts.end(),
                     [&](const CRect& waiting) { return waiting.Intersect(part) == part; }))
        m_staleParts.push_back(part);
    part.OffsetRect(m_rect.left, m_rect.top);
    UpdateControl(part, 0, 0);
}

// Redraws only the portions of waiting parts that fall inside this paint; a part partly outside
// stays queued whole for a later pass.
void MControl::RefreshCacheParts(CRect paint_rect, const std::function<void(cairo_t*, CRect part)>& render) {
    if (m_staleParts.empty() || !m_memDC.surface) return;
    // Only what this paint holds has a fresh picture beneath it; a part outside waits for its own pass.
    CRect paint = paint_rect;
    paint.OffsetRect(-m_rect.left, -m_rect.top);
    std::vector<CRect> waiting;
    cairo_t* c = cairo_create(m_memDC.surface);
    for (const CRect& part : m_staleParts) {
        const CRect now = part.Intersect(paint);
        if (now != part) waiting.push_back(part);
        if (now.IsRectEmpty()) continue;
        // Each part is clipped separately, so the background copy and render touch only that part.
        PainterState state(c);
        cairo_rectangle(c, now.left, now.top, now.Width(), now.Height());
        cairo_clip(c);
        CopyWindowBackground(c, CPoint(0, 0));
        render(c, now);
    }
    cairo_destroy(c);
    m_staleParts.swap(waiting);
}

cairo_surface_t* MControl::UpdateAnimateDC(int cx, int cy) {
    m_animCacheValid = 1;
    return Refresh(m_animDC, cx, cy, GetScale());
}

// Undoes each ancestor's point offset in turn, skipping it where ChildPoint hands that child raw
// points.
CRect MControl::GetRectInWindow() {
    CRect rect = m_rect;
    const MControl* child = this;
    for (auto* parent = dynamic_cast<MControl*>(m_parent); parent;
         child = parent, parent = dynamic_cast<MControl*>(parent->GetParantObject())) {
        // The offset a container adds to its children's points is what it scrolled them by.
        CPoint offset(0, 0);
        parent->OnMousePointChange(offset);
        CPoint shift = ChildPoint(child, CPoint(0, 0), offset);
        rect.OffsetRect(-shift.x, -shift.y);
    }
    return rect;
}

// The SOURCE operator replaces cache pixels with the window's instead of blending them; with no
// window surface the area becomes fully transparent.
void MControl::CopyWindowBackground(cairo_t* cr, CPoint at) {
    PainterState state(cr);
    cairo_rectangle(cr, at.x, at.y, m_rect.Width(), m_rect.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_surface_t* window = m_manager ? m_manager->GetSurface() : nullptr;
    if (window) {
        CRect where = GetRectInWindow();
        // Offsets the source so the window pixel at the control's window position lands at `at`.
        cairo_set_source_surface(cr, window, at.x - where.left, at.y - where.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    } else {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
    cairo_paint(cr);
}

// This control's OnMessage comes first, and any non-zero result stops there; otherwise the message
// bubbles up to the parent.
long MControl::OnBaseMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    if (long handled = OnMessage(id, code, wparam, lparam)) return handled;
    return m_parent ? m_parent->OnBaseMessage(id, code, wparam, lparam) : 0;
}

// Controls listed after the changed one, areas before children, that are visible and overlap the
// region paint over it, so they are invalidated and their rectangles grow it; those before it stay
// valid.
long MControl::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    if (dirty && control) control->SetUpdate(0, 0);
    bool after = false;
    for (auto* list : {&m_areas, &m_children}) {
        for (auto& c : *list) {
            if (c.get() == control) {
                after = true;
                continue;
            }
            if (after && c->IsVisible() && c->GetRect().Intersects(rect)) {
                c->SetUpdate(0, 0);
                rect = rect.Union(c->GetRect());
            }
        }
    }
    // The container's own picture lies under its children and stays valid.
    return m_parent ? m_parent->OnControlUpdate(rect, 0, this) : 0;
}

} // namespace TavikUI
