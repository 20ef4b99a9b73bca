// The named-row list: rows, selection, hover, wheel and keys, row icons, and the rename editor.
#include "TavikUI/DListBox.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/StateControl.h"

#include <initializer_list>

namespace TavikUI {

namespace {

// Registers the class with the control factory under this name, built through
// ControlFactory::ShapeD.
const ControlFactory::Registrar kRegistrar(L"DListBox", ControlFactory::ShapeD<DListBox>);

// The teal border of the rename editor when no frame picture is given.
constexpr uint32_t kEditBorderColour = 0xFF38B7C2;

// Repaints just the given rows of `list` (rows it does not have are skipped): a row's look depends on
// whether it is hovered or selected, not on the other rows.
void RepaintRows(DListBox& list, std::initializer_list<int> rows) {
    // A row's top is its index times the row height, less the scroll offset. With height 20 and
    // offset 30, row 2 starts 10 pixels below the list's top. Rows scrolled fully out clip to
    // nothing and are skipped.
    const CRect rect = list.GetRect();
    const int height = list.GetItemHeight(), offset = list.GetScrollOffset().y;
    for (int row : rows) {
        if (row < 0 || row >= list.GetItemCount()) continue;
        const int top = rect.top + row * height - offset;
        const CRect r = CRect(rect.left, top, rect.right, top + height).Intersect(rect);
        if (!r.IsRectEmpty()) list.UpdateControl(r, 0, 0);
    }
}

} // namespace

DListBox::DListBox(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, visible), m_hoverColour(Manager::GetSelectColor()),
      m_selectColour(Manager::GetSelectColor()), m_editor(this) {
    m_tabStop = 1;
    m_hAlign = 0;
    // Ten wheel steps move about one row.
    m_vscroll->SetLineStep(3);
    // Enter closes the editor keeping the text and Escape closes it discarding it. Every key is
    // answered true.
    m_editor.on_key = [this](unsigned vk) {
        if (vk == VK_RETURN) HideEdit(true);
        if (vk == VK_ESCAPE) HideEdit(false);
        return true;
    };
}

DListBox::~DListBox() {
    // The callback captures this, so it is cleared before the editor goes.
    m_editor.on_key = nullptr;
    // The list owns both surfaces and destroys them here and when they are replaced.
    if (m_rowIcon) cairo_surface_destroy(m_rowIcon);
    if (m_editFrame) cairo_surface_destroy(m_editFrame);
}

int DListBox::AddString(const wchar_t* text, long value, int image) {
    // Note the argument order: AddString takes value before image, and InsertString takes image
    // before value.
    return InsertString(-1, text, image, value);
}

int DListBox::InsertString(int index, const wchar_t* text, int image, long value) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const int count = static_cast<int>(m_items.size());
        // Accepted indexes are -1 (append) and 0 to count-1. On an empty list only -1 passes.
        if (index < -1 || index > count - 1) return -1;
        DListItem item{text ? text : L"", image, value, {}};
        if (index == -1 || count == 0) {
            m_items.push_back(std::move(item));
        } else {
            m_items.insert(m_items.begin() + index, std::move(item));
            // Rows below the insertion move down one place.
            if (m_selected >= index) ++m_selected;
            if (m_editRow >= index) ++m_editRow;
        }
    }
    // Any insert scrolls to the end of the list.
    UpdateScroll(true);
    UpdateControl(0, 0);
    return GetItemCount() - 1;
}

int DListBox::DeleteItem(int index) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!Valid(index)) return 0;
        // An open rename is discarded, not kept, before rows shift under it.
        if (m_editRow >= 0) HideEdit(false);
        m_items.erase(m_items.begin() + index);
        // Hover and selection are dropped rather than shifted.
        m_hover = -1;
        m_selected = -1;
    }
    UpdateScroll(false);
    UpdateControl(0, 0);
    return 1;
}

int DListBox::DeleteAllItems() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_editRow >= 0) HideEdit(false);
        m_items.clear();
        m_hover = -1;
        m_selected = -1;
    }
    UpdateScroll(false);
    UpdateControl(0, 0);
    return 1;
}

int DListBox::SetCurSel(int index) {
    // Any index below -1 or past the end becomes 0. On an empty list that is not valid, so the
    // selection becomes -1.
    if (index < -1 || index >= GetItemCount()) index = 0;
    if (index == m_selected) return 1;
    // Selecting another row commits an open rename first.
    if (m_editRow >= 0 && m_editRow != index) HideEdit(true);
    const int old = m_selected, offset = ContentOffset();
    m_selected = Valid(index) ? index : -1;
    EnsureVisible(m_selected);
    // If making the row visible scrolled the list, everything repaints; otherwise only the old and
    // new rows do.
    if (ContentOffset() != offset)
        UpdateControl(0, 0);
    else
        RepaintRows(*this, {old, m_selected});
    return 1;
}

