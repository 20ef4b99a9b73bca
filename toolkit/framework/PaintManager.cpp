// Input routing, repaint requests, double-buffered painting, control timers and the caches of one window.
#include "TavikUI/PaintManager.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MWindow.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PainterState.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <functional>

namespace TavikUI {

namespace {

// Serves one window. It owns the window's top-level controls in two lists: m_areas, drawn first,
// and m_controls, drawn over them. It routes mouse and keyboard messages to them while tracking
// hover, focus, press and capture, and turns control updates into invalidated rects. WM_PAINT
// repaints those rects into one ARGB surface and presents each pass to the backend. It also keeps
// per-control timers, one animation timer that sleeps when nothing moves, and the image caches.
// Init must run before painting, and DestroyData may run more than once. kOutside is the point
// sent to a control to tell it the pointer has left.
constexpr CPoint kOutside{-1, -1};

} // namespace

PaintManager::PaintManager(MObject* owner) : m_owner(owner) {}

PaintManager::~PaintManager() {
    // DestroyData does nothing before Init, so the clears that follow free whatever an
    // uninitialised manager holds.
    DestroyData();
    ClearAllControls();
    ClearTimers();
    ClearImgResInfo();
    if (m_bkImage) cairo_surface_destroy(m_bkImage);
    if (m_surface) cairo_surface_destroy(m_surface);
}

void PaintManager::Init(WindowHandle hwnd, MWindow* window) {
    if (!hwnd) return;
    m_hwnd = hwnd;
    m_window = window;
    if (m_layered)
        if (Backend* b = Manager::GetBackend()) b->SetLayered(m_hwnd, true);
    std::wstring font_file = Manager::GetModuleFolder() + L"font/Arial.ttf";
    std::error_code ec;
    // The bundled font is registered only if its file exists. The error code keeps the check from
    // throwing.
    if (std::filesystem::exists(std::filesystem::path(font_file), ec))
        AddTempFont(L"Arial", font_file.c_str());
    m_initialised = true;
    if (Backend* b = Manager::GetBackend())
        b->SetHitTest(m_hwnd, [this](CPoint pt) { return IsDragSpot(pt); });
    m_scrollResV = kScrollImageVertical;
    m_scrollResH = kScrollImageHorizontal;
}

int PaintManager::GetScale() const {
    return m_window ? m_window->GetScale() : 1;
}

CRect PaintManager::GetClientRect() const {
    return m_window ? m_window->GetClientRect() : CRect();
}

long PaintManager::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i]->OnWindowMessage(msg, wparam, lparam)) return 0;
    const CPoint pt(GetXLParam(lparam), GetYLParam(lparam));
    switch (msg) {
    case WM_PAINT:
        if (m_window) {
            std::vector<CRect> rects = m_window->TakeUpdateRects();
            // The updates of a minimised window are taken and dropped, but the window is still
            // told it has painted.
            if (!m_window->IsIconic() && !rects.empty()) Paint(rects);
            m_window->NotePainted();
        }
        return 1;
    case WM_TIMER:
        OnTimerMessage(wparam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(wparam, pt);
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(wparam, pt, msg == WM_LBUTTONDOWN);
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnButtonUp(wparam, pt, msg == WM_LBUTTONUP);
        return 1;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        OnDblClk(wparam, pt, msg == WM_LBUTTONDBLCLK);
        return 1;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wparam, lparam);
        return 1;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(wparam);
        return 1;
    case WM_NCACTIVATE:
        // Losing activation ends any press, hover or tooltip; the window is repainted either way.
        if (!wparam) OnDeactivate();
        Invalidate();
        return 0;
    case WM_SHOWWINDOW:
        // Showing the window may let a sleeping animation timer resume.
        WakeMTimer();
        return 0;
    case WM_NCDESTROY:
        DestroyData();
        return 1;
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_CHAR:
    case WM_MOUSEHOVER:
    case WM_GETMINMAXINFO:
        return 1;
    default:
        return 0;
    }
}

int PaintManager::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->hwnd != m_hwnd) return 0;
    // Only plain Tab and Shift+Tab are handled; Ctrl+Tab and Alt+Tab are left to the window.
    if ((msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || msg->wParam != VK_TAB) return 0;
    if (Manager::IsKeyDown(VK_CONTROL) || Manager::IsKeyDown(VK_MENU)) return 0;
    MControl* next = Manager::IsKeyDown(VK_SHIFT) ? GetPrevFocusableControl() : GetNextFocusableControl();
    // When no other control takes the Tab, the message is not consumed.
    if (!next || next == m_focus) return 0;
    SetFocusControl(next);
    return 1;
}

