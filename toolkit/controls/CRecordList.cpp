// The macro event list: visible rows only, hover and selection, and the delay editor on the toolkit's editor.
#include "TavikUI/CRecordList.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <algorithm>
#include <cwchar>

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"CRecordList", ControlFactory::ShapeD<CRecordList>);

const std::wstring kKeyDown = L"Key Down";
const std::wstring kKeyUp = L"Key Up";
// The delay editor takes digits only, with at most five, so a typed delay can reach 99999.
constexpr int kDelayDigits = 5;
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
} // namespace

CRecordList::CRecordList(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, visible), m_selectColour(Manager::GetSelectColor()),
      m_hoverColour(Manager::GetSelectColor()), m_editor(this) {
    m_hAlign = 1; // the list's font style: bold
    m_textColor = 0xFFFFFFFF;
    m_dblClk = 0;
    m_vscroll->SetControlVisible(0);
    // The line step is a tenth of the row height, at least 1. A wheel notch moves ten steps, about
    // one row: rows of 30 pixels give a step of 3 and 30 pixels per notch.
    m_vscroll->SetLineStep(std::max(1, m_itemHeight / 10));
    m_editor.SetDigitsOnly(true);
    m_editor.SetLimit(kDelayDigits);
    // Enter commits through HideEdit. Escape first restores the stored delay as the editor text,
    // so HideEdit finds no change and sends no notification. Every key is reported as handled.
    m_editor.on_key = [this](unsigned vk) {
        if (vk == VK_RETURN) HideEdit(1);
        if (vk == VK_ESCAPE) {
            // Escape leaves the delay as it was.
            m_editor.SetText(std::to_wstring(Valid(m_editRow) ? m_rows[m_editRow]->delay : 0));
            HideEdit(1);
        }
        return true;
    };
    (void)kRegistrar;
}

CRecordList::~CRecordList() {
    // The hook captures this, so it is cleared before the editor closes.
    m_editor.on_key = nullptr;
    m_editor.Close();
}

int CRecordList::AddString(const std::wstring& text, int type, int value, int delay) {
    auto row = std::make_unique<RecordItem>();
    row->text = text;
    row->type = type;
    row->value = value;
    row->delay = delay;
    m_rows.push_back(std::move(row));
    // Adding a row scrolls to the end, so the newest event is in view.
    UpdateScroll(true);
    UpdateControl(1, 0);
    // Returns the index of the new row, which is always the last one.
    return static_cast<int>(m_rows.size()) - 1;
}

int CRecordList::DeleteItem(int index) {
    if (!Valid(index)) return 0;
    // An open edit is committed first: after the erase, m_editRow would name a different row.
    if (m_editRow >= 0) HideEdit(1);
    m_rows.erase(m_rows.begin() + index);
    // Hover and selection are reset rather than shifted to follow the erased row.
    m_hover = m_selected = -1;
    UpdateScroll(false);
    UpdateControl(1, 0);
    return 1;
}

int CRecordList::DeleteAllItems() {
    if (m_editRow >= 0) HideEdit(1);
    m_rows.clear();
    m_hover = m_selected = m_first = m_last = -1;
    UpdateScroll(false);
    UpdateControl(1, 0);
    return 1;
}

int CRecordList::SetCurSel(int index) {
    // -1 is accepted and clears the selection; anything outside -1..size-1 returns 0.
    if (index < -1 || index >= static_cast<int>(m_rows.size())) return 0;
    if (index != m_selected) {
        const int old = m_selected;
        m_selected = index;
        // Only the old and new rows are repainted.
        RepaintRows(old, index);
    }
    return 1;
}

void CRecordList::SwapItem(int a, int b) {
    if (!Valid(a) || !Valid(b) || a == b) return;
    // Swaps the row pointers only; this method does no repaint or scroll update.
    std::swap(m_rows[a], m_rows[b]);
}

bool CRecordList::UpdateDelayTime(int delay) {
    if (m_rows.empty()) return false;
    // Only the last row's delay changes, and only that row is repainted.
    m_rows.back()->delay = delay;
    RepaintRows(static_cast<int>(m_rows.size()) - 1, -1);
    return true;
}

// The pointers stay owned by the list and are invalidated when their rows are deleted or cleared.
std::vector<RecordItem*> CRecordList::GetRecordItems() const {
    std::vector<RecordItem*> out;
    out.reserve(m_rows.size());
    for (const auto& r : m_rows)
        out.push_back(r.get());
    return out;
}

void CRecordList::SetItemHeight(int height) {
    // Non-positive heights and the current height are ignored.
    if (height <= 0 || height == m_itemHeight) return;
    m_itemHeight = height;
    m_vscroll->SetLineStep(std::max(1, height / 10));
    UpdateScroll(false);
    UpdateControl(1, 0);
}