std::wstring DListBox::GetItemText(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An invalid index gives an empty string.
    return Valid(index) ? m_items[static_cast<size_t>(index)].text : std::wstring();
}

int DListBox::ModifyItemString(int index, const wchar_t* text) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!Valid(index)) return 0;
        m_items[static_cast<size_t>(index)].text = text ? text : L"";
    }
    UpdateControl(0, 0);
    return 1;
}

long DListBox::GetItemData(int index) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Valid(index) ? m_items[static_cast<size_t>(index)].value : 0;
}

int DListBox::SetItemData(int index, long value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Valid(index)) return 0;
    m_items[static_cast<size_t>(index)].value = value;
    return 1;
}

int DListBox::FindString(const wchar_t* text) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::wstring wanted = text ? text : L"";
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].text == wanted) return static_cast<int>(i);
    return -1;
}

int DListBox::FindItemData(long value) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value) return static_cast<int>(i);
    return -1;
}

int DListBox::SetCurData(long value) {
    const int index = FindItemData(value);
    if (index < 0) return -1;
    SetCurSel(index);
    return index;
}

int DListBox::GetCurData() const {
    // With nothing selected (-1), GetItemData answers 0.
    return static_cast<int>(GetItemData(m_selected));
}

void DListBox::SwapItem(int a, int b) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Valid(a) || !Valid(b) || a == b) return;
    // Only the contents swap. Selection, hover and the edit row keep their positions, and nothing
    // repaints.
    std::swap(m_items[static_cast<size_t>(a)], m_items[static_cast<size_t>(b)]);
}

int DListBox::SetImage(const wchar_t* name, int frames) {
    cairo_surface_t* image =
        name ? MRender::LoadSkinImage(Manager::GetSkinFolder(), name, GetScale()) : nullptr;
    if (!image) return 0;
    if (m_rowIcon) cairo_surface_destroy(m_rowIcon);
    m_rowIcon = image;
    // At least one frame, so the per-frame width in DrawControl never divides by zero.
    m_rowIconFrames = std::max(frames, 1);
    UpdateControl(0, 0);
    return 1;
}

int DListBox::SetEditImage(const wchar_t* name, int) {
    cairo_surface_t* image =
        name ? MRender::LoadSkinImage(Manager::GetSkinFolder(), name, GetScale()) : nullptr;
    if (!image) return 0;
    if (m_editFrame) cairo_surface_destroy(m_editFrame);
    m_editFrame = image;
    // The frame count is always 4; the second argument is not used.
    m_editFrames = 4;
    UpdateControl(0, 0);
    return 1;
}

void DListBox::SetItemHeight(int height) {
    if (height <= 0 || height == m_itemHeight) return;
    m_itemHeight = height;
    // The wheel line step is a tenth of the row height, at least 1; 30-pixel rows give 3.
    m_vscroll->SetLineStep(std::max(1, height / 10));
    UpdateScroll(false);
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect());
    UpdateControl(0, 0);
}

int DListBox::ContentOffset() const {
    return GetScrollOffset().y;
}

void DListBox::UpdateScroll(bool to_end) {
    // Virtual height is rows times row height, for example 50 rows of 20 gives 1000.
    SetVirtualHeight(GetItemCount() * m_itemHeight);
    // Placing the bar at its range shows the last rows.
    if (to_end) m_vscroll->SetPos(m_vscroll->GetRange());
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect());
}

void DListBox::EnsureVisible(int row) {
    // Nothing to do when the content fits in the view or the bar has no range.
    if (!Valid(row) || m_virtualHeight <= m_rect.Height() || m_vscroll->GetRange() <= 0) return;
    const int top = row * m_itemHeight;
    const int offset = ContentOffset();
    int want = offset;
    if (top < offset) want = top;
    // Scrolls up so the row is at the top, or down so its bottom meets the view's bottom. Row
    // height 20, view 100, offset 0 and row 7 (top 140) gives want = 60.
    if (top + m_itemHeight > offset + m_rect.Height()) want = top + m_itemHeight - m_rect.Height();
    if (want == offset) return;
    // The bar's position maps linearly onto the content offset; in 64 bits, as in GetScrollOffset: the offset
    // times the range of a list of 10 000 rows passes 2^31.
    const int64_t span = m_virtualHeight - m_rect.Height();
    const int64_t range = m_vscroll->GetRange();
    // Rounded up. With want 60, range 100 and span 140, pos = (6000+139)/140 = 43.
    const int64_t pos = (static_cast<int64_t>(want) * range + span - 1) / span;
    m_vscroll->SetPos(static_cast<int>(std::clamp<int64_t>(pos, 0, range)));
}