unsigned PaintManager::ModifierWord() const {
    unsigned mods = 0;
    if (Manager::IsKeyDown(VK_SHIFT)) mods = 16;
    if (Manager::IsKeyDown(VK_MENU)) mods = 18;
    if (Manager::IsKeyDown(VK_CONTROL)) mods |= 17;
    return mods;
}

void PaintManager::OnMouseMove(unsigned flags, CPoint pt) {
    // Controls reached by the move call SetHoverCursor; if none does, the cursor falls back to the
    // arrow.
    m_cursorClaimed = false;
    RouteMouseMove(flags, pt);
    // No control under the pointer asked for a cursor of its own: back to the arrow.
    if (!m_cursorClaimed && m_cursor != CursorKind::Arrow) SetWindowCursor(CursorKind::Arrow);
}

void PaintManager::SetHoverCursor(CursorKind cursor) {
    m_cursorClaimed = true;
    if (cursor != m_cursor) SetWindowCursor(cursor);
}

void PaintManager::SetWindowCursor(CursorKind cursor) {
    m_cursor = cursor;
    if (m_window) m_window->SetCursor(cursor);
}

void PaintManager::RouteMouseMove(unsigned flags, CPoint pt) {
    m_tracking = true;
    // While the hover control keeps the pointer and still responds, only that control sees the
    // move.
    if (m_hover && m_hover->PtInRect(pt) && m_hover->OnCheckMouseResponse(flags, pt)) {
        m_hover->OnMouseMove(flags, pt);
        return;
    }
    ClearTooltip();
    if (m_buttonPressed) {
        // The window holds the capture for the pressed control, so it keeps seeing the pointer.
        if (m_hover) m_hover->OnMouseMove(flags, pt);
        return;
    }
    MControl* hover = nullptr;
    // Every control sees the move, so one the pointer has left can drop its hover look. The last
    // responsive control under the point, which is the topmost in drawing order, becomes the
    // hover.
    for (size_t i = 0; i < m_controls.size(); ++i) {
        MControl* c = m_controls[i].get();
        c->OnMouseMove(flags, pt);
        // The index check guards against a handler that removed or replaced controls in the list.
        if (i < m_controls.size() && m_controls[i].get() == c && c->PtInRect(pt) && c->GetRresponse())
            hover = c;
    }
    m_hover = hover;
}

// A press starts a new click, so the double-click flag of that button is cleared before the press
// is routed.
void PaintManager::OnButtonDown(unsigned flags, CPoint pt, bool left) {
    (left ? m_dblClkLeft : m_dblClkRight) = false;
    // A press without a preceding move (a synthetic click) still has to find its control.
    if (!m_hover || !m_hover->PtInRect(pt)) OnMouseMove(flags & ~(MK_LBUTTON | MK_RBUTTON), pt);
    MControl* hover = m_hover;
    const bool reached = hover && hover->IsVisible() && hover->GetRresponse() && hover->PtInRect(pt) &&
                         hover->OnCheckMouseResponse(flags, pt);
    // The press's route hands the focus to the control it reaches. A press on the focused control keeps
    // the focus there meanwhile: taking it away and giving it back would repaint the control twice.
    const bool onFocus =
        reached && m_focus && m_focus->IsVisible() && m_focus->GetRectInWindow().PtInRect(pt);
    // The focus leaves any control the press did not reach, including when the press reached
    // nothing at all.
    if (m_focus && m_focus != hover && !onFocus) SetFocusControl(nullptr);
    if (reached) {
        m_buttonPressed = true;
        if (!onFocus) SetFocusControl(hover);
        if (left)
            hover->OnLButtonDown(flags, pt);
        else
            hover->OnRButtonDown(flags, pt);
        // Capture is taken only if the handler left the same control hovered and still responding,
        // so a handler that hid its own control gets no capture.
        if (!m_captured && m_hover == hover && hover->OnCheckMouseResponse(flags, pt)) SetCapture(true);
    }
}

