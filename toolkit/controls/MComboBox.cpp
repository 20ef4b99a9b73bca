// The combo box: items and selection, the face, keys, and the popup window with its row list.
#include "TavikUI/MComboBox.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

namespace TavikUI {

namespace {

// Both classes are registered so that CComboBoxWnd::InitUI can create the row list by the name
// "CComboBoxList".
const ControlFactory::Registrar kComboRegistrar(L"MComboBox", ControlFactory::ShapeC<MComboBox>);
const ControlFactory::Registrar kListRegistrar(L"CComboBoxList", ControlFactory::ShapeC<CComboBoxList>);

// Gap between the popup's edge and its row list on every side; ShowPopup adds it twice to the
// popup height.
constexpr int kPopupMargin = 6;

void DrawArrow(cairo_t* cr, double cx, double cy, uint32_t colour) {
    PainterState state(cr);
    MRender::SetSourceARGB(cr, colour);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The chevron points down: from 4.5 pixels left of the centre and 2 above it, down to 2.5
    // below the centre, and back up to 4.5 right of it.
    cairo_move_to(cr, cx - 4.5, cy - 2);
    cairo_line_to(cr, cx, cy + 2.5);
    cairo_line_to(cr, cx + 4.5, cy - 2);
    cairo_stroke(cr);
}

} // namespace

// ---- the popup's rows

CComboBoxList::CComboBoxList(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_tabStop = 1;
}

// There must be one colour for each text, because DrawControl reads m_colours at every row index
// it draws. The hover starts on the selected row, and the list scrolls so that row is visible.
void CComboBoxList::SetItems(std::vector<std::wstring> texts, std::vector<uint32_t> colours, int selected) {
    m_texts = std::move(texts);
    m_colours = std::move(colours);
    m_selected = selected;
    m_hover = selected;
    m_top = 0;
    EnsureVisible(selected);
    UpdateControl(0, 0);
}

int CComboBoxList::RowAt(CPoint pt) const {
    if (!m_rect.PtInRect(pt)) return -1;
    // With m_top at 3 and the point two and a half rows below the top edge, the result is row 5; a
    // point below the last item gives -1.
    const int row = m_top + (pt.y - m_rect.top) / kRowHeight;
    return row >= 0 && row < static_cast<int>(m_texts.size()) ? row : -1;
}

void CComboBoxList::EnsureVisible(int row) {
    if (row < 0) return;
    if (row < m_top) m_top = row;
    // The list scrolls by the least amount that shows the row. With 20 rows, 8 visible and m_top
    // 0, row 15 sets m_top to 8; the clamp keeps m_top between 0 and 12 so no blank space follows
    // the last row.
    if (row >= m_top + VisibleRows()) m_top = row - VisibleRows() + 1;
    m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(m_texts.size()) - VisibleRows()));
}

void CComboBoxList::SetHover(int row) {
    if (row == m_hover) return;
    m_hover = row;
    EnsureVisible(row);
    UpdateControl(0, 0);
}

int CComboBoxList::OnControlMouseMove(unsigned, CPoint pt) {
    const int row = RowAt(pt);
    if (row >= 0) SetHover(row);
    // Over the gap below the last row the hover stays where it was and the move is not consumed.
    return row >= 0 ? 1 : 0;
}

int CComboBoxList::OnControlLButtonDown(unsigned, CPoint pt) {
    m_pressed = RowAt(pt) >= 0;
    return m_pressed ? 1 : 0;
}

int CComboBoxList::OnControlLButtonUp(unsigned, CPoint pt) {
    const bool pressed = m_pressed;
    m_pressed = false;
    const int row = RowAt(pt);
    // A pick needs both the press and the release on a row, though not the same one; kPickedMark
    // in lparam is how MComboBox::OnMessage tells a pick from other clicks.
    if (!pressed || row < 0) return 0;
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(row), kPickedMark);
    return 1;
}

int CComboBoxList::OnControlScroll(int, unsigned direction, CPoint) {
    const int count = static_cast<int>(m_texts.size());
    if (count <= VisibleRows()) return 0;
    // Direction 1 scrolls down one row and any other value scrolls up. The wheel stays consumed at
    // either end whenever the rows overflow.
    const int top = std::clamp(m_top + (direction == 1 ? 1 : -1), 0, count - VisibleRows());
    if (top != m_top) {
        m_top = top;
        UpdateControl(0, 0);
    }
    return 1;
}

