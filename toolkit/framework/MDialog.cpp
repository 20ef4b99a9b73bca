// The dialog: its own handlers first, then the paint manager, then the default processing.
#include "TavikUI/MDialog.h"

#include "TavikUI/Manager.h"

namespace TavikUI {

// The dialog itself is handed to its paint manager as the owning object.
MDialog::MDialog() : m_pm(static_cast<MObject*>(this)) {}

MDialog::~MDialog() {
    // Destroy while the dialog's handlers and paint manager still exist.
    if (m_hwnd) DestroyWindow();
}

long MDialog::OnBaseMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    return OnMessage(id, code, wparam, lparam);
}

long MDialog::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    return m_pm.OnControlUpdate(rect, dirty, control);
}

long MDialog::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // The point is unpacked from lparam for every message, although only the mouse cases use it.
    const CPoint pt(GetXLParam(lparam), GetYLParam(lparam));
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_SIZE:
        OnSize(wparam, GetXLParam(lparam), GetYLParam(lparam));
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_CLOSE:
        OnClose();
        break;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging();
        break;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged();
        break;
    case WM_NCACTIVATE:
        OnNcActivate(static_cast<int>(wparam));
        break;
    case WM_TIMER:
        OnTimer(wparam);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(wparam, pt);
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown(wparam, pt);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(wparam, pt);
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(wparam, pt);
        break;
    case WM_RBUTTONDOWN:
        OnRButtonDown(wparam, pt);
        break;
    case WM_RBUTTONUP:
        OnRButtonUp(wparam, pt);
        break;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(wparam, pt);
        break;
    case WM_MOUSEHOVER:
        OnMouseHover(wparam, lparam);
        break;
    case WM_MOUSELEAVE:
        OnMouseLeave(wparam, lparam);
        break;
    case WM_ERASEBKGND:
        // Returning 1 tells the system the background is already erased, and neither the paint
        // manager nor the default processing sees this message.
        return 1;
    case UM_CLOSE_WINDOW:
        // This returns before the paint manager is asked, so a user close request goes no further.
        return OnUserCloseWindow(wparam, lparam);
    default:
        break;
    }
    // A non-zero answer from the paint manager ends processing; only zero falls through to
    // MWindow's default handling.
    if (long r = m_pm.OnWindowMessage(msg, wparam, lparam)) return r;
    return MWindow::OnWindowMessage(msg, wparam, lparam);
}

int MDialog::PreTranslateMessage(MSG* msg) {
    return m_pm.PreTranslateMessage(msg);
}

int MDialog::OnInitDialog() {
    // The paint manager is bound to the window first; InitUI runs last, with the manager ready and
    // m_client already holding the client rectangle.
    m_pm.Init(m_hwnd, this);
    // Every dialog has its animation timer; it sleeps until a control asks for ticks, so it costs nothing
    // in a window where nothing moves.
    SetMTimer(kAnimationPeriodMs);
    m_client = GetClientRect();
    InitUI(m_client);
    return 1;
}

void MDialog::OnDestroyMessage(WindowHandle hwnd) {
    // Paint-manager data is released only when the destroyed handle is the manager's own window,
    // but PostNcDestroy runs for every handle.
    if (hwnd == m_pm.GetHwnd()) m_pm.DestroyData();
    PostNcDestroy();
}

CPoint MDialog::GetAirBladderPoint(MControl* control, unsigned type) {
    // A null control gives a default point.
    if (!control) return {};
    CRect r = control->GetRect();
    // Type 0 anchors at the left edge, 1 at the centre and any other value at the right, always on
    // the bottom edge; for left 10, right 110, bottom 40 and type 1 the client point is (60, 40)
    // before conversion to screen coordinates.
    int x = type == 0 ? r.left : type == 1 ? r.left + r.Width() / 2 : r.right;
    return ClientToScreen(CPoint(x, r.bottom));
}

void MDialog::OnMinimize() {
    ShowWindow(SW_MINIMIZE);
}

void MDialog::OnMaximize() {
    // Toggles between maximised and restored.
    ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
}

long MDialog::OnUserCloseWindow(unsigned result, long) {
    // The close is posted with the result in wparam, so OnClose runs later from the queue instead
    // of inside the current handler.
    PostMessageW(WM_CLOSE, result, 0);
    return 1;
}

int MDialog::OnCreate() {
    ModifyStyle(~0xFF3BFFFFu, 0x06000008u);
    return 1;
}

int MDialog::OnSize(unsigned type, int cx, int cy) {
    // A minimise leaves m_client and the layout as they were, instead of replacing them with a
    // zero-size rectangle.
    if (type == SIZE_MINIMIZED) return 0;
    SetupBackTranslucent();
    m_client = CRect(0, 0, cx, cy);
    // Layout needs both sides larger than one pixel, but the window is invalidated on every
    // non-minimise resize.
    if (cx > 1 && cy > 1) UISize(m_client);
    m_pm.Invalidate();
    return 0;
}

MControl* MDialog::CreateControl(const wchar_t* class_name, unsigned id, CRect rect, const wchar_t* title,
                                 int visible, int enabled) {
    return m_pm.CreateControl(class_name, id, rect, title, visible, enabled);
}

MControl* MDialog::CreateArea(const wchar_t* class_name, unsigned id, CRect rect, const wchar_t* title,
                              int visible, int enabled) {
    return m_pm.CreateArea(class_name, id, rect, title, visible, enabled);
}

void MDialog::SetupBackTranslucent() {
    // Layering is switched on when alpha is below opaque or the colour key differs from 0xFFFFFF;
    // nothing here switches it off.
    if (m_alpha != 255 || m_colorKey != 0xFFFFFF) m_pm.SetLayeredWindow(1);
}

} // namespace TavikUI