// Answers the backend's hit test. It returns true when a press at pt should drag the window:
// dragging is on, the window is enabled, pt lies in the client area, and no responsive control
// would take the press.
bool PaintManager::IsDragSpot(CPoint pt) {
    if (!m_wndDrag || !m_window || !m_window->IsWindowEnabled() || !GetClientRect().PtInRect(pt))
        return false;
    // An open drop-down list closes on a press anywhere else, which must reach the window for that.
    if (MWindow* popup = Manager::GetActivePopup(); popup && popup != m_window) return false;
    // The control a press would go to, as OnButtonDown finds it: the hover control while it keeps the
    // point, else the topmost responsive one there.
    MControl* hover = m_hover && m_hover->PtInRect(pt) ? m_hover : nullptr;
    if (!hover)
        for (auto& c : m_controls)
            if (c->PtInRect(pt) && c->GetRresponse()) hover = c.get();
    return !(hover && hover->IsVisible() && hover->GetRresponse() && hover->OnCheckMouseResponse(0, pt));
}

void PaintManager::OnButtonUp(unsigned flags, CPoint pt, bool left) {
    // Capture and the press end whatever the hover control then does with the release.
    SetCapture(false);
    m_buttonPressed = false;
    MControl* hover = m_hover;
    if (!hover) return;
    // A control that was hidden or made unresponsive during the press gets no release.
    if (!hover->IsVisible() || !hover->GetRresponse()) {
        m_hover = nullptr;
        return;
    }
    // The rect is taken before the handler runs, because the handler may move or resize the
    // control.
    CRect before = hover->GetRect();
    if (left)
        hover->OnLButtonUp(flags, pt);
    else
        hover->OnRButtonUp(flags, pt);
    // When the release happens outside the control, the next move searches for the hover again.
    if (m_hover == hover && !before.PtInRect(pt)) m_hover = nullptr;
}

void PaintManager::OnDblClk(unsigned flags, CPoint pt, bool left) {
    (left ? m_dblClkLeft : m_dblClkRight) = true;
    if (!m_hover || !m_hover->PtInRect(pt)) OnMouseMove(flags & ~(MK_LBUTTON | MK_RBUTTON), pt);
    MControl* hover = m_hover;
    if (!hover) return;
    if (!hover->IsVisible() || !hover->GetRresponse()) {
        m_hover = nullptr;
        return;
    }
    // A double click counts as a press, so moves keep going to this control until the button is
    // released.
    m_buttonPressed = true;
    CRect before = hover->GetRect();
    if (left)
        hover->OnLButtonDblClk(flags, pt);
    else
        hover->OnRButtonDblClk(flags, pt);
    if (m_hover == hover && !before.PtInRect(pt)) m_hover = nullptr;
}

void PaintManager::OnMouseWheel(unsigned wparam, long lparam) {
    CPoint pt(GetXLParam(lparam), GetYLParam(lparam));
    if (m_window) pt = m_window->ScreenToClient(pt);
    // Each 120 units is one step. A delta of 240 gives two steps in direction 0, -120 gives one
    // step in direction 1, and 60 gives none.
    int delta = GetWheelDelta(wparam);
    unsigned direction = delta <= 0 ? 1 : 0;
    const int notches = std::abs(delta / 120);
    for (int n = notches; n > 0; --n) {
        // Each step goes first to the hover control; if it declines, the step goes to the first
        // top-level control that accepts it.
        if (m_hover && m_hover->OnScroll(1, direction, pt)) continue;
        for (size_t i = 0; i < m_controls.size(); ++i)
            if (m_controls[i]->OnScroll(1, direction, pt)) break;
    }
    // The content moved under a pointer that did not: find what is under it now.
    if (notches > 0 && !m_buttonPressed) OnMouseMove(wparam & 0xFFFF, pt);
}

void PaintManager::OnMouseLeave() {
    ClearTooltip();
    m_tracking = false;
    // During a press the hover stays, so the release still reaches the pressed control.
    if (m_buttonPressed) return;
    if (MControl* hover = m_hover) {
        m_hover = nullptr;
        hover->OnMouseMove(0, kOutside);
    }
}

void PaintManager::OnDeactivate() {
    ClearTooltip();
    m_tracking = false;
    SetCapture(false);
    m_dblClkLeft = m_dblClkRight = false;
    if (MControl* hover = m_hover) {
        m_hover = nullptr;
        // A pressed control gets a release outside itself, so it does not stay pressed after the
        // window has lost activation.
        if (m_buttonPressed)
            hover->OnLButtonUp(0, kOutside);
        else
            hover->OnMouseMove(0, kOutside);
    }
    m_buttonPressed = false;
    Manager::ResetKeyState();
}