int DListBox::RowAt(CPoint pt) const {
    if (!m_rect.PtInRect(pt)) return -1;
    // Pointer 45 pixels below the top with offset 30 and row height 20 gives (45+30)/20 = row 3.
    // Below the last row the answer is -1.
    const int row = (pt.y - m_rect.top + ContentOffset()) / m_itemHeight;
    return Valid(row) ? row : -1;
}

CRect DListBox::EditorRect() const {
    if (!Valid(m_editRow)) return {};
    const int top = m_rect.top + m_editRow * m_itemHeight - ContentOffset();
    const int size = m_fontSize;
    // The editor is the font size plus 4 for size 8, plus 8 for size 16, and plus 6 otherwise.
    // Size 12 gives 18. It is centred in the row, and sizes 14 and 16 sit one pixel higher.
    const int height = size + (size == 8 ? 4 : size == 16 ? 8 : 6);
    int y = top + (m_itemHeight - height) / 2;
    if (size == 14 || size == 16) --y;
    const int bar = m_vscroll->IsVisible() ? kScrollThickness : 0;
    // Starts after the icon column and stops 10 pixels short of the right edge or of the scroll
    // bar.
    return CRect(m_rect.left + kIconColumn, y, m_rect.right - 10 - bar, y + height);
}

void DListBox::ShowEdit() {
    // Renaming needs m_showEdit, an enabled list and a selected row.
    if (!m_showEdit || !m_enabled || !Valid(m_selected)) return;
    // The row is scrolled into view before its editor rect is taken.
    EnsureVisible(m_selected);
    // The editor needs the window's keyboard: the list becomes the focus control first.
    if (m_manager && m_manager->GetFocusControl() != this) m_manager->SetFocusControl(this);
    m_editRow = m_selected;
    TextEditor::Style style = m_editor.GetStyle();
    style.font = GetGDIFont();
    style.text = m_textColor;
    style.caret = m_textColor;
    style.background = MRender::ARGBFromCOLORREF(m_editBackColour);
    style.selection = 0xFF3E7A82;
    m_editor.SetStyle(style);
    m_editor.Open(EditorRect(), GetItemText(m_editRow), true);
    m_editor.SetFocus(true);
    UpdateControl(0, 0);
}

void DListBox::HideEdit(bool keep) {
    if (m_editRow < 0 && !m_editor.IsOpen()) return;
    const int row = m_editRow;
    // The text is read before Close, which ends the editor.
    const std::wstring text = m_editor.GetText();
    // The edit row is cleared first, so a nested or repeated call returns at the guard above.
    m_editRow = -1;
    m_editor.SetFocus(false);
    m_editor.Close();
    UpdateControl(0, 0);
    // A blank text is a change too: the owner's name rules refuse it and put the old name back,
    // where keeping the old one here would refuse it without a word.
    if (!keep || !Valid(row) || text == GetItemText(row)) return;
    ModifyItemString(row, text.c_str());
    // The new text is stored before the owner hears NOTIFY_EDIT_END, which carries the row in
    // lparam.
    SendMessageW(NOTIFY_EDIT_END, 0, row);
}

int DListBox::SetControlFocus(int focus) {
    const int old = m_focused;
    MPanel::SetControlFocus(focus);
    // Losing focus commits an open rename.
    if (!focus) HideEdit(true);
    if (old != m_focused) UpdateControl(0, 0);
    return 0;
}

void DListBox::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect());
}

void DListBox::SetControlVisible(int visible) {
    MPanel::SetControlVisible(visible);
    // Hiding the list commits an open rename.
    if (!visible) HideEdit(true);
}

long DListBox::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    // The open editor sees window messages before the panel and can keep them.
    if (m_editor.OnWindowMessage(msg, wparam, lparam)) return 1;
    return MPanel::OnWindowMessage(msg, wparam, lparam);
}