int CRecordList::SetImageList(MImageList* list) {
    m_imageList = list;
    return 1;
}

void CRecordList::UpdateScroll(bool to_end) {
    // The virtual height is rows times row height; for example, 12 rows of 30 give 360.
    SetVirtualHeight(static_cast<int>(m_rows.size()) * m_itemHeight);
    // Jumps to the end of the scroll range, so the last rows are shown.
    if (to_end) m_vscroll->SetPos(m_vscroll->GetRange());
    ComputeVisible();
    // An open editor is moved to follow its row.
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect());
}

void CRecordList::ComputeVisible() {
    const int count = static_cast<int>(m_rows.size());
    if (count == 0) {
        m_first = m_last = -1;
        return;
    }
    const int offset = GetContentOffset();
    // First visible row from the scroll offset. For example, offset 45 with rows of 30 gives row
    // 1.
    m_first = std::max(0, offset / m_itemHeight);
    // The last row includes one partly shown at the bottom. For example, height 100 and offset 45
    // give (145)/30 = 4, clamped to count - 1.
    m_last = std::clamp((m_rect.Height() + offset) / m_itemHeight, 0, count - 1);
}

CRect CRecordList::RowRectInWindow(int row) const {
    // Window coordinates: the row's content top minus the scroll offset. The width stops short of
    // a visible scrollbar.
    const int top = m_rect.top + row * m_itemHeight - GetScrollOffset().y;
    const int bar = m_vscroll->IsVisible() ? kScrollThickness : 0;
    return CRect(m_rect.left, top, m_rect.right - bar, top + m_itemHeight);
}

int CRecordList::RowAt(CPoint pt) const {
    // Points outside the list, or over the visible scrollbar, hit no row.
    if (!m_rect.PtInRect(pt) || pt.x >= m_rect.right - (m_vscroll->IsVisible() ? kScrollThickness : 0))
        return -1;
    // Rows are all one height: the row under a point is a division, whatever the number of rows.
    const int row = (pt.y - m_rect.top + GetScrollOffset().y) / m_itemHeight;
    // A point below the last row yields -1.
    return Valid(row) ? row : -1;
}

CRect CRecordList::EditorRect() const {
    if (!Valid(m_editRow)) return {};
    // The editor is centred on the font size inside the row and is 3 pixels taller than the font.
    // For example, row 30 and font 14 give top = row top + 8 - 3, and height 17.
    const int top = RowRectInWindow(m_editRow).top + (m_itemHeight - m_fontSize) / 2 - 3;
    return CRect(m_rect.left + kDelayLeft, top, m_rect.left + kDelayRight, top + m_fontSize + 3);
}

void CRecordList::RepaintRows(int a, int b) {
    CRect area;
    for (int row : {a, b})
        if (Valid(row)) area = area.Union(RowRectInWindow(row));
    // The union is clipped to the list, so rows scrolled out of view add nothing.
    area = area.Intersect(m_rect);
    if (!area.IsRectEmpty()) UpdateControl(area, 0, 0);
}

// ---- drawing ----

void CRecordList::DrawRow(cairo_t* cr, int row, int top, int width, const TextFont& font) {
    RecordItem& item = *m_rows[row];
    // item.rect is kept in content coordinates, unaffected by scrolling.
    item.rect = CRect(0, row * m_itemHeight, width, (row + 1) * m_itemHeight);
    const int left = m_rect.left;
    // The selection frame takes precedence over the hover frame; a row that is neither gets no
    // frame.
    const uint32_t frame = row == m_selected ? m_selectColour : row == m_hover ? m_hoverColour : 0;
    if (frame) {
        PainterState state(cr);
        MRender::SetSourceARGB(cr, frame);
        cairo_set_line_width(cr, 1);
        // The half-pixel offset puts the 1-pixel stroke on whole pixels.
        cairo_rectangle(cr, left + 0.5, top + 0.5, width - 2 - 1, m_itemHeight - 1 - 1);
        cairo_stroke(cr);
    }
    const int bottom = top + m_itemHeight;
    MRender::DrawText(cr, CRect(left + kTextLeft, top, left + kTextRight, bottom), item.text, m_textColor,
                      font, kCentred | DT_END_ELLIPSIS);
    // Rows whose type is neither key down nor key up get no type label.
    const std::wstring* type = item.type == kTypeKeyDown ? &kKeyDown
                               : item.type == kTypeKeyUp ? &kKeyUp
                                                         : nullptr;
    if (type)
        MRender::DrawText(cr, CRect(left + kTypeLeft, top, left + kTypeRight, bottom), *type, m_textColor,
                          font, kCentred);
    // This skips the delay text while its row is being edited, so the typed digits don't overlap
    // the stored value.
    if (row == m_editRow && m_editor.IsOpen()) return; // the editor shows the delay being typed
    wchar_t digits[16];
    // A 16-character buffer holds any int in decimal, sign included.
    std::swprintf(digits, 16, L"%d", item.delay);
    m_delayText.assign(digits);
    MRender::DrawText(cr, CRect(left + kDelayLeft, top, left + kDelayRight, bottom), m_delayText, m_textColor,
                      font, kCentred);
}