void PaintManager::OnKeyDown(unsigned key) {
    unsigned mods = ModifierWord();
    // A focused control inside a container (a list on a tab page) is reached directly: the walk down the
    // tree below only follows focused children of the hover or top-level controls.
    if (m_focus && m_focus->IsVisible() && m_focus->OnKeyDown(key, 1, mods)) return;
    if (m_hover && m_hover->OnKeyDown(key, 1, mods)) return;
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i]->OnKeyDown(key, 1, mods)) return;
}

void PaintManager::SetCapture(bool on) {
    // Only real changes reach the backend.
    if (m_captured == on) return;
    m_captured = on;
    if (Backend* b = Manager::GetBackend(); b && m_hwnd) b->SetCapture(m_hwnd, on);
}

long PaintManager::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    // The dirty flag marks the control itself for a redraw over the back color.
    if (dirty && control) control->SetUpdate(0, m_backColor);
    if (m_initialised && control) {
        bool after = false;
        // Controls drawn after the changed one (areas first, then controls) that overlap the rect
        // are drawn over it, so they are marked too and the rect grows to cover them. A change at
        // (0,0,50,20) under a control at (40,10,80,30) invalidates (0,0,80,30), and later controls
        // are tested against the grown rect.
        for (auto* list : {&m_areas, &m_controls}) {
            for (auto& c : *list) {
                if (c.get() == control) {
                    after = true;
                    continue;
                }
                if (after && c->IsVisible() && c->GetRect().Intersects(rect)) {
                    c->SetUpdate(0, m_backColor);
                    rect = rect.Union(c->GetRect());
                }
            }
        }
    }
    InvalidateRect(rect, 0);
    return 0;
}

void PaintManager::Invalidate() {
    if (m_window) m_window->InvalidateRect(GetClientRect(), 0);
}

void PaintManager::InvalidateRect(CRect rect, int erase) {
    if (!m_window) return;
    // A layered window is composited whole, so any change invalidates the full client area.
    m_window->InvalidateRect(m_layered ? GetClientRect() : rect, erase);
}

void PaintManager::EnsureSurface() {
    CRect client = GetClientRect();
    // A zero-size client still gets a 1-by-1 surface.
    int w = std::max(client.Width(), 1);
    int h = std::max(client.Height(), 1);
    if (m_surface && MRender::ImageWidth(m_surface) == w && MRender::ImageHeight(m_surface) == h &&
        MRender::SurfaceScale(m_surface) == GetScale())
        return;
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = MRender::CreateARGB32Bitmap(w, h, GetScale());
}

void PaintManager::Paint(CRect rect) {
    Paint(std::vector<CRect>{rect});
}

void PaintManager::Paint(const std::vector<CRect>& rects) {
    CRect client = GetClientRect();
    // This is checked before EnsureSurface, which makes the surface match and would hide that it
    // has just been recreated.
    bool fresh = !m_surface || MRender::ImageWidth(m_surface) != std::max(client.Width(), 1) ||
                 MRender::ImageHeight(m_surface) != std::max(client.Height(), 1) ||
                 MRender::SurfaceScale(m_surface) != GetScale();
    EnsureSurface();
    // A new buffer holds nothing yet, so all of it is painted.
    std::vector<CRect> passes;
    if (m_layered || fresh)
        passes.push_back(client);
    else
        for (const CRect& r : rects)
            if (CRect part = r.Intersect(client); !part.IsRectEmpty()) passes.push_back(part);
    if (passes.empty()) return;
    CRect bounds;
    long long area = 0;
    for (const CRect& paint : passes) {
        PaintPass(paint);
        bounds = bounds.Union(paint);
        // The area is summed in 64 bits, and overlapping passes count twice. These totals only
        // record what was painted.
        area += static_cast<long long>(paint.Width()) * paint.Height();
    }
    ++m_paints;
    m_lastPaint = bounds;
    m_lastPaintArea = area;
    m_paintedArea += area;
    m_lastPaintRects = passes;
}

