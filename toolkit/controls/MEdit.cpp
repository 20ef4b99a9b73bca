// The edit field: four state pictures of the skin frame, the placeholder, the icon part, and the editor.
#include "TavikUI/MEdit.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"

namespace TavikUI {

namespace {

// Registers the name MEdit with the control factory, built through ControlFactory::ShapeA<MEdit>,
// so fields can be created by name.
const ControlFactory::Registrar kRegistrar(L"MEdit", ControlFactory::ShapeA<MEdit>);

// Colour for disabled text and for the placeholder tip in DrawClosedText.
constexpr uint32_t kGrey = 0xFF808080;

} // namespace

// The title argument becomes the placeholder tip, and the base control starts with an empty title.
// m_state picks which of the four pictures from RenderStates is shown: 0 normal, 1 hover, 2
// pressed or editing, 3 disabled.
MEdit::MEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
    : MControlFont(parent, id, rect, L"", visible, enabled, 1), m_tip(title ? title : L""), m_editor(this) {
    m_tabStop = 1;
    // Double clicks select a word in the editor.
    m_dblClk = 1;
    m_fontSize = 14;
    m_textColor = 0xFFFFFFFF;
    m_state = enabled ? 0 : 3;
    // The typed text is copied into m_title on every change, and NOTIFY_EDIT_CHANGED is sent only
    // when the text really differs. SetControlTitle stores m_title before it calls
    // m_editor.SetText, so if that call fires this handler, the comparison finds no difference and
    // nothing is sent.
    m_editor.on_change = [this] {
        if (m_editor.GetText() == m_title) return;
        m_title = m_editor.GetText();
        SendMessageW(NOTIFY_EDIT_CHANGED, 0, 0);
        // The state pictures hold no text, so the editor's own repaint of its rect is all a change needs.
    };
    // Returning true tells the editor the key was used. Multi-line fields pass Enter through so it
    // can break the line. MEditEx wraps this handler with its own Escape handling.
    m_editor.on_key = [this](unsigned vk) {
        // Enter confirms a single line; the focus stays, the next click or Tab opens the editor again.
        if (vk != VK_RETURN || m_multiLine) return false;
        HideEdit();
        return true;
    };
}

// The editor member outlives this body, so its change handler is cleared first; otherwise it would
// still point back at a field that is being destroyed.
MEdit::~MEdit() {
    m_editor.on_change = nullptr;
    // The field owns the icon surface; SetIconImage releases the previous one in the same way.
    if (m_icon) cairo_surface_destroy(m_icon);
}

// A custom rect from SetTextRect is returned as it is, so the icon width is not taken off it.
// Otherwise a multi-line field uses the frame minus a margin, and a single line gets a line box
// centred vertically; for example, a 30 px tall field with font 14 gets top 8 and bottom 22.
CRect MEdit::GetTextRect() const {
    if (m_customRect) return m_textRect;
    CRect r = m_rect;
    if (m_multiLine) {
        r.DeflateRect(6, 5);
    } else {
        // Line height for the font size: size 10 maps to 14, size 12 to 18, and any other size is
        // used as the height itself.
        const int line = m_fontSize == 10 ? 14 : m_fontSize == 12 ? 18 : m_fontSize;
        r.left += 8;
        r.right -= 8;
        r.top = m_rect.top + (m_rect.Height() - line) / 2;
        r.bottom = r.top + line;
    }
    // Icon frames lie side by side in one image, so one frame is the width divided by
    // m_iconFrames; a 64 px image with 4 frames removes 16 + 6 = 22 px. The max guards against a
    // zero frame count.
    if (m_icon) r.right -= MRender::ImageWidth(m_icon) / std::max(m_iconFrames, 1) + 6;
    return r;
}

// One frame's size, placed 9 px in from the right edge and centred vertically; for example, right
// 200 with a 16 px frame gives 175..191. With no icon this returns an empty rect.
CRect MEdit::GetIconRect() const {
    if (!m_icon) return {};
    const int w = MRender::ImageWidth(m_icon) / std::max(m_iconFrames, 1);
    const int h = MRender::ImageHeight(m_icon);
    const int left = m_rect.right - w - 9;
    const int top = m_rect.top + (m_rect.Height() - h) / 2;
    return CRect(left, top, left + w, top + h);
}

// The editor gets the text part's width and, on a single line, the frame's inner height, so that a font
// taller than the nominal line box is not cut.
static CRect EditorRect(const MEdit& edit, CRect frame, bool multiline) {
    CRect r = edit.GetTextRect();
    if (!multiline) {
        // min and max only ever widen the area: frame 0..30 with text 8..22 becomes 2..28, and a
        // line box already taller than that is kept.
        r.top = std::min(r.top, frame.top + 2);
        r.bottom = std::max(r.bottom, frame.bottom - 2);
    }
    return r;
}

// An empty rect turns the custom layout off, and GetTextRect goes back to computing the text part
// from the frame.
void MEdit::SetTextRect(CRect rect) {
    m_customRect = !rect.IsRectEmpty();
    m_textRect = rect;
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect(*this, m_rect, m_multiLine));
    UpdateControl(1, 0);
}