void CRecordList::DrawControl(cairo_t* cr, CRect paint_rect) {
    if (m_rect.IsRectEmpty()) return;
    // Recomputed on each paint because the scroll position may have moved since the last update.
    ComputeVisible();
    const bool bar = m_vscroll->IsVisible();
    const int width = m_rect.Width() - (bar ? kScrollThickness : 0);
    const int offset = GetContentOffset();
    const TextFont font{GetFontFamily(), m_fontSize, FontStyleBold};
    {
        PainterState state(cr);
        // The clip excludes the scrollbar strip, so rows never paint under the bar.
        CRect clip = paint_rect.Intersect(CRect(m_rect.left, m_rect.top, m_rect.left + width, m_rect.bottom));
        cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
        cairo_clip(cr);
        // The i >= 0 test stops the loop when the list is empty and m_first is -1.
        for (int i = m_first; i >= 0 && i <= m_last; ++i) {
            const int top = m_rect.top + i * m_itemHeight - offset;
            // Rows wholly above or below the area being painted are skipped.
            if (top >= clip.bottom || top + m_itemHeight <= clip.top) continue;
            DrawRow(cr, i, top, width, font);
        }
        // The editor is drawn only while its row is in the visible range. It gets a backing fill
        // inset 20 pixels on the sides and extended 2 pixels above and below.
        if (m_editor.IsOpen() && Valid(m_editRow) && m_editRow >= m_first && m_editRow <= m_last) {
            const CRect r = m_editor.GetRect();
            MRender::DrawColor(cr, CRect(r.left + 20, r.top - 2, r.right - 20, r.bottom + 2), 0xFF1C2530);
            m_editor.Draw(cr);
        }
    }
    if (bar) m_vscroll->Draw(cr, paint_rect);
    // The focus ring is hidden while the editor is open.
    if (m_focused && m_tabStop && !m_editor.IsOpen()) StateControl::DrawFocusRing(cr, m_rect);
}

// ---- the delay editor ----

void CRecordList::ShowEdit() {
    // Needs both a valid selection and a valid hover; the click path sets them to the same row
    // just before calling this.
    if (!m_editEnabled || !m_enabled || !Valid(m_selected) || !Valid(m_hover)) return;
    // The editor needs the window's keyboard: the list becomes the focus control first.
    if (m_manager && m_manager->GetFocusControl() != this) m_manager->SetFocusControl(this);
    m_editRow = m_selected;
    TextEditor::Style style = m_editor.GetStyle();
    style.font = TextFont{GetFontFamily(), m_fontSize, FontStyleBold};
    style.text = m_textColor;
    style.caret = m_textColor;
    style.h_align = 1;
    style.selection = 0xFF3E7A82;
    m_editor.SetStyle(style);
    // The editor opens over the row with the stored delay as its starting text.
    m_editor.Open(EditorRect(), std::to_wstring(m_rows[m_editRow]->delay), true);
    m_editor.SetFocus(true);
    // m_keyDown stays 1 while the editor is open and is reset by HideEdit.
    m_keyDown = 1;
    RepaintRows(m_editRow, -1);
}

void CRecordList::HideEdit(int force) {
    // Without force, the editor stays open while the selection is still its row, so a second click
    // on the same row keeps editing.
    if (m_editRow == m_selected && !force) return;
    const int row = m_editRow;
    if (m_editor.IsOpen() && Valid(row)) {
        const std::wstring& text = m_editor.GetText();
        // Empty text stores kEmptyDelay. Otherwise the digits are parsed as base 10; the
        // five-digit limit keeps the value small.
        const int delay =
            text.empty() ? kEmptyDelay : static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
        // EDIT_END is sent only when the delay actually changed, with the row index in lparam.
        if (delay != m_rows[row]->delay) {
            m_rows[row]->delay = delay;
            SendMessageW(NOTIFY_EDIT_END, 0, row);
        }
    }
    m_editor.SetFocus(false);
    m_editor.Close();
    m_keyDown = 0;
    m_editRow = -1;
    // The row was saved before m_editRow was cleared, so the edited row is still repainted.
    RepaintRows(row, -1);
}

int CRecordList::SetControlFocus(int focus) {
    const int old = m_focused;
    MPanel::SetControlFocus(focus);
    // Losing focus commits any open edit.
    if (!focus && m_editRow >= 0) HideEdit(1);
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void CRecordList::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect());
}