void PaintManager::PaintPass(CRect paint) {
    cairo_t* cr = cairo_create(m_surface);
    cairo_rectangle(cr, paint.left, paint.top, paint.Width(), paint.Height());
    // The clip keeps every drawing call inside this pass.
    cairo_clip(cr);
    // A scrolled list repaints only its own rectangle: when an opaque control covers all of it, the
    // window's background and the layers beneath (a good part of a frame at double scale) are skipped.
    m_cover = FindCover(paint);
    // m_cover stays set only while the areas and controls draw.
    if (!m_cover) DrawBackground(cr);
    for (size_t i = 0; i < m_areas.size(); ++i)
        m_areas[i]->Draw(cr, paint);
    for (size_t i = 0; i < m_controls.size(); ++i)
        m_controls[i]->Draw(cr, paint);
    m_cover = nullptr;
    // The overlay and the tooltip are drawn last, over every control.
    m_overlay.Draw(cr, paint);
    m_tooltip.Draw(cr, paint);
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    if (Backend* b = Manager::GetBackend(); b && m_hwnd)
        b->Present(m_hwnd, cairo_image_surface_get_data(m_surface), cairo_image_surface_get_stride(m_surface),
                   cairo_image_surface_get_width(m_surface), cairo_image_surface_get_height(m_surface),
                   paint);
}

// Returns the last cover met in drawing order: the topmost control that reports CoversBeneath and
// whose rect holds the whole paint rect. Returns null when there is none.
MControl* PaintManager::FindCover(CRect paint) const {
    MControl* cover = nullptr;
    // The walk follows MControl::Draw: what it would draw, in its order. The children of a scrolled
    // panel are drawn shifted and clipped, so none of them is taken as a cover.
    std::function<void(MControl*)> walk = [&](MControl* c) {
        const CRect rect = c->GetRect();
        if (!c->IsVisible() || !rect.Intersects(paint)) return;
        for (const auto& area : c->GetAreas())
            if (area->GetRect().Intersects(rect)) walk(area.get());
        // A later find replaces an earlier one, since it is drawn over it.
        if (c->CoversBeneath() && rect.Intersect(paint) == paint) cover = c;
        if (const auto* panel = dynamic_cast<const MPanel*>(c);
            panel && panel->GetEnableScroll() && panel->IsOverflowing())
            return;
        for (const auto& child : c->GetControls())
            if (child->IsVisible()) walk(child.get());
    };
    for (const auto* list : {&m_areas, &m_controls})
        for (const auto& c : *list)
            walk(c.get());
    return cover;
}

void PaintManager::DrawBackground(cairo_t* cr) {
    CRect client = GetClientRect();
    PainterState state(cr);
    // SOURCE replaces the pixels, so the background also resets their alpha.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (m_bkImage) {
        // The pass is first cleared to transparent, so corners the image leaves out stay
        // see-through in a layered window.
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        int w = MRender::ImageWidth(m_bkImage);
        int h = MRender::ImageHeight(m_bkImage);
        // Mode 1 fits the image to the client area through DrawImageFrame with m_corner; any other
        // mode draws it once, at its own size, from the top-left.
        if (m_backMode == 1)
            MRender::DrawImageFrame(cr, m_bkImage, client, 0, 0, w, h, m_corner);
        else
            MRender::DrawImage(cr, m_bkImage, CRect(0, 0, w, h), 0, 0, w, h);
    } else {
        MRender::SetSourceCOLORREF(cr, m_frameColor, 254);
        cairo_paint(cr);
        CRect inner = client;
        // Without an image the frame color fills everything and the back color fills the inside,
        // which leaves a 1-px border.
        inner.DeflateRect(1, 1);
        MRender::SetSourceCOLORREF(cr, m_backColor, 254);
        cairo_rectangle(cr, inner.left, inner.top, inner.Width(), inner.Height());
        cairo_fill(cr);
    }
}

void PaintManager::SetLayeredWindow(int on) {
    m_layered = on ? 1 : 0;
    if (Backend* b = Manager::GetBackend(); b && m_hwnd) b->SetLayered(m_hwnd, m_layered != 0);
}

void PaintManager::SetBackColor(uint32_t background, uint32_t frame) {
    m_backColor = background;
    m_frameColor = frame;
}

int PaintManager::LoadBKImage(const std::wstring& name) {
    // The old image is released before loading. A failed load leaves no background image and
    // returns 0.
    if (m_bkImage) {
        cairo_surface_destroy(m_bkImage);
        m_bkImage = nullptr;
    }
    m_bkImage = MRender::LoadSkinImage(Manager::GetSkinFolder(), name, GetScale());
    Invalidate();
    return m_bkImage ? 1 : 0;
}