// Returns 0 and keeps the current icon when the name is null or the image fails to load. A count
// of zero or less means 4 frames; the frame drawn is m_iconState (0 normal, 1 hover, 2 pressed),
// clamped to the frames there are.
int MEdit::SetIconImage(const wchar_t* name, int count) {
    cairo_surface_t* image =
        name ? MRender::LoadSkinImage(Manager::GetSkinFolder(), name, GetScale()) : nullptr;
    if (!image) return 0;
    if (m_icon) cairo_surface_destroy(m_icon);
    m_icon = image;
    m_iconFrames = count > 0 ? count : 4;
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect(*this, m_rect, m_multiLine));
    UpdateControl(1, 0);
    return 1;
}

// The tip is drawn in grey whenever the text is empty and the editor is closed.
void MEdit::SetTipInfo(const wchar_t* tip) {
    m_tip = tip ? tip : L"";
    UpdateControl(1, 0);
}

// The value 0xFFFFFFFF means no own background: SyncEditor then gives the editor a background of
// 0, and DrawControl skips its fill.
void MEdit::SetEditBKColor(uint32_t colorref) {
    m_editBackColor = colorref;
    UpdateControl(1, 0);
}

void MEdit::SetState(int state) {
    if (state == m_state) return;
    m_state = state;
    UpdateControl(0, 0);
}

// Only the icon's rect is repainted, and only when there is an icon.
void MEdit::SetIconState(int state) {
    if (state == m_iconState) return;
    m_iconState = state;
    if (m_icon) UpdateControl(GetIconRect(), 0, 0);
}

bool MEdit::OverIcon(CPoint pt) const {
    return m_icon && GetIconRect().PtInRect(pt);
}

// Copies the field's settings into the editor. ShowEdit calls this before every open, so changes
// made while the editor was closed take effect.
void MEdit::SyncEditor() {
    TextEditor::Style style = m_editor.GetStyle();
    style.font = GetGDIFont();
    style.text = m_textColor;
    style.background = m_editBackColor == 0xFFFFFFFF ? 0 : MRender::ARGBFromCOLORREF(m_editBackColor);
    style.selection = Manager::GetSelectColor();
    style.caret = m_textColor;
    style.h_align = m_hAlign;
    style.multiline = m_multiLine != 0;
    style.password = m_password ? m_passwordChar : 0;
    m_editor.SetStyle(style);
    m_editor.SetLimit(m_limitText);
    m_editor.SetDigitsOnly(m_numberOnly != 0);
    m_editor.SetAcceptChars(m_charMessage != 0);
    m_editor.SetReadOnly(m_readOnly != 0);
}

// Read-only or disabled fields never open. m_openedByPress marks that the editor was opened since
// the last press, for example by SetControlFocus. The next OnControlLButtonDown then counts as the
// opening press, sends NOTIFY_PRESS and clears the flag.
void MEdit::ShowEdit() {
    if (m_readOnly || !m_enabled) return;
    SyncEditor();
    m_editor.Open(EditorRect(*this, m_rect, m_multiLine), m_title, false);
    m_editor.SetFocus(true);
    m_focused = 1;
    m_openedByPress = true;
    SendMessageW(NOTIFY_EDIT_BEGIN, 0, 0);
}

// The text is read before Close so that the last typing is kept in m_title; m_focused is cleared
// even when the editor was already closed. NOTIFY_EDIT_END is sent only when an open editor was
// actually closed.
void MEdit::HideEdit() {
    m_focused = 0;
    if (!m_editor.IsOpen()) return;
    if (m_editor.GetText() != m_title) {
        m_title = m_editor.GetText();
        UpdateControl(1, 0);
    }
    m_editor.SetFocus(false);
    m_editor.Close();
    UpdateControl(0, 0);
    SendMessageW(NOTIFY_EDIT_END, 0, 0);
}

// A null title means empty, and the same text does nothing. An open editor gets the new text too;
// otherwise HideEdit would copy its older text back over m_title.
void MEdit::SetControlTitle(const wchar_t* title) {
    std::wstring text = title ? title : L"";
    if (text == m_title) return;
    m_title = text;
    if (m_editor.IsOpen()) m_editor.SetText(m_title);
    UpdateControl(1, 0);
}

// Closes any open editor first, which sends NOTIFY_EDIT_END, so the text returned is final.
std::wstring MEdit::GetControlTitle() {
    HideEdit();
    return m_title;
}

