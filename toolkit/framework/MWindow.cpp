// Top-level window: creation, default message handling, the modal loop and small window operations.
#include "TavikUI/MWindow.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <algorithm>
#include <vector>

namespace TavikUI {

namespace {
// Paints of one window are at least this far apart; the loop waits instead of sleeping after a paint.
constexpr auto kPaintInterval = std::chrono::milliseconds(15);
} // namespace

MWindow::~MWindow() {
    // Clearing the shared flag lets a HandleMessage still on the stack, which holds its own copy,
    // see that the object is gone.
    if (m_hwnd) DestroyWindow();
    *m_alive = false;
}

WindowHandle MWindow::Create(WindowHandle parent, const wchar_t* name, uint32_t style, uint32_t ex_style,
                             CRect rect) {
    // A second call returns the existing window without changing anything.
    if (m_hwnd) return m_hwnd;
    m_parent = parent;
    m_style = style;
    m_exStyle = ex_style;
    Backend* backend = Manager::GetBackend();
    // WS_EX_NOACTIVATE takes precedence over WS_EX_TOOLWINDOW when both are set.
    WindowKind kind = (ex_style & WS_EX_NOACTIVATE)   ? WindowKind::Tooltip
                      : (ex_style & WS_EX_TOOLWINDOW) ? WindowKind::Popup
                                                      : WindowKind::Normal;
    WindowHandle hwnd = backend ? backend->CreateWindow(kind, name ? name : L"", rect, parent) : 0;
    // Without a backend window, OnInitDialog still runs once and the call returns 0.
    if (!hwnd) {
        OnInitDialog();
        return 0;
    }
    m_hwnd = hwnd;
    // The desktop scale is kept at least 1; SetIcon loads skin images at this scale.
    m_scale = std::max(1, backend->GetDesktopScale());
    if (ex_style & WS_EX_TOPMOST) backend->SetTopmost(hwnd, true);
    m_rect = rect;
    m_title = name ? name : L"";
    // Starting hidden makes the ShowWindow below see a change and send WM_SHOWWINDOW.
    m_visible = false;
    m_enabled = true;
    m_minimized = m_maximized = false;
    m_update.clear();
    // Registering before the creation messages lets FindWnd find the window, so messages posted by
    // those handlers reach it.
    Manager::AddWnd(this);
    HandleMessage(WM_NCCREATE, 0, 0);
    HandleMessage(WM_CREATE, 0, 0);
    OnInitDialog();
    if (m_hwnd != hwnd) return 0; // destroyed while initialising
    // The first WM_SIZE gives handlers the initial client size.
    HandleMessage(WM_SIZE, SIZE_RESTORED, MakeLParam(rect.Width(), rect.Height()));
    if (m_style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return m_hwnd;
}

long MWindow::OnWindowMessage(unsigned msg, unsigned wparam, long) {
    switch (msg) {
    case WM_CLOSE:
        // Destroying under a running handler of this window would free what that handler still uses.
        if (m_dispatchDepth > 0)
            m_closePending = true;
        else
            DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        // The window system's close request: a disabled window (the owner of a modal dialog) ignores it.
        if ((wparam & 0xFFF0) == SC_CLOSE && m_enabled) PostMessageW(WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

long MWindow::HandleMessage(unsigned msg, unsigned wparam, long lparam) {
    switch (msg) {
    case WM_MOVE:
        // lParam carries the new origin; the width and height are kept.
        m_rect = CRect(GetXLParam(lparam), GetYLParam(lparam), GetXLParam(lparam) + m_rect.Width(),
                       GetYLParam(lparam) + m_rect.Height());
        break;
    case WM_SIZE:
        // A minimize leaves m_rect holding the last restored size.
        if (wparam != SIZE_MINIMIZED) {
            m_rect.right = m_rect.left + GetXLParam(lparam);
            m_rect.bottom = m_rect.top + GetYLParam(lparam);
            m_minimized = false;
        }
        break;
    case UM_EXPOSE:
        // The whole client area is marked dirty and the message never reaches OnWindowMessage.
        InvalidateRect(GetClientRect(), 0);
        return 0;
    default:
        break;
    }
    // The copy of the flag outlives the object, so it can still be read after a handler that
    // deleted this window.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_dispatchDepth;
    long result = OnWindowMessage(msg, wparam, lparam);
    // The object is gone here, so no member may be touched.
    if (!*alive) return result;
    // A paint nobody handled still validates the region, or the loop would send WM_PAINT forever.
    if (msg == WM_PAINT && m_hwnd) {
        m_update.clear();
        NotePainted();
    }
    // Only the outermost dispatch performs a deferred close, after every nested handler has
    // returned.
    if (--m_dispatchDepth == 0 && m_closePending) {
        m_closePending = false;
        // The object may delete itself here (menus do): nothing touches it afterwards.
        if (m_hwnd) DestroyWindow();
    }
    return result;
}

int MWindow::ShowWindow(int cmd) {
    Backend* backend = Manager::GetBackend();
    if (!m_hwnd || !backend) return 0;
    // The previous visibility is returned, as 1 or 0.
    int was_visible = m_visible ? 1 : 0;
    switch (cmd) {
    case SW_HIDE:
        backend->ShowWindow(m_hwnd, false);
        m_visible = false;
        break;
    case SW_MINIMIZE:
        backend->MinimizeWindow(m_hwnd);
        m_minimized = true;
        // Visibility is left unchanged by a minimize; the WM_SIZE informs handlers, and
        // HandleMessage keeps m_rect as it was.
        HandleMessage(WM_SIZE, SIZE_MINIMIZED, MakeLParam(m_rect.Width(), m_rect.Height()));
        break;
    case SW_MAXIMIZE:
        if (!m_maximized) {
            // The restore rectangle is saved only on the first maximize, so repeated maximizes
            // keep the original size.
            m_restoreRect = m_rect;
            m_maximized = true;
            CRect work = backend->GetWorkArea(m_rect);
            MoveWindow(&work, 1);
        }
        backend->ShowWindow(m_hwnd, true);
        m_visible = true;
        break;
    case SW_RESTORE:
        if (m_maximized) {
            m_maximized = false;
            MoveWindow(&m_restoreRect, 1);
        }
        // After the size is restored, the window is shown like it is for any other command.
        [[fallthrough]];
    default:
        backend->ShowWindow(m_hwnd, true);
        m_visible = true;
        m_minimized = false;
        break;
    }
    // Handlers run by the moves above may destroy the window, hence the m_hwnd check;
    // WM_SHOWWINDOW is sent only on a real change, and a newly shown window is repainted whole.
    if (m_hwnd && m_visible != static_cast<bool>(was_visible)) {
        HandleMessage(WM_SHOWWINDOW, m_visible ? 1 : 0, 0);
        if (m_visible) InvalidateRect(GetClientRect(), 0);
    }
    return was_visible;
}

int MWindow::DestroyWindow() {
    // m_destroying stops a WM_DESTROY or WM_NCDESTROY handler from starting a second destruction.
    if (!m_hwnd || m_destroying) return 0;
    m_destroying = true;
    // The handle is kept because FinishDestroy zeroes m_hwnd and OnDestroyMessage still needs it.
    WindowHandle hwnd = m_hwnd;
    // Both messages are handled while the window is still registered and its backend window still
    // exists.
    HandleMessage(WM_DESTROY, 0, 0);
    HandleMessage(WM_NCDESTROY, 0, 0);
    FinishDestroy(hwnd);
    // The object may delete itself here (menus do), so nothing after this touches it.
    OnDestroyMessage(hwnd);
    return 1;
}

void MWindow::FinishDestroy(WindowHandle hwnd) {
    if (Backend* backend = Manager::GetBackend()) backend->DestroyWindow(hwnd);
    Manager::KillWindowTimers(hwnd);
    // Leaving the window set makes FindWnd fail for this handle, which ends a ShowModal loop
    // waiting on it; the resets below let Create run again on the same object.
    Manager::DeleteWnd(this);
    m_hwnd = 0;
    m_visible = false;
    m_update.clear();
    m_destroying = false;
    m_closePending = false;
}

unsigned MWindow::ShowModal(int cmd_show) {
    // 0xFFFFFFFF is returned when there is no window to run.
    if (!m_hwnd) return 0xFFFFFFFF;
    const WindowHandle self = m_hwnd;
    const WindowHandle owner_hwnd = m_parent;
    // The owner is disabled, so DispatchMessage drops input to it and it ignores the close command
    // while the dialog runs.
    if (MWindow* owner = Manager::FindWnd(owner_hwnd)) owner->EnableWindow(0);
    ShowWindow(cmd_show);
    unsigned result = 0;
    bool quit = false;
    int quit_code = 0;
    // The loop ends once this window leaves the window set, that is, once it is destroyed.
    while (Manager::FindWnd(self)) {
        MSG msg;
        // GetMessage took a WM_QUIT from the queue: its code is kept and posted again after the
        // loop, so the outer loop ends too.
        if (!Manager::GetMessage(msg)) {
            quit = true;
            quit_code = static_cast<int>(msg.wParam);
            break;
        }
        // A close of this window supplies the result from wParam; the owner is enabled and focused
        // before the close is dispatched, while the dialog still exists.
        if (msg.message == WM_CLOSE && msg.hwnd == self) {
            result = msg.wParam;
            if (MWindow* owner = Manager::FindWnd(owner_hwnd)) {
                owner->EnableWindow(1);
                owner->SetFocus();
            }
        }
        MWindow* target = Manager::FindWnd(msg.hwnd);
        // Each target's PreTranslateMessage may consume the message before it is dispatched.
        if (!target || !target->PreTranslateMessage(&msg)) Manager::DispatchMessage(msg);
    }
    // This repeats the re-enabling for exits that did not pass through WM_CLOSE, such as a quit or
    // a direct DestroyWindow.
    if (MWindow* owner = Manager::FindWnd(owner_hwnd)) {
        owner->EnableWindow(1);
        owner->SetFocus();
    }
    if (quit) Manager::PostQuitMessage(quit_code);
    return result;
}

void MWindow::CenterWindow(MWindow* relative_to) {
    Backend* backend = Manager::GetBackend();
    if (!m_hwnd || !backend) return;
    // The reference is the given window or else the owner; a hidden or minimized one is dropped,
    // and the work area's centre is used instead.
    MWindow* ref = relative_to ? relative_to : Manager::FindWnd(m_parent);
    if (ref && (!ref->IsWindowVisible() || ref->IsIconic())) ref = nullptr;
    CRect bound = backend->GetWorkArea(ref ? ref->GetWindowRect() : m_rect);
    CPoint centre = ref ? ref->GetWindowRect().CenterPoint() : bound.CenterPoint();
    int w = m_rect.Width();
    int h = m_rect.Height();
    int left = centre.x - w / 2;
    int top = centre.y - h / 2;
    // Right and bottom edges are pulled in first, then left and top, so a window larger than the
    // work area keeps its top-left corner inside: bound 0..1920, width 400, centre 1900 gives left
    // 1700, pulled back to 1520.
    if (left + w > bound.right) left = bound.right - w;
    left = std::max(left, bound.left);
    if (top + h > bound.bottom) top = bound.bottom - h;
    top = std::max(top, bound.top);
    MoveWindow(left, top, w, h, 0);
}

int MWindow::MoveWindow(int x, int y, int cx, int cy, int repaint) {
    CRect rc(x, y, x + cx, y + cy);
    return MoveWindow(&rc, repaint);
}

int MWindow::MoveWindow(const CRect* rect, int repaint) {
    Backend* backend = Manager::GetBackend();
    if (!m_hwnd || !backend || !rect) return 0;
    // Changes are measured against the old rectangle, before m_rect is overwritten.
    bool resized = rect->Width() != m_rect.Width() || rect->Height() != m_rect.Height();
    bool moved = rect->left != m_rect.left || rect->top != m_rect.top;
    backend->MoveWindow(m_hwnd, *rect);
    m_rect = *rect;
    // WM_MOVE skips HandleMessage, whose geometry update m_rect already holds, and goes straight
    // to the handler.
    if (moved) OnWindowMessage(WM_MOVE, 0, MakeLParam(rect->left, rect->top));
    if (resized) HandleMessage(WM_SIZE, SIZE_RESTORED, MakeLParam(rect->Width(), rect->Height()));
    // A WM_SIZE handler may destroy the window, hence the check.
    if (repaint && m_hwnd) InvalidateRect(GetClientRect(), 0);
    return 1;
}

int MWindow::EnableWindow(int enable) {
    if (!m_hwnd) return 0;
    // Returns whether the window was disabled before the call, as in Win32.
    int was_disabled = m_enabled ? 0 : 1;
    m_enabled = enable != 0;
    return was_disabled;
}

unsigned MWindow::SetTimer(unsigned id, unsigned ms) {
    // Returns the id on success, and 0 otherwise, including when there is no window.
    return m_hwnd && Manager::SetTimer(m_hwnd, id, ms) ? id : 0;
}

int MWindow::KillTimer(unsigned id) {
    return m_hwnd && Manager::KillTimer(m_hwnd, id) ? 1 : 0;
}

void MWindow::SetCapture() {
    if (Backend* b = Manager::GetBackend(); b && m_hwnd) b->SetCapture(m_hwnd, true);
}

int MWindow::ReleaseCapture() {
    Backend* b = Manager::GetBackend();
    if (!b || !m_hwnd) return 0;
    b->SetCapture(m_hwnd, false);
    return 1;
}

void MWindow::SetFocus() {
    // Focus is requested only for a shown window.
    if (Backend* b = Manager::GetBackend(); b && m_hwnd && m_visible) b->FocusWindow(m_hwnd);
}

int MWindow::ModifyStyle(uint32_t remove, uint32_t add) {
    // Returns 1 only when the stored style actually changes.
    uint32_t style = (m_style & ~remove) | add;
    if (style == m_style) return 0;
    m_style = style;
    return 1;
}

int MWindow::ModifyExStyle(uint32_t remove, uint32_t add) {
    uint32_t style = (m_exStyle & ~remove) | add;
    if (style == m_exStyle) return 0;
    m_exStyle = style;
    return 1;
}

CRect MWindow::GetClientRect() const {
    // Client coordinates start at 0,0; without a window the rectangle is empty.
    return m_hwnd ? CRect(0, 0, m_rect.Width(), m_rect.Height()) : CRect();
}

CRect MWindow::ClientToScreen(CRect rc) const {
    rc.OffsetRect(m_rect.left, m_rect.top);
    return rc;
}

CRect MWindow::ScreenToClient(CRect rc) const {
    rc.OffsetRect(-m_rect.left, -m_rect.top);
    return rc;
}

void MWindow::SetWindowTextW(const std::wstring& text) {
    if (!m_hwnd) return;
    m_title = text;
    if (Backend* b = Manager::GetBackend()) b->SetTitle(m_hwnd, text);
}

namespace {

long long Area(const CRect& r) {
    return r.IsRectEmpty() ? 0 : static_cast<long long>(r.Width()) * r.Height();
}

// Joining costs the pixels the joined rectangle adds beyond the two; a small price (neighbouring keys,
// two halves of one control) is paid to spare a paint pass.
long long JoinCost(const CRect& a, const CRect& b) {
    // Counts the pixels of the bounding rectangle covered by neither input; the intersection is
    // added back because the two areas count it twice. Two 10x10 squares side by side cost 0.
    return Area(a.Union(b)) - Area(a) - Area(b) + Area(a.Intersect(b));
}

bool WorthJoining(const CRect& a, const CRect& b) {
    // Overlapping rectangles always join; otherwise the waste may be at most a quarter of their
    // combined area: (0,0,10,10) and (0,12,10,22) waste 20, and 80 <= 200 joins them.
    return a.Intersects(b) || JoinCost(a, b) * 4 <= Area(a) + Area(b);
}

} // namespace

void MWindow::AddUpdateRect(CRect rect) {
    // Every rectangle asked for ends inside one rectangle of the region: a control that redraws its
    // cache from the window's picture beneath it then finds all of that picture fresh in one pass.
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = m_update.begin(); it != m_update.end(); ++it) {
            // The rectangle is already covered, so the region stays unchanged.
            if (it->Intersect(rect) == rect) return;
            if (!WorthJoining(*it, rect)) continue;
            rect = rect.Union(*it);
            // Erasing invalidates the iterator, which is why the inner loop breaks at once.
            m_update.erase(it);
            joined = true;
            break;
        }
    }
    m_update.push_back(rect);
}

void MWindow::InvalidateRect(CRect rect, int) {
    if (!m_hwnd) return;
    // Only the part inside the client area is kept; an empty result adds nothing.
    CRect clipped = rect.Intersect(GetClientRect());
    if (clipped.IsRectEmpty()) return;
    // was_clean lets only a change from clean to dirty wake the loop; once a region exists,
    // GetMessage already includes its paint time in the wait.
    bool was_clean = m_update.empty();
    AddUpdateRect(clipped);
    // Above the cap, the pair whose join wastes the fewest pixels is merged, again and again.
    while (m_update.size() > kMaxUpdateRects) {
        size_t a = 0, b = 1;
        for (size_t i = 0; i < m_update.size(); ++i)
            for (size_t j = i + 1; j < m_update.size(); ++j)
                if (JoinCost(m_update[i], m_update[j]) < JoinCost(m_update[a], m_update[b])) a = i, b = j;
        const CRect joined = m_update[a].Union(m_update[b]);
        // b is always greater than a, so erasing b first keeps a's index valid.
        m_update.erase(m_update.begin() + static_cast<long>(b));
        m_update.erase(m_update.begin() + static_cast<long>(a));
        AddUpdateRect(joined); // it may overlap others now
    }
    // Wake a loop waiting without timeout so it notices the new update region.
    if (was_clean)
        if (Backend* b = Manager::GetBackend()) b->Wake();
}

// Merges all parts into one bounding rectangle and leaves the region empty.
CRect MWindow::TakeUpdateRegion() {
    CRect r;
    for (const CRect& part : m_update)
        r = r.Union(part);
    m_update.clear();
    return r;
}

std::vector<CRect> MWindow::TakeUpdateRects() {
    std::vector<CRect> rects;
    // Swapping hands over the rectangles and empties the region in one step.
    rects.swap(m_update);
    return rects;
}

void MWindow::NotePainted() {
    // GetMessage makes the next WM_PAINT for this window no earlier than this time.
    m_nextPaint = std::chrono::steady_clock::now() + kPaintInterval;
}

void MWindow::UpdateWindow() {
    // Paints at once, bypassing the queue and the paint interval; the paint itself clears the
    // region and sets the next paint time.
    if (m_hwnd && HasUpdateRegion()) HandleMessage(WM_PAINT, 0, 0);
}

long MWindow::SendMessageW(unsigned msg, unsigned wparam, long lparam) {
    // Runs the handler synchronously; PostMessageW below queues the message for the loop instead.
    return m_hwnd ? HandleMessage(msg, wparam, lparam) : 0;
}

void MWindow::PostMessageW(unsigned msg, unsigned wparam, long lparam) {
    if (m_hwnd) Manager::PostMessage(m_hwnd, msg, wparam, lparam);
}

void MWindow::BringToTop() {
    if (!m_hwnd) return;
    // A minimized window is restored; otherwise it is only shown.
    ShowWindow(m_minimized ? SW_RESTORE : SW_SHOW);
    if (Backend* b = Manager::GetBackend()) b->RaiseWindow(m_hwnd);
}

int MWindow::SetIcon(const std::wstring& skin_name) {
    if (!m_hwnd) return 0;
    // The icon is handed over at the desktop's scale; the system picks what it shows.
    cairo_surface_t* image = MRender::LoadSkinImage(Manager::GetSkinFolder(), skin_name, m_scale);
    int ok = SetIcon(image);
    // The loaded surface belongs to this call and is released after the hand-over.
    if (image) cairo_surface_destroy(image);
    return ok;
}

int MWindow::SetIcon(cairo_surface_t* picture) {
    Backend* b = Manager::GetBackend();
    if (!m_hwnd || !b || !picture || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
    // Cairo requires a flush before the pixel data is read directly after any drawing.
    cairo_surface_flush(picture);
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    if (!data || w <= 0 || h <= 0) return 0;
    // Cairo's image surfaces hold premultiplied colour, and the backend is given straight alpha;
    // rows are read by stride because they can be padded.
    std::vector<uint32_t> straight(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Rounded division undoes the premultiplication: alpha 128 and channel 64 give
            // (16320+64)/128 = 128; alpha 0 gives black.
            auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
            straight[static_cast<size_t>(y) * w + x] =
                (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
    }
    b->SetIcon(m_hwnd, straight.data(), w, h);
    return 1;
}

void MWindow::SetTopmost(bool topmost) {
    if (!m_hwnd) return;
    m_exStyle = topmost ? (m_exStyle | WS_EX_TOPMOST) : (m_exStyle & ~WS_EX_TOPMOST);
    if (Backend* b = Manager::GetBackend()) b->SetTopmost(m_hwnd, topmost);
}

void MWindow::SetOwner(WindowHandle owner) {
    // A window cannot become its own owner.
    if (!m_hwnd || owner == m_hwnd) return;
    m_parent = owner;
    if (Backend* b = Manager::GetBackend()) b->SetOwner(m_hwnd, owner);
}

void MWindow::SetCursor(CursorKind cursor) {
    if (Backend* b = Manager::GetBackend(); b && m_hwnd) b->SetCursor(m_hwnd, cursor);
}

} // namespace TavikUI