MControl* PaintManager::Attach(std::unique_ptr<MControl> control, int kind) {
    if (!control) return nullptr;
    MControl* raw = control.get();
    // The manager is set before InitControl, so the control can use it while initialising. Kind 0
    // goes to the areas, drawn first; any other kind goes to the controls.
    raw->SetManager(this);
    raw->InitControl(this);
    (kind == 0 ? m_areas : m_controls).push_back(std::move(control));
    return raw;
}

MControl* PaintManager::CreateControl(const wchar_t* class_name, unsigned id, CRect rect,
                                      const wchar_t* title, int visible, int enabled) {
    return Attach(
        ControlFactory::Create(CreateLevel::Window, m_owner, class_name, id, rect, title, visible, enabled),
        1);
}

MControl* PaintManager::CreateArea(const wchar_t* class_name, unsigned id, CRect rect, const wchar_t* title,
                                   int visible, int enabled) {
    return Attach(
        ControlFactory::Create(CreateLevel::Window, m_owner, class_name, id, rect, title, visible, enabled),
        0);
}

MControl* PaintManager::AddControl(std::unique_ptr<MControl> control, int kind) {
    return Attach(std::move(control), kind);
}

MControl* PaintManager::GetControl(unsigned id) {
    for (auto* list : {&m_controls, &m_areas}) {
        for (auto& c : *list) {
            // Controls are searched before areas, each one depth-first, so with duplicate ids the
            // first match in that order wins.
            if (c->GetControlID() == id) return c.get();
            if (MControl* found = c->GetControl(id)) return found;
        }
    }
    return nullptr;
}

int PaintManager::RemoveControl(MControl* control) {
    for (auto* list : {&m_controls, &m_areas}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() != control) continue;
            // The focus is moved off first, so the control is told it lost focus while it is still
            // alive.
            if (m_focus == control) SetFocusControl(nullptr);
            // The control is destroyed only after it has left the list, so anything its destructor
            // triggers does not find it there.
            std::unique_ptr<MControl> doomed = std::move(*it);
            list->erase(it);
            return 0;
        }
    }
    return 0;
}

void PaintManager::ClearAllControls() {
    ClearAreaControls();
    ClearControls();
}

void PaintManager::ClearAreaControls() {
    ControlList doomed;
    // Swapping empties the list before any destructor runs.
    doomed.swap(m_areas);
    doomed.clear();
}

void PaintManager::ClearControls() {
    // Hover and focus are cleared first, so they never point at a destroyed control.
    m_hover = nullptr;
    m_focus = nullptr;
    ControlList doomed;
    doomed.swap(m_controls);
    doomed.clear();
}

// Drops every reference the manager keeps to a control: the hover, the focus, its animation entry
// and all its timers.
void PaintManager::ForgetControl(MControl* control) {
    if (m_hover == control) m_hover = nullptr;
    if (m_focus == control) m_focus = nullptr;
    m_animated.erase(std::remove(m_animated.begin(), m_animated.end(), control), m_animated.end());
    KillTimer(control);
}

ImgResInfo* PaintManager::AddImgResInfo(const wchar_t* name, int count) {
    if (!name || !*name) return nullptr;
    // Images are cached by name; a cached entry is returned even when count differs from the first
    // call.
    if (auto it = m_images.find(name); it != m_images.end()) return &it->second;
    cairo_surface_t* image = MRender::LoadSkinImage(Manager::GetSkinFolder(), name, GetScale());
    // A failed load is not cached, so the next call tries again.
    if (!image) return nullptr;
    count = std::max(count, 1);
    // Frames lie side by side: a 300-px image with count 3 gives 100-px frames. A count of 0 or
    // less counts as 1.
    ImgResInfo info{image, MRender::ImageWidth(image) / count, MRender::ImageHeight(image), count};
    return &m_images.emplace(name, info).first->second;
}