// Gaining focus sets state 2 even when ShowEdit refuses to open (read-only), so a focused closed
// field shows the editing picture. Losing focus returns to 0 or 3 and closes the editor.
int MEdit::SetControlFocus(int focus) {
    MControlFont::SetControlFocus(focus);
    if (focus) {
        SetState(2);
        ShowEdit();
    } else {
        SetState(m_enabled ? 0 : 3);
        HideEdit();
    }
    return 0;
}

// An open editor is moved to follow the new frame.
void MEdit::SetControlRect(CRect rect) {
    m_rect = rect;
    if (m_editor.IsOpen()) m_editor.SetRect(EditorRect(*this, m_rect, m_multiLine));
}

// Hiding the field closes the editor, which stores the text and sends NOTIFY_EDIT_END.
void MEdit::SetControlVisible(int visible) {
    MControlFont::SetControlVisible(visible);
    if (!visible) HideEdit();
}

// After a disable the editor is closed, so state 2 is only possible while enabled.
void MEdit::SetControlEnabled(int enabled) {
    MControlFont::SetControlEnabled(enabled);
    if (!enabled) HideEdit();
    m_state = enabled ? (m_editor.IsOpen() ? 2 : 0) : 3;
}

// A password shows one password character per character of text. Empty text shows the tip, always
// in grey. Alignments 1 and 2 pass through, and any other value becomes 0.
void MEdit::DrawClosedText(cairo_t* cr, CRect text) {
    std::wstring shown = m_password ? std::wstring(m_title.size(), m_passwordChar) : m_title;
    uint32_t colour = m_enabled ? m_textColor : kGrey;
    if (shown.empty()) {
        shown = m_tip;
        colour = kGrey;
    }
    MRender::DrawString(cr, shown, text, GetGDIFont(), colour,
                        m_hAlign == 1   ? 1
                        : m_hAlign == 2 ? 2
                                        : 0,
                        m_multiLine ? 0 : 4, m_multiLine != 0);
}

// editing is read before the editor sees the message, because its handling may change the focus. A
// wparam of zero means the window is being deactivated.
long MEdit::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    if (msg == WM_NCACTIVATE) {
        const bool editing = m_editor.IsOpen() && m_editor.HasFocus();
        m_editor.OnWindowMessage(msg, wparam, lparam);
        // The typed text is already stored; losing the keyboard to another window ends the edit for the
        // application.
        if (!wparam && editing) SendMessageW(NOTIFY_EDIT_END, 0, 0);
        return 0;
    }
    // The char-message setting is read again on each WM_CHAR, so a change made while the editor is
    // open takes effect. The result is 1 only when the editor handled the message.
    if (msg == WM_CHAR) m_editor.SetAcceptChars(m_charMessage != 0);
    return m_editor.OnWindowMessage(msg, wparam, lparam) ? 1 : 0;
}

// While editing, moves go to the editor for drag selection and the picture state does not change.
// During a press the pressed state is kept. The result is 1 only when the state changed; icon
// changes repaint themselves.
int MEdit::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    if (m_editor.IsOpen()) {
        m_editor.OnMouseMove(pt, (flags & MK_LBUTTON) != 0);
        return 0;
    }
    const int old = m_state;
    if (!m_pressed) SetState(PtInRect(pt) ? 1 : 0);
    SetIconState(OverIcon(pt) ? 1 : 0);
    return old != m_state ? 1 : 0;
}

// A press on the icon closes the editor and sets icon state 2; the release over the icon completes
// it as NOTIFY_ICON_CLICK. m_pressed stays false here, so that release sends no NOTIFY_CLICK.
int MEdit::OnControlLButtonDown(unsigned flags, CPoint pt) {
    if (!m_enabled || !PtInRect(pt)) return 0;
    if (OverIcon(pt)) {
        SetIconState(2);
        HideEdit();
        SendMessageW(NOTIFY_SUBITEM, 0, 0);
        return 1;
    }
    // A press that opens the editor is the field's; later presses only place the caret.
    const bool opening = m_openedByPress || !m_editor.IsOpen();
    m_openedByPress = false;
    m_pressed = true;
    SetState(2);
    if (!m_editor.IsOpen()) ShowEdit();
    // Cleared again because ShowEdit has just set it.
    m_openedByPress = false;
    // The caret is placed after opening, so the opening press also positions it; Shift extends the
    // selection.
    m_editor.OnLButtonDown(pt, (flags & MK_SHIFT) != 0);
    if (opening) SendMessageW(NOTIFY_PRESS, 0, 0);
    return 1;
}