int CComboBoxList::OnControlKeyDown(unsigned key, unsigned, unsigned modifiers) {
    // Any modifier passes the key on unhandled.
    if (modifiers) return 0;
    const int count = static_cast<int>(m_texts.size());
    switch (key) {
    case VK_UP:
        // With no hover, Up jumps to the last row and Down to the first; both stop at the ends
        // instead of wrapping.
        SetHover(m_hover < 0 ? count - 1 : std::max(m_hover - 1, 0));
        return 1;
    case VK_DOWN:
        SetHover(m_hover < 0 ? 0 : std::min(m_hover + 1, count - 1));
        return 1;
    case VK_RETURN:
    case VK_SPACE:
        if (m_hover >= 0 && m_hover < count)
            SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(m_hover), kPickedMark);
        return 1;
    default:
        return 0;
    }
}

void CComboBoxList::DrawControl(cairo_t* cr, CRect) {
    PainterState state(cr);
    cairo_rectangle(cr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    cairo_clip(cr);
    const TextFont font = GetGDIFont();
    const int count = static_cast<int>(m_texts.size());
    const bool scrolls = count > VisibleRows();
    // When the rows overflow, 6 pixels on the right are kept free for the scroll thumb.
    const int right = m_rect.right - (scrolls ? 6 : 0);
    // One extra row is drawn so that a partly visible row fills the bottom edge; the clip cuts it
    // off.
    for (int i = m_top; i < count && i < m_top + VisibleRows() + 1; ++i) {
        const int top = m_rect.top + (i - m_top) * kRowHeight;
        CRect row(m_rect.left, top, right, top + kRowHeight);
        // The hover highlight takes precedence over the lighter tint that marks the selected row.
        if (i == m_hover)
            MRender::DrawColor(cr, row, Manager::GetSelectColor());
        else if (i == m_selected)
            MRender::DrawColor(cr, row, 0x30FFFFFF);
        CRect text(row.left + 8, row.top, row.right - 4, row.bottom);
        // A swatch is drawn only when the colour's alpha byte is nonzero, and it pushes the text
        // 18 pixels right.
        if (m_colours[static_cast<size_t>(i)] >> 24) {
            MRender::DrawColor(cr, CRect(text.left, top + 9, text.left + 12, top + 21),
                               m_colours[static_cast<size_t>(i)]);
            text.left += 18;
        }
        MRender::DrawString(cr, m_texts[static_cast<size_t>(i)], text, font, m_textColor, 0, 4, false);
    }
    if (scrolls) {
        // A thin thumb shows where the visible rows lie.
        const int track = m_rect.Height();
        // The thumb is never shorter than 12 pixels: with a 240-pixel track, 8 visible rows and 20
        // items it is 96 tall, and at m_top 12 it sits 144 pixels down.
        const int thumb = std::max(12, track * VisibleRows() / count);
        const int y = m_rect.top + (track - thumb) * m_top / std::max(1, count - VisibleRows());
        MRender::DrawRoundRectange(cr, m_rect.right - 5, y, 4, thumb, 2, 0xFF4C5A66);
    }
}

// ---- the popup window

void CComboBoxWnd::InitUI(CRect client) {
    client.DeflateRect(kPopupMargin, kPopupMargin);
    m_list = static_cast<CComboBoxList*>(m_pm.CreateControl(L"CComboBoxList", 1, client, L"", 1, 1));
    // The list takes focus so the arrow keys, Return and Space reach it while the popup is open.
    if (m_list) m_pm.SetFocusControl(m_list);
}

long CComboBoxWnd::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
        CloseWindow();
        return 1;
    }
    return MPopupWnd::OnWindowMessage(msg, wparam, lparam);
}

void CComboBoxWnd::Abandon() {
    // The owner pointer is cleared and the window closes itself; OnDestroyMessage then frees it,
    // since no unique_ptr holds it any more.
    m_ownerObject = nullptr;
    m_abandoned = true;
    SendMessageW(WM_CLOSE, 0, 0);
}

void CComboBoxWnd::OnDestroyMessage(WindowHandle hwnd) {
    MPopupWnd::OnDestroyMessage(hwnd);
    // The base handler runs first; only popups released through Abandon delete themselves, and the
    // rest stay owned by MComboBox::m_popup.
    if (m_abandoned) delete this;
}

// ---- the field