void CRecordList::SetControlVisible(int visible) {
    MPanel::SetControlVisible(visible);
    if (!visible && m_editRow >= 0) HideEdit(1);
}

long CRecordList::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // An open editor gets the first chance at window messages; what it handles stops here.
    if (m_editor.IsOpen() && m_editor.OnWindowMessage(msg, wparam, lparam)) return 1;
    return MPanel::OnWindowMessage(msg, wparam, lparam);
}

long CRecordList::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    // A moved list would leave the editor over the wrong row.
    if ((id == 1 || id == 2) && code == NOTIFY_SCROLL && m_editRow >= 0) HideEdit(1);
    return MPanel::OnMessage(id, code, wparam, lparam);
}

// ---- input ----

int CRecordList::OnControlMouseMove(unsigned flags, CPoint pt) {
    // While the left button is held, moves go to the editor to extend its text selection.
    if (m_editor.IsOpen() && (flags & MK_LBUTTON) && m_editor.OnMouseMove(pt, true)) return 1;
    if (m_rows.empty() || !m_enabled || m_first < 0) return 0;
    const int old = m_hover;
    if (!m_rect.PtInRect(pt))
        m_hover = -1;
    else if (!Valid(m_hover) || !RowRectInWindow(m_hover).PtInRect(pt))
        m_hover = RowAt(pt);
    if (old != m_hover) RepaintRows(old, m_hover);
    // Moves are reported as handled only inside the list.
    return m_rect.PtInRect(pt) ? 1 : 0;
}

int CRecordList::OnControlLButtonDown(unsigned flags, CPoint pt) {
    if (!m_enabled || !m_rect.PtInRect(pt)) return 0;
    // A click inside the open editor goes to the editor; Shift extends its selection.
    if (m_editor.IsOpen() && EditorRect().PtInRect(pt))
        return m_editor.OnLButtonDown(pt, (flags & MK_SHIFT) != 0) ? 1 : 0;
    const int old = m_selected;
    // With no visible rows, m_first is -1 and hover keeps its value.
    if (m_first >= 0) m_hover = RowAt(pt);
    m_selected = m_hover;
    // The delay column lies between kDelayLeft and kDelayRight from the list's left edge.
    const bool in_delay = pt.x >= m_rect.left + kDelayLeft && pt.x < m_rect.left + kDelayRight;
    if (Valid(m_selected) && in_delay) {
        // Clicking another row's delay commits the old edit before opening the new one.
        if (m_editRow >= 0 && m_editRow != m_selected) HideEdit(1);
        if (!m_editor.IsOpen()) ShowEdit();
    } else {
        // A click outside the delay column closes the editor only if the selection moved off its
        // row.
        HideEdit(0);
    }
    // PRESS is sent for every click inside the list, even when no row is hit and the selection is
    // -1.
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(m_selected), 0);
    if (old != m_selected) RepaintRows(old, m_selected);
    return 1;
}

int CRecordList::OnControlLButtonUp(unsigned, CPoint pt) {
    if (m_editor.IsOpen()) m_editor.OnLButtonUp(pt);
    return 1;
}

int CRecordList::OnControlLButtonDblClk(unsigned flags, CPoint pt) {
    if (m_editor.IsOpen() && EditorRect().PtInRect(pt)) return m_editor.OnLButtonDblClk(pt) ? 1 : 0;
    // A double click outside the editor acts as another press.
    return OnControlLButtonDown(flags, pt);
}

int CRecordList::OnControlRButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int old = m_selected;
    // Right-click moves the selection to the hovered row. RCLICK is sent only when the pointer is
    // inside the list and the hovered row is valid.
    m_selected = m_hover;
    if (m_editRow >= 0) HideEdit(0);
    if (m_rect.PtInRect(pt) && Valid(m_hover))
        SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(m_selected), 0);
    if (old != m_selected) RepaintRows(old, m_selected);
    return 1;
}

int CRecordList::OnControlScroll(int, unsigned direction, CPoint) {
    // When the content fits, the scroll is not consumed.
    if (m_virtualHeight <= m_rect.Height()) return 0;
    const int step = 10 * m_vscroll->GetLineStep();
    // Direction 1 moves down. The new position is clamped to the range, so scrolling past either
    // end stops at it.
    const int pos =
        std::clamp(m_vscroll->GetPos() + (direction == 1 ? step : -step), 0, m_vscroll->GetRange());
    // Editor, hover and visible rows are updated only when SetPos reports that the position moved.
    if (m_vscroll->SetPos(pos)) {
        if (m_editRow >= 0) HideEdit(1);
        // Hover is cleared because different rows are now under the pointer.
        m_hover = -1;
        ComputeVisible();
        UpdateControl(0, 0);
    }
    return 1;
}

} // namespace TavikUI