long DListBox::OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    if ((id == 1 || id == 2) && code == NOTIFY_SCROLL) {
        // A moved list would leave the editor over the wrong row.
        HideEdit(true);
        UpdateControl(0, 0);
    }
    return MPanel::OnMessage(id, code, wparam, lparam);
}

int DListBox::OnControlMouseMove(unsigned flags, CPoint pt) {
    // An open editor gets moves first, for drag selection.
    if (m_editor.IsOpen() && m_editor.OnMouseMove(pt, (flags & MK_LBUTTON) != 0)) return 1;
    const int hover = RowAt(pt);
    if (hover != m_hover) {
        const int old = m_hover;
        m_hover = hover;
        RepaintRows(*this, {old, hover});
    }
    // Answers 1 while the pointer is over the list, whether or not it is over a row.
    return m_rect.PtInRect(pt) ? 1 : 0;
}

int DListBox::OnControlLButtonDown(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    // Clicks inside an open editor go to it and touch nothing else.
    if (m_editor.IsOpen() && EditorRect().PtInRect(pt))
        return m_editor.OnLButtonDown(pt, (flags & MK_SHIFT) != 0) ? 1 : 0;
    const int row = RowAt(pt);
    const int oldHover = m_hover, oldSelected = m_selected;
    m_hover = row;
    // A click anywhere but the edited row commits the rename.
    if (m_editRow >= 0 && m_editRow != row) HideEdit(true);
    if (row >= 0) {
        m_selected = row;
        // A click below the last row keeps the selection and sends no notice. A click on a row
        // sends NOTIFY_PRESS with the row in wparam.
        SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(row), 0);
    }
    // Up to three rows change look: the old hover, the old selection and the clicked row.
    RepaintRows(*this, {oldHover, oldSelected, row});
    return 1;
}

int DListBox::OnControlLButtonUp(unsigned, CPoint pt) {
    // The editor may claim the release, for example to end a drag selection.
    if (m_editor.OnLButtonUp(pt)) return 1;
    const int row = RowAt(pt);
    if (row < 0 || !m_enabled) return 0;
    m_selected = row;
    // The release also selects, and sends NOTIFY_CLICK with the row in wparam.
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(row), 0);
    return 1;
}

int DListBox::OnControlLButtonDblClk(unsigned flags, CPoint pt) {
    if (m_editor.IsOpen() && EditorRect().PtInRect(pt)) return m_editor.OnLButtonDblClk(pt) ? 1 : 0;
    // A double click outside the editor is treated as a press.
    return OnControlLButtonDown(flags, pt);
}

int DListBox::OnControlRButtonUp(unsigned, CPoint pt) {
    if (!m_enabled) return 0;
    const int row = RowAt(pt);
    const int old = m_selected;
    if (m_editRow >= 0 && m_editRow != row) HideEdit(true);
    m_hover = row;
    // A right click below the last row clears the selection. NOTIFY_RCLICK is still sent if the
    // point is inside the list, with -1 as the row.
    m_selected = row;
    if (m_rect.PtInRect(pt)) SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(row), 0);
    if (old != m_selected) UpdateControl(0, 0);
    return 1;
}

int DListBox::OnControlScroll(int, unsigned direction, CPoint) {
    if (m_virtualHeight <= m_rect.Height()) return 0;
    // A wheel notch is ten line steps of the bar: 30 with the default step of 3. Direction 1 moves
    // down.
    const int step = 10 * m_vscroll->GetLineStep();
    const int pos =
        std::clamp(m_vscroll->GetPos() + (direction == 1 ? step : -step), 0, m_vscroll->GetRange());
    if (m_vscroll->SetPos(pos)) {
        // Scrolling moves the rows, so an open rename is committed.
        HideEdit(true);
        UpdateControl(0, 0);
    }
    return 1;
}

int DListBox::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    const int count = GetItemCount();
    if (m_enabled && modifiers == 0 && count > 0 && !m_editor.IsOpen()) {
        // -2 means the key is not a move key.
        int to = -2;
        // With nothing selected, Up goes to the last row and Down to the first. Otherwise both
        // stop at the ends.
        if (key == VK_UP) to = m_selected < 0 ? count - 1 : std::max(m_selected - 1, 0);
        if (key == VK_DOWN) to = m_selected < 0 ? 0 : std::min(m_selected + 1, count - 1);
        if (key == VK_HOME) to = 0;
        if (key == VK_END) to = count - 1;
        if (to >= 0) {
            // A keyboard move is a click on the new row, so the application follows it the same way.
            if (to != m_selected) {
                m_selected = to;
                EnsureVisible(to);
                SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(to), 0);
                SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(to), 0);
                UpdateControl(0, 0);
            }
            return 1;
        }
        // F2 (VK_F1 + 1) opens the rename editor on the selected row.
        if (key == VK_F1 + 1 && m_showEdit) {
            ShowEdit();
            return 1;
        }
    }
    return MPanel::OnControlKeyDown(key, repeat, modifiers);
}