MComboBox::MComboBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1) {
    m_tabStop = 1;
    m_imageCount = 4;
    // m_state indexes the four frames drawn by RenderStates: 0 normal, 1 pointer inside, 2
    // pressed, 3 disabled.
    m_state = enabled ? 0 : 3;
}

MComboBox::~MComboBox() {
    DisposePopup();
}

void MComboBox::DisposePopup() {
    // The popup may be the window whose handler is deleting this combo (a parent that rebuilds its
    // controls on a pick): it must not be freed under that handler.
    if (m_popup && m_popup->IsWindow()) m_popup.release()->Abandon();
    // When the window still exists, ownership has already passed to Abandon and this reset does
    // nothing; otherwise it destroys a popup whose window is gone.
    m_popup.reset();
}

CRect MComboBox::GetTextRect() const {
    // The text is inset 6 pixels, and the right 30 pixels are left for the arrow.
    return CRect(m_rect.left + 6, m_rect.top + 6, m_rect.right - 30, m_rect.bottom - 6);
}

int MComboBox::AddItem(const wchar_t* text, long value, const wchar_t* icon, uint32_t colour) {
    return InsertItem(-1, text, value, icon, colour) >= 0 ? GetItemCount() - 1 : -1;
}

int MComboBox::InsertItem(int index, const wchar_t* text, long value, const wchar_t* icon, uint32_t colour) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const int count = static_cast<int>(m_items.size());
    // Only -1 (append) or an existing position is accepted, so an index equal to the count is
    // rejected.
    if (index < -1 || index > count - 1) return -1;
    ComboItem item{text ? text : L"", icon ? icon : L"", colour, value, {}};
    if (index == -1 || count == 0) {
        m_items.push_back(std::move(item));
        return count;
    }
    m_items.insert(m_items.begin() + index, std::move(item));
    // The selection follows its item: with item 2 selected, inserting at 1 makes the selection 3.
    if (m_selected >= index) ++m_selected;
    return index;
}

int MComboBox::SetCurSel(int index) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // An out-of-range index falls back to 0. On an empty list 0 is not valid, so the selection
        // is cleared and the title is emptied.
        if (index < -1 || index >= static_cast<int>(m_items.size())) index = 0;
        const std::wstring title = Valid(index) ? m_items[static_cast<size_t>(index)].text : L"";
        // A page refresh selects what is already shown: that repaints nothing.
        if ((Valid(index) ? index : -1) == m_selected && title == m_title) return 1;
        m_selected = Valid(index) ? index : -1;
        m_title = title;
    }
    // The repaint runs after the lock is released.
    UpdateControl(1, 0);
    return 1;
}

long MComboBox::GetItemData(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An invalid index returns 0, which looks the same as a stored value of 0.
    return Valid(index) ? m_items[static_cast<size_t>(index)].value : 0;
}

int MComboBox::SetItemData(int index, long value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Valid(index)) return 0;
    m_items[static_cast<size_t>(index)].value = value;
    return 1;
}

int MComboBox::FindData(long value) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The first item holding the value wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value) return static_cast<int>(i);
    return -1;
}

int MComboBox::SelectData(long value) {
    const int index = FindData(value);
    if (index < 0) return 0;
    SetCurSel(index);
    return 1;
}

std::wstring MComboBox::GetItemText(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Valid(index) ? m_items[static_cast<size_t>(index)].text : std::wstring();
}

int MComboBox::SetItemText(int index, const std::wstring& text) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!Valid(index)) return 0;
        if (m_items[static_cast<size_t>(index)].text == text) return 1;
        m_items[static_cast<size_t>(index)].text = text;
        // The shown title changes only when the edited item is the selected one, and only then is
        // the field repainted.
        if (index != m_selected) return 1;
        m_title = text;
    }
    UpdateControl(1, 0);
    return 1;
}

int MComboBox::DelAllItems() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_items.clear();
        m_selected = -1;
        m_title.clear();
    }
    // The popup holds its own copy of the rows, so it is closed rather than left showing rows that
    // are gone.
    ClosePopup();
    UpdateControl(1, 0);
    return 1;
}

int MComboBox::DeleteItem(int index) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!Valid(index)) return 0;
        m_items.erase(m_items.begin() + index);
        // The field must not keep showing a text that is no longer an item.
        if (m_selected == index) {
            m_selected = -1;
            m_title.clear();
        } else if (m_selected > index) {
            // With item 4 selected, deleting item 2 makes the selection 3.
            --m_selected;
        }
    }
    ClosePopup();
    UpdateControl(1, 0);
    return 1;
}

