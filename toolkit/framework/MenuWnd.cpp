// Popup menu window: lays out its items, posts the chosen item to the owner, closes on click or deactivation.
#include "TavikUI/MenuWnd.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"

#include <algorithm>

namespace TavikUI {

// Hosts a popup menu. AddMenu and AddSeparator create MenuItem controls through the paint manager,
// and SetMenuPoint stacks them top to bottom, widening and resizing the window to fit. Each
// notification from an item is posted to the owner window as m_notifyMessage, with the item's id
// in lparam, and a click also closes the menu. Closing goes through a single posted WM_CLOSE. Once
// the window is destroyed the object deletes itself, so it must be created with new and must not
// be used after it closes.
MenuWnd::MenuWnd(MObject* owner)
    : m_pm(this), m_ownerObject(owner), m_fontName(Manager::GetFontName()),
      m_fontSize(Manager::GetFontWidth()) {}

MenuWnd::~MenuWnd() {
    if (m_hwnd) DestroyWindow();
}

int MenuWnd::Create(WindowHandle owner, CPoint origin, unsigned notify_message,
                    const std::wstring& background, int corner, int width, enumBackMode mode) {
    m_ownerWnd = owner;
    m_notifyMessage = notify_message;
    // The window starts as a square, width by width, and only gets its real height once
    // SetMenuPoint runs.
    m_width = std::max(width, 1);
    if (!background.empty()) m_pm.LoadBKImage(background);
    m_pm.SetBackMode(mode, corner);
    // A menu's rounded corners show what lies under it.
    m_pm.SetLayeredWindow(1);
    CRect rect(origin.x, origin.y, origin.x + m_width, origin.y + m_width);
    return MWindow::Create(owner, L"Menu Window", 0x80B, WS_EX_TOOLWINDOW, rect) ? 1 : 0;
}

int MenuWnd::OnInitDialog() {
    m_pm.Init(m_hwnd, this);
    m_pm.EnableWndDrag(0);
    InitUI(GetClientRect());
    return 1;
}

void MenuWnd::InitUI(CRect) {
    SetMenuPoint();
}

int MenuWnd::AddMenu(const std::wstring& text, unsigned id, const std::wstring& image, int checkable,
                     int check) {
    CSize size = MRender::GetTextBounds(text, TextFont{m_fontName, m_fontSize, FontStyleRegular});
    // The menu widens to fit the widest title plus the indent plus 4 px: a 120-px title with
    // indent 24 makes a 100-px menu 148 px wide. It never narrows.
    if (size.cx + m_indent + 4 > m_width) m_width = size.cx + m_indent + 4;
    auto* item = static_cast<MenuItem*>(m_pm.CreateControl(L"MenuItem", id, CRect(), text.c_str(), 1, 1));
    if (!item) return -1;
    item->SetFont(m_fontName.c_str(), m_fontSize, FontStyleRegular);
    if (!image.empty()) item->SetImage(image, 4);
    if (checkable) {
        item->SetCheckable(1);
        item->SetCheck(check);
    }
    // Every addition lays out all the items again, so the window height follows.
    SetMenuPoint();
    return -1;
}

void MenuWnd::AddSeparator(unsigned id, const std::wstring& image) {
    auto* item = static_cast<MenuItem*>(m_pm.CreateControl(L"MenuItem", id, CRect(), L"", 1, 1));
    if (!item) return;
    item->SetSeparator(1);
    if (!image.empty()) item->SetImage(image, 1);
    SetMenuPoint();
}

MenuItem* MenuWnd::GetItem(unsigned id) {
    return dynamic_cast<MenuItem*>(m_pm.GetControl(id));
}

void MenuWnd::SetItemTitle(unsigned id, const std::wstring& text) {
    if (MenuItem* item = GetItem(id)) item->SetTitle(text.c_str());
}

void MenuWnd::SetItemVisible(unsigned id, int visible) {
    if (MenuItem* item = GetItem(id)) {
        item->SetVisible(visible);
        SetMenuPoint();
    }
}

void MenuWnd::SetItemEnable(unsigned id, int enabled) {
    if (MenuItem* item = GetItem(id)) item->SetEnabled(enabled);
}

void MenuWnd::SetItemCheck(unsigned id, int check) {
    if (MenuItem* item = GetItem(id)) item->SetCheck(check);
}

void MenuWnd::SetMenuPoint() {
    // A zero margin means the 2-px default, at the top and at the bottom.
    int y = m_topMargin ? m_topMargin : 2;
    for (auto& c : m_pm.GetControls()) {
        auto* item = dynamic_cast<MenuItem*>(c.get());
        if (!item) continue;
        if (!item->IsVisible()) {
            // A hidden item gets an empty rect and takes no height.
            item->SetControlRect(CRect());
            continue;
        }
        if (item->IsSeparator()) {
            // A separator takes 4 px. Its 1-px band sits one pixel down and starts past the
            // indent.
            item->SetControlRect(CRect(m_indent + 1, y + 1, m_width - 1, y + 2));
            y += 4;
        } else {
            item->SetControlRect(CRect(2, y, m_width - 2, y + m_itemHeight));
            // An item with an image pushes its text to 30 px to leave room for the image.
            item->SetTextIndent(item->GetImage() ? 30 : m_indent);
            y += m_itemHeight;
        }
        item->SetUpdate(0, 0);
    }
    if (!m_hwnd) return;
    CRect rc = GetWindowRect();
    // Example with default margins and m_itemHeight 24: two items around a separator end at y
    // 2+24+4+24 = 54, so the window is 56 px tall.
    MoveWindow(rc.left, rc.top, m_width, y + (m_bottomMargin ? m_bottomMargin : 2), 0);
    m_pm.Invalidate();
}

long MenuWnd::OnBaseMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    return OnMessage(id, code, wparam, lparam);
}