// The editor gets the release first, so a drag selection ends even when the pointer is outside. A
// release outside resets the states and sends nothing. NOTIFY_ICON_CLICK needs the press to have
// started on the icon (icon state 2), and NOTIFY_CLICK needs it to have started on the field body.
int MEdit::OnControlLButtonUp(unsigned flags, CPoint pt) {
    (void)flags;
    if (!m_enabled) return 0;
    const bool pressed = m_pressed;
    m_pressed = false;
    m_editor.OnLButtonUp(pt);
    if (!PtInRect(pt)) {
        if (!m_editor.IsOpen()) SetState(0);
        SetIconState(0);
        return 0;
    }
    if (OverIcon(pt) && m_iconState == 2) {
        SetIconState(1);
        HideEdit();
        SendMessageW(NOTIFY_ICON_CLICK, 0, 0);
        return 1;
    }
    if (!m_editor.IsOpen()) SetState(1);
    if (pressed) SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

// With the editor closed, a double click acts as a press. When it is open, m_pressed is set so the
// following release sends NOTIFY_CLICK, and the editor selects a word.
int MEdit::OnControlLButtonDblClk(unsigned flags, CPoint pt) {
    if (!m_enabled) return 0;
    if (!m_editor.IsOpen()) return OnControlLButtonDown(flags, pt);
    m_pressed = true;
    return m_editor.OnLButtonDblClk(pt) ? 1 : 0;
}

int MEdit::OnControlKeyDown(unsigned key, unsigned repeat, unsigned modifiers) {
    // Focused with the editor closed (read-only, or after Enter), Space acts as a press and a click.
    if (key == VK_SPACE && modifiers == 0 && IsFocusControl() && !m_editor.IsOpen()) {
        SendMessageW(NOTIFY_PRESS, 0, 0);
        SendMessageW(NOTIFY_CLICK, 0, 0);
        return 1;
    }
    // Other keys, and Space with modifiers or while editing, go to the base control.
    return MControlFont::OnControlKeyDown(key, repeat, modifiers);
}

// All four state pictures sit side by side in one cached surface w*4 wide; with w = 100, state 2
// occupies x 200..300. The surface is cleared to transparent first so rounded corners blend. With
// a skin, picture i uses the frame at column i * m_frameWidth.
void MEdit::RenderStates() {
    const int w = m_rect.Width();
    const int h = m_rect.Height();
    cairo_surface_t* s = UpdateMemDC(w * 4, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (int i = 0; i < 4; ++i) {
        CRect box(i * w, 0, (i + 1) * w, h);
        if (m_image && m_frameWidth > 0) {
            MRender::DrawImageFrame(cr, m_image, box, i * m_frameWidth, 0, m_frameWidth, m_frameHeight,
                                    m_corner);
            continue;
        }
        // Without a skin: a dark field whose border tells the state (the editing border is the focus ring).
        static const uint32_t borders[4] = {0xFF3A4650, 0xFF5A6A78, 0xFF4FA3AB, 0xFF2A2A2A};
        MRender::DrawRoundRectange(cr, box.left, box.top, box.Width(), box.Height(), 4, borders[i]);
        MRender::DrawRoundRectange(cr, box.left + 1, box.top + 1, box.Width() - 2, box.Height() - 2, 3,
                                   i == 3 ? 0xFF151515 : 0xFF0B1420);
    }
    cairo_destroy(cr);
}

void MEdit::DrawControl(cairo_t* cr, CRect) {
    if (m_rect.IsRectEmpty()) return;
    if (!m_cacheValid || !m_memDC.surface) RenderStates();
    // Disabled wins, then an open editor forces picture 2, and otherwise m_state is used. The
    // source x is the picture's slice offset.
    const int state = !m_enabled ? 3 : m_editor.IsOpen() ? 2 : m_state;
    MRender::AlphaBlend(cr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_memDC.surface,
                        state * m_rect.Width(), 0);
    if (m_editor.IsOpen()) {
        // The editor's ground covers the whole inside of the frame, not only the text part, so the field
        // shows no band of the frame's own fill beside the text; the frame's outer two pixels stay.
        if (m_editBackColor != 0xFFFFFFFF && m_rect.Width() > 4 && m_rect.Height() > 4)
            MRender::DrawRoundRectange(cr, m_rect.left + 2, m_rect.top + 2, m_rect.Width() - 4,
                                       m_rect.Height() - 4, 3, MRender::ARGBFromCOLORREF(m_editBackColor));
        m_editor.Draw(cr);
    } else {
        // The closed text uses the same rect the editor is given when it opens.
        DrawClosedText(cr, EditorRect(*this, m_rect, m_multiLine));
    }
    if (m_icon) {
        CRect icon = GetIconRect();
        const int fw = icon.Width();
        // The frame index stays inside the frames there are: with 2 frames, state 2 draws frame 1.
        const int frame = std::clamp(m_iconState, 0, std::max(m_iconFrames, 1) - 1);
        MRender::DrawImage(cr, m_icon, icon, frame * fw, 0, fw, icon.Height());
    }
}

} // namespace TavikUI