void MComboBox::ShowPopup() {
    // Any earlier popup is released first, so at most one exists per combo box.
    DisposePopup();
    if (!m_manager || !m_manager->GetWindow()) return;
    MWindow* window = m_manager->GetWindow();
    const int rows = std::min(GetItemCount(), kMaxShownRows);
    CRect screen = window->ClientToScreen(GetRectInWindow());
    const int height = rows * CComboBoxList::kRowHeight + 2 * kPopupMargin;
    // The popup opens 2 pixels below the field, inset 4 pixels on the left and 6 on the right, and
    // is tall enough for at most kMaxShownRows rows plus both margins.
    CRect popup(screen.left + 4, screen.bottom + 2, screen.right - 6, screen.bottom + 2 + height);
    Backend* backend = Manager::GetBackend();
    // If it would pass the bottom of the work area, it is flipped so that it ends at the field's
    // top edge.
    if (backend && popup.bottom > backend->GetWorkArea(screen).bottom)
        popup = CRect(popup.left, screen.top - height, popup.right, screen.top);
    m_popup = std::make_unique<CComboBoxWnd>(this);
    if (!m_popup->Create(m_manager->GetHwnd(), popup)) {
        m_popup.reset();
        return;
    }
    m_popup->m_pm.SetBackColor(m_manager->GetBackColor(), 0x555028);
    if (!m_listImage.empty()) {
        m_popup->m_pm.LoadBKImage(m_listImage);
        m_popup->m_pm.SetBackMode(1, 6);
    }
    if (CComboBoxList* list = m_popup->GetList()) {
        std::vector<std::wstring> texts;
        std::vector<uint32_t> colours;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // Texts and colours are copied under the lock, so the popup shows a snapshot of the
            // items; DeleteItem and DelAllItems close it when they change the items.
            for (const auto& item : m_items) {
                texts.push_back(item.text);
                colours.push_back(item.colour);
            }
        }
        list->SetFont(m_fontName.c_str(), m_fontSize, m_fontStyle);
        list->SetTextColor(m_textColor);
        list->SetItems(std::move(texts), std::move(colours), m_selected);
    }
    m_popup->ShowWindow(SW_SHOW);
}

void MComboBox::ClosePopup() {
    // Only the window is closed; the object stays in m_popup until DisposePopup runs from
    // ShowPopup or the destructor.
    if (m_popup && m_popup->IsWindow()) m_popup->CloseWindow();
}

void MComboBox::Pick(int index) {
    if (!Valid(index)) return;
    SetCurSel(index);
    // The parent is notified after the selection is made, with the picked index in wparam.
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(index), 0);
}

long MComboBox::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // A pick in the popup list: close the popup, select, and tell the parent last, since the parent may
    // delete this combo box in its handler.
    if (code == NOTIFY_CLICK && lparam == CComboBoxList::kPickedMark) {
        (void)id;
        ClosePopup();
        Pick(static_cast<int>(wparam));
        return 1;
    }
    // Any other notification is left unhandled.
    return 0;
}

int MComboBox::SetControlFocus(int focus) {
    const int old = m_focused;
    MControlFont::SetControlFocus(focus);
    // Repaints only when focus actually changed, so the focus ring appears or disappears; the
    // result is always 0.
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void MComboBox::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    m_state = enabled ? 0 : 3;
    // Disabling closes an open popup, so no pick can arrive while the field is disabled.
    if (!enabled) ClosePopup();
}

int MComboBox::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    // The pressed state holds while the left button stays down after a press on the field;
    // otherwise the state is 1 inside and 0 outside, and a repaint happens only on a change.
    const int state = (flags & MK_LBUTTON) && m_state == 2 ? 2 : PtInRect(pt) ? 1 : 0;
    if (state == m_state) return 0;
    m_state = state;
    UpdateControl(0, 0);
    return 1;
}

int MComboBox::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!m_enabled || !PtInRect(pt)) return 0;
    // If a popup was open when the press began, the matching release closes it instead of opening
    // a new one, so clicking the field toggles the list.
    m_closedByPress = GetPopup() != nullptr;
    m_state = 2;
    UpdateControl(0, 0);
    return 1;
}