long MenuWnd::OnControlUpdate(CRect rect, int dirty, MControl* control) {
    return m_pm.OnControlUpdate(rect, dirty, control);
}

long MenuWnd::OnMessage(unsigned id, unsigned code, unsigned wparam, long) {
    // The owner receives the control's wparam, with the item id as lparam. Because the message is
    // posted, it arrives after this handler returns.
    SendMessageToParent(id, code, wparam, static_cast<long>(id));
    // The click is forwarded before the close is requested, so the owner always hears of it.
    if (code == NOTIFY_CLICK) CloseWindow();
    return 0;
}

void MenuWnd::SendMessageToParent(unsigned, unsigned, unsigned wparam, long lparam) {
    if (m_ownerWnd) Manager::PostMessage(m_ownerWnd, m_notifyMessage, wparam, lparam);
}

// m_closing turns every later request into a no-op, so a click followed by deactivation still
// posts only one WM_CLOSE.
void MenuWnd::CloseWindow() {
    if (m_closing || !m_hwnd) return;
    m_closing = true;
    PostMessageW(WM_CLOSE, 0, 0);
}

long MenuWnd::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    switch (msg) {
    case WM_CREATE:
        ModifyStyle(~0xFF3BFFFFu, 0x06000008u);
        ModifyExStyle(~0u, WS_EX_TOOLWINDOW);
        break;
    case WM_SHOWWINDOW:
        // While the menu is shown as the active popup, other windows of the toolkit do not treat a
        // press as a window drag.
        Manager::SetActivePopup(wparam ? this : nullptr);
        break;
    case WM_NCACTIVATE:
        // Losing activation, for example through a click outside the menu, closes it.
        if (!wparam) CloseWindow();
        break;
    case UM_CLOSE_WINDOW:
        PostMessageW(WM_CLOSE, wparam, 0);
        return 1;
    default:
        break;
    }
    // Messages the paint manager handles stop here; the rest go to the base window.
    if (long r = m_pm.OnWindowMessage(msg, wparam, lparam)) return r;
    return MWindow::OnWindowMessage(msg, wparam, lparam);
}

int MenuWnd::PreTranslateMessage(MSG* msg) {
    return m_pm.PreTranslateMessage(msg);
}

void MenuWnd::OnDestroyMessage(WindowHandle) {
    // Controls and their timers are torn down before the object deletes itself.
    m_pm.DestroyData();
    PostNcDestroy();
}

int MenuWnd::PostNcDestroy() {
    delete this;
    return 0;
}

} // namespace TavikUI