ImgResInfo* PaintManager::AddImgResInfo(unsigned id, const std::wstring& type, int count, int own_module) {
    auto& cache = own_module ? m_ownResources : m_appResources;
    if (auto it = cache.find(id); it != cache.end()) return &it->second;
    std::wstring folder;
    std::wstring name;
    if (own_module) {
        // The toolkit's own pictures ship in the skin folder under fixed names.
        folder = Manager::GetSkinFolder();
        name = id == kScrollImageVertical     ? L"tavik_scroll_v.png"
               : id == kScrollImageHorizontal ? L"tavik_scroll_h.png"
                                              : L"res_" + std::to_wstring(id) + L".png";
    } else {
        std::wstring ext = type;
        // The type is lowercased into the extension: id 12 with type "PNG" loads res/12.png from
        // the module folder. An empty type means png.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::towlower);
        folder = Manager::GetModuleFolder() + L"res/";
        name = std::to_wstring(id) + L"." + (ext.empty() ? L"png" : ext);
    }
    cairo_surface_t* image = MRender::LoadSkinImage(folder, name, GetScale());
    if (!image) return nullptr;
    count = std::max(count, 1);
    ImgResInfo info{image, MRender::ImageWidth(image) / count, MRender::ImageHeight(image), count};
    return &cache.emplace(id, info).first->second;
}

void PaintManager::ClearImgResInfo() {
    for (auto* cache : {&m_appResources, &m_ownResources})
        for (auto& [id, info] : *cache)
            cairo_surface_destroy(info.image);
    for (auto& [name, info] : m_images)
        cairo_surface_destroy(info.image);
    m_images.clear();
    m_appResources.clear();
    m_ownResources.clear();
}

int PaintManager::SetTimer(MControl* control, unsigned key, unsigned ms) {
    for (auto& e : m_timers) {
        if (e.control != control || e.key != key) continue;
        // A live timer for this control and key is left running, and 0 is returned.
        if (!e.killed) return 0;
        // A killed entry is re-armed under its old id.
        if (!Manager::SetTimer(m_hwnd, e.timer_id, ms)) return 0;
        e.killed = false;
        return 1;
    }
    // Ids cycle below 240: after 5 comes 6, and after 239 comes 0.
    unsigned id = (m_lastTimerId + 1) % 240;
    if (!Manager::SetTimer(m_hwnd, id, ms)) return 0;
    m_lastTimerId = id;
    m_timers.push_back({key, id, false, control});
    return 1;
}

int PaintManager::KillTimer(MControl* control, unsigned key) {
    for (auto& e : m_timers) {
        if (e.control == control && e.key == key) {
            Manager::KillTimer(m_hwnd, e.timer_id);
            // The entry stays, marked killed, so SetTimer can re-arm it under the same id.
            e.killed = true;
            return 1;
        }
    }
    return 0;
}