int MComboBox::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    m_state = PtInRect(pt) ? 1 : 0;
    UpdateControl(0, 0);
    // A release outside the field only restores the look.
    if (!PtInRect(pt)) return 0;
    if (m_closedByPress) {
        m_closedByPress = false;
        ClosePopup();
        return 1;
    }
    ShowPopup();
    return 1;
}

int MComboBox::OnControlScroll(int, unsigned, CPoint) {
    return 0;
}

int MComboBox::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    if (m_enabled && IsFocusControl() && modifiers == 0) {
        const int count = GetItemCount();
        if ((key == VK_UP || key == VK_DOWN) && count > 0) {
            // Arrows step through the items as picks, without opening the list.
            int to = key == VK_DOWN ? std::min(m_selected + 1, count - 1) : std::max(m_selected - 1, 0);
            // With item 2 of 5 selected, Down picks 3, and at item 4 nothing is picked. With
            // nothing selected, Down picks item 0 and Up picks the last item.
            if (m_selected < 0) to = key == VK_DOWN ? 0 : count - 1;
            if (to != m_selected) Pick(to);
            return 1;
        }
        // Return, Space and F4 (VK_F1 + 3) open the list.
        if (key == VK_RETURN || key == VK_SPACE || key == VK_F1 + 3) {
            ShowPopup();
            return 1;
        }
    }
    return MControlFont::OnControlKeyDown(key, repeat, modifiers);
}

void MComboBox::RenderStates() {
    const int w = m_rect.Width(), h = m_rect.Height();
    // All four state faces go side by side on one surface four widths wide, which is first cleared
    // to transparent.
    cairo_t* cr = cairo_create(UpdateMemDC(w * 4, h));
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (int i = 0; i < 4; ++i) {
        CRect box(i * w, 0, (i + 1) * w, h);
        if (m_image && m_frameWidth > 0) {
            // The arrow sits in the strip's right 30 pixels, which keep their size.
            const int right = std::min(30, m_frameWidth / 2);
            MRender::DrawImageFrameMID(cr, m_image, box, i * m_frameWidth, 0, m_frameWidth, m_frameHeight, 6,
                                       6, right, 6);
            continue;
        }
        static const uint32_t borders[4] = {0xFF3A4650, 0xFF5A6A78, 0xFF38B7C2, 0xFF2A2A2A};
        static const uint32_t fills[4] = {0xFF121A24, 0xFF18222E, 0xFF0E141C, 0xFF151515};
        MRender::DrawRoundRectange(cr, box.left, box.top, w, h, 4, borders[i]);
        MRender::DrawRoundRectange(cr, box.left + 1, box.top + 1, w - 2, h - 2, 3, fills[i]);
        // The disabled face, index 3, gets a grey arrow.
        DrawArrow(cr, box.right - 15, h / 2.0, i == 3 ? 0xFF606060 : 0xFFCCCCCC);
    }
    cairo_destroy(cr);
}

void MComboBox::DrawControl(cairo_t* cr, CRect) {
    const int w = m_rect.Width(), h = m_rect.Height();
    if (w <= 0 || h <= 0) return;
    // The faces are redrawn only when the cache is marked invalid or the control has changed size.
    if (!m_cacheValid || !m_memDC.surface || m_memDC.cx != w * 4 || m_memDC.cy != h) RenderStates();
    const int state = m_enabled ? m_state : 3;
    // A disabled control always shows face 3; otherwise the face is read at x = state × width, so
    // the pointer-inside face of a 120-pixel field starts at 120.
    MRender::AlphaBlend(cr, m_rect.left, m_rect.top, w, h, m_memDC.surface, state * w, 0);
    CRect text = GetTextRect();
    uint32_t swatch = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (Valid(m_selected)) swatch = m_items[static_cast<size_t>(m_selected)].colour;
    }
    // A selected item with a visible colour gets a 12-pixel swatch, centred vertically, and the
    // title moves 20 pixels right.
    if (swatch >> 24) {
        const int y = text.top + (text.Height() - 12) / 2;
        MRender::DrawColor(cr, CRect(text.left + 2, y, text.left + 14, y + 12), swatch);
        text.left += 20;
    }
    MRender::DrawString(cr, m_title, text, GetGDIFont(), m_enabled ? m_textColor : 0xFF808080, m_hAlign, 4,
                        false);
    if (m_focused) StateControl::DrawFocusRing(cr, m_rect);
}

} // namespace TavikUI
