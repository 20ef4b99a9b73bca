// Base of drop-down popups: its own controls, notifications to the owner object, closes on deactivation.
#include "TavikUI/MPopupWnd.h"

#include "TavikUI/Manager.h"

namespace TavikUI {

// The owner object receives every message this popup forwards; a null owner makes OnMessage answer
// 0 for everything. m_pm is bound to this window here but gets its handle only in OnInitDialog.
MPopupWnd::MPopupWnd(MObject* owner) : m_pm(this), m_ownerObject(owner) {}

MPopupWnd::~MPopupWnd() {
    if (m_hwnd) DestroyWindow();
}

int MPopupWnd::Create(WindowHandle owner, CRect screen_rect) {
    // The window call's boolean result is reported as 1 for success and 0 for failure.
    return MWindow::Create(owner, L"Popup Window", 0x80B, WS_EX_TOOLWINDOW, screen_rect) ? 1 : 0;
}

int MPopupWnd::OnInitDialog() {
    // m_pm needs the window handle before InitUI builds controls, and drag is turned off so the
    // popup cannot be moved.
    m_pm.Init(m_hwnd, this);
    m_pm.EnableWndDrag(0);
    InitUI(GetClientRect());
    return 1;
}

long MPopupWnd::OnBaseMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // Routing through the virtual OnMessage lets a subclass intercept base messages before they
    // reach the owner object.
    return OnMessage(id, code, wparam, lparam);
}

long MPopupWnd::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    return m_ownerObject ? m_ownerObject->OnBaseMessage(id, code, wparam, lparam) : 0;
}

long MPopupWnd::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    return m_pm.OnControlUpdate(rect, dirty, control);
}

long MPopupWnd::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // Showing registers this popup as the active one with Manager and hiding clears it. Losing
    // activation closes the popup. Either way the message still goes on to m_pm and the base
    // window.
    if (msg == WM_SHOWWINDOW)
        Manager::SetActivePopup(wparam ? this : nullptr);
    else if (msg == WM_NCACTIVATE && !wparam)
        CloseWindow();
    // A nonzero result from m_pm ends handling, so the base window never sees that message.
    if (long r = m_pm.OnWindowMessage(msg, wparam, lparam)) return r;
    return MWindow::OnWindowMessage(msg, wparam, lparam);
}

void MPopupWnd::OnDestroyMessage(WindowHandle) {
    // m_pm releases its data when the window is destroyed, not in the destructor.
    m_pm.DestroyData();
}

} // namespace TavikUI