void PaintManager::KillTimer(MControl* control) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->control == control) {
            Manager::KillTimer(m_hwnd, it->timer_id);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void PaintManager::ClearTimers() {
    for (auto& e : m_timers)
        Manager::KillTimer(m_hwnd, e.timer_id);
    m_timers.clear();
}

unsigned PaintManager::GetControlTimerId(MControl* control, unsigned key) const {
    for (auto& e : m_timers)
        if (e.control == control && e.key == key) return e.timer_id;
    return 0;
}

void PaintManager::OnTimerMessage(unsigned id) {
    // The overlay's own timers are served first.
    if (m_overlay.OnTimer(id)) return;
    // Due controls are collected first, because OnTimer may add or remove timers.
    std::vector<MControl*> due;
    for (auto& e : m_timers)
        if (e.timer_id == id && !e.killed) due.push_back(e.control);
    for (MControl* c : due) {
        // A control whose entries an earlier handler in this pass removed, for example through
        // KillTimer(control), is skipped.
        bool alive = std::any_of(m_timers.begin(), m_timers.end(),
                                 [&](const ControlTimer& e) { return e.control == c; });
        if (alive) c->OnTimer();
    }
}

void PaintManager::AddMTimer(MControl* control) {
    // A control is listed only once, however often it is added.
    if (std::find(m_animated.begin(), m_animated.end(), control) == m_animated.end())
        m_animated.push_back(control);
    WakeMTimer();
}

void PaintManager::DeleteQuenTimer(MControl* control) {
    m_animated.erase(std::remove(m_animated.begin(), m_animated.end(), control), m_animated.end());
}

bool PaintManager::AnyAnimationWanted() {
    // Nothing animates in a hidden or minimised window.
    if (!m_window || !m_window->IsWindowVisible() || m_window->IsIconic()) return false;
    return std::any_of(m_animated.begin(), m_animated.end(),
                       [](MControl* c) { return c->IsRunTimer() && c->IsVisible() && c->IsParentVisible(); });
}

unsigned PaintManager::SetAnimationTimer(unsigned period_ms) {
    if (m_animationId) KillMTimer(m_animationId);
    m_animationId = SetMTimer(period_ms);
    // The new timer starts suspended when no control wants to animate.
    if (!AnyAnimationWanted()) SuspendMTimer(m_animationId);
    return m_animationId;
}

void PaintManager::OnMTimer(unsigned id) {
    if (id != m_animationId) return;
    bool any = false;
    if (AnyAnimationWanted()) {
        // The list is copied because OnTimer may add or remove entries; controls removed in the
        // meantime are skipped.
        std::vector<MControl*> list = m_animated;
        for (MControl* c : list) {
            if (std::find(m_animated.begin(), m_animated.end(), c) == m_animated.end()) continue;
            // Only a control that changed something on this tick keeps the timer running.
            if (c->IsRunTimer() && c->IsVisible() && c->IsParentVisible() && c->OnTimer()) any = true;
        }
    }
    // Nothing changed: the timer sleeps until a control or the window wakes it.
    if (!any) SuspendMTimer(id);
}

void PaintManager::WakeMTimer() {
    // Resumes the timer only when it is suspended and some control wants to animate.
    if (m_animationId && !IsMTimerArmed(m_animationId) && AnyAnimationWanted()) ResumeMTimer(m_animationId);
}

bool PaintManager::IsAnimationArmed() const {
    return m_animationId && IsMTimerArmed(m_animationId);
}

void PaintManager::SetFocusControl(MControl* control) {
    if (control == m_focus) return;
    MControl* old = m_focus;
    // m_focus changes before the callbacks, so both controls see the new focus. The old control
    // loses the focus before the new one gains it.
    m_focus = control;
    if (old) old->SetControlFocus(0);
    if (control) control->SetControlFocus(1);
}

// Tab order: the visible controls in tree order, children of visible containers included (the lists and
// fields of the shown tab page); areas never take part.
static void CollectVisible(const ControlList& list, std::vector<MControl*>& out) {
    // Pre-order: a container comes before its children, and a hidden container hides its whole
    // subtree.
    for (const auto& c : list) {
        if (!c->IsVisible()) continue;
        out.push_back(c.get());
        CollectVisible(c->GetControls(), out);
    }
}

static bool TakesTab(const MControl* c) {
    return c->IsVisible() && c->IsEnabled() && c->IsTabStop();
}

MControl* PaintManager::GetNextFocusableControl() {
    std::vector<MControl*> order;
    CollectVisible(m_controls, order);
    const size_t n = order.size();
    size_t start = 0;
    // The search starts after the focused control and wraps around. With order A, B, C and focus
    // on B it tries C, then A, then B; with no focus it starts at A.
    for (size_t i = 0; i < n; ++i)
        if (order[i] == m_focus) start = i + 1;
    for (size_t k = 0; k < n; ++k)
        if (MControl* c = order[(start + k) % n]; TakesTab(c)) return c;
    return nullptr;
}

MControl* PaintManager::GetPrevFocusableControl() {
    std::vector<MControl*> order;
    CollectVisible(m_controls, order);
    const size_t n = order.size();
    size_t end = n; // the search starts just before this index
    // With order A, B, C and focus on B it tries A, then C, then B. With no focus it starts at the
    // last control, C.
    for (size_t i = 0; i < n; ++i)
        if (order[i] == m_focus) end = i;
    for (size_t k = 1; k <= n; ++k)
        if (MControl* c = order[(end + n - k) % n]; TakesTab(c)) return c;
    return nullptr;
}

void PaintManager::DestroyData() {
    if (!m_initialised) return;
    // The hit test is removed first, so the backend stops calling into this manager.
    if (Backend* b = Manager::GetBackend(); b && m_hwnd) b->SetHitTest(m_hwnd, {});
    if (m_bkImage) {
        cairo_surface_destroy(m_bkImage);
        m_bkImage = nullptr;
    }
    // Timers stop before the controls are destroyed, so no tick reaches a destroyed control.
    KillAllMTimers();
    m_animationId = 0;
    ClearTimers();
    ClearAllControls();
    m_animated.clear();
    ClearImgResInfo();
    ClearTempFont();
    m_tooltip.Reset();
    m_captured = false;
    m_buttonPressed = false;
    // Cleared last, so a repeated call, whether from WM_NCDESTROY, the owner or the destructor,
    // returns at once.
    m_initialised = false;
}

} // namespace TavikUI