void DListBox::DrawControl(cairo_t* cr, CRect paint_rect) {
    if (m_rect.IsRectEmpty()) return;
    const bool bar = m_vscroll->IsVisible();
    const int width = m_rect.Width() - (bar ? kScrollThickness : 0);
    const int offset = ContentOffset();
    const TextFont font = GetGDIFont();
    {
        PainterState state(cr);
        cairo_rectangle(cr, m_rect.left, m_rect.top, width, m_rect.Height());
        cairo_clip(cr);
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const int count = static_cast<int>(m_items.size());
        // Only rows that touch the view are walked. Offset 30, row height 20 and view 100 give
        // rows 1 to min(count-1, 6).
        const int first = std::max(0, offset / m_itemHeight);
        const int last = std::min(count - 1, (offset + m_rect.Height()) / m_itemHeight);
        // The icon strip is cut into m_rowIconFrames frames of equal width.
        const int iconW = m_rowIcon ? MRender::ImageWidth(m_rowIcon) / m_rowIconFrames : 0;
        const int iconH = m_rowIcon ? MRender::ImageHeight(m_rowIcon) : 0;
        for (int i = first; i <= last; ++i) {
            DListItem& item = m_items[static_cast<size_t>(i)];
            const int top = m_rect.top + i * m_itemHeight - offset;
            // Each visible row's rect is stored on the item on every paint.
            item.rect = CRect(m_rect.left, top, m_rect.left + width, top + m_itemHeight);
            if (!item.rect.Intersects(paint_rect)) continue;
            const bool editing = i == m_editRow && m_editor.IsOpen();
            // The edited row gets no fill, and hover wins over selection.
            if (!editing) {
                if (i == m_hover)
                    MRender::DrawColor(cr, CRect(item.rect.left + 1, top, item.rect.right, item.rect.bottom),
                                       m_hoverColour);
                else if (i == m_selected)
                    MRender::DrawColor(cr, CRect(item.rect.left + 1, top, item.rect.right, item.rect.bottom),
                                       m_selectColour);
            }
            if (m_rowIcon) {
                // The selected row uses frame 1 when the strip has at least two frames; other rows
                // use frame 0.
                const int frame = std::min(i == m_selected ? 1 : 0, m_rowIconFrames - 1);
                CRect dst(m_rect.left + (kIconColumn - iconW) / 2, top + (m_itemHeight - iconH) / 2, 0, 0);
                dst.right = dst.left + iconW;
                dst.bottom = dst.top + iconH;
                MRender::DrawImage(cr, m_rowIcon, dst, frame * iconW, 0, iconW, iconH);
            }
            if (editing) {
                CRect frame(m_rect.left + kIconColumn - 3, top, item.rect.right - 6, item.rect.bottom);
                if (m_editFrame) {
                    const int fw = MRender::ImageWidth(m_editFrame) / m_editFrames;
                    // Draws the strip's second frame (source x = one frame width), stretched over
                    // the editor area with corner 6.
                    MRender::DrawImageFrame(cr, m_editFrame, frame, fw, 0, fw,
                                            MRender::ImageHeight(m_editFrame), 6);
                } else {
                    MRender::DrawRoundRectange(cr, frame.left, frame.top + 2, frame.Width(),
                                               frame.Height() - 4, 4, kEditBorderColour);
                    MRender::DrawRoundRectange(cr, frame.left + 1, frame.top + 3, frame.Width() - 2,
                                               frame.Height() - 6, 3,
                                               MRender::ARGBFromCOLORREF(m_editBackColour));
                }
                m_editor.Draw(cr);
                // The editor draws the text itself, so the row's own text is skipped.
                continue;
            }
            MRender::DrawString(cr, item.text,
                                CRect(m_rect.left + kIconColumn, top, item.rect.right, item.rect.bottom),
                                font, m_textColor, 0, 4, false);
        }
    }
    if (bar) m_vscroll->Draw(cr, paint_rect);
    // The focus ring is left out while the editor is open.
    if (m_focused && !m_editor.IsOpen()) StateControl::DrawFocusRing(cr, m_rect);
}

} // namespace TavikUI
