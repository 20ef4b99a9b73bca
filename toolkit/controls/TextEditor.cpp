// The toolkit's text entry: editing, selection, clipboard, undo, composition, caret blink and drawing.
#include "TavikUI/TextEditor.h"

#include "TavikUI/MControl.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PaintManager.h"
#include "TavikUI/PainterState.h"
#include "TavikUI/PrivateFonts.h"

#include <cwctype>
#include <pango/pangocairo.h>

namespace TavikUI {

namespace {

// Letters, digits and underscore make up a word for Ctrl+arrows, Ctrl+Backspace/Delete and
// double-click selection.
bool IsWordChar(wchar_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) || c == L'_';
}

// Byte offset of the `chars`-th code point of a UTF-8 string.
int Utf8Offset(const std::string& s, int chars) {
    // Each step passes a lead byte and then its continuation bytes (10xxxxxx); for "aé" (bytes 61
    // C3 A9), chars = 2 gives 3, and asking past the end gives the string size.
    size_t i = 0;
    for (int n = 0; n < chars && i < s.size(); ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return static_cast<int>(i);
}

// Code points that start before byte `byte`.
int Utf8Chars(const std::string& s, int byte) {
    // Counts lead bytes before `byte`, the reverse of Utf8Offset: for "aé", byte 3 gives 2 and
    // byte 2 gives 2.
    int n = 0;
    for (int i = 0; i < byte && i < static_cast<int>(s.size()); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

TextEditor::TextEditor(MControl* owner) : m_owner(owner) {
    // A new editor starts in the manager's default font name and width, regular style.
    m_style.font = TextFont{Manager::GetFontName(), Manager::GetFontWidth(), FontStyleRegular};
}

TextEditor::~TextEditor() {
    // The blink timer is killed first because its callback captures this and would otherwise run
    // on a destroyed editor.
    StopBlink();
    // Text input held with the backend is released here, since UpdateTextInput will no longer be
    // called.
    if (m_textInput)
        if (Backend* b = Manager::GetBackend()) b->StopTextInput(0);
    if (m_layout) g_object_unref(m_layout);
    if (m_context) g_object_unref(m_context);
}

void TextEditor::Open(CRect rect, const std::wstring& text, bool select_all) {
    m_rect = rect;
    m_open = true;
    // Text longer than the limit is cut, and the runs are then clipped to the shorter text.
    m_text = text.substr(0, static_cast<size_t>(m_limit));
    ClipRuns();
    m_composition.clear();
    m_caret = static_cast<int>(m_text.size());
    // The caret goes to the end; select_all puts the anchor at 0 so the whole text is selected.
    m_anchor = select_all ? 0 : m_caret;
    // Undo never reaches back to what was in the field before it was opened.
    m_canUndo = false;
    m_lastEdit = EditKind::None;
    m_scrollX = m_scrollY = 0;
    m_layoutValid = false;
    Touched();
}

void TextEditor::Close() {
    if (!m_open) return;
    m_open = false;
    m_selecting = false;
    m_composition.clear();
    m_layoutValid = false;
    StopBlink();
    // With m_open now false, this gives up the backend's text input if it was held.
    UpdateTextInput();
    Repaint();
}

// Losing focus drops any unfinished composition; either way the layout is rebuilt and the caret
// blink re-evaluated.
void TextEditor::SetFocus(bool focus) {
    if (focus == m_focus) return;
    m_focus = focus;
    m_selecting = false;
    if (!focus) m_composition.clear();
    m_layoutValid = false;
    Touched();
    UpdateTextInput();
}

void TextEditor::SetRect(CRect rect) {
    if (rect == m_rect) return;
    // The old rect is repainted before moving and the new one after, so no stale pixels stay where
    // the field was.
    Repaint();
    m_rect = rect;
    m_layoutValid = false;
    Repaint();
}

void TextEditor::SetStyle(const Style& style) {
    m_style = style;
    m_layoutValid = false;
    Repaint();
}

void TextEditor::SetLimit(int limit) {
    // Zero or negative limits fall back to kDefaultLimit.
    m_limit = limit > 0 ? limit : kDefaultLimit;
    if (static_cast<int>(m_text.size()) > m_limit) {
        m_text.resize(static_cast<size_t>(m_limit));
        // SetSel re-clamps the anchor and caret to the shortened text.
        SetSel(m_anchor, m_caret);
        m_layoutValid = false;
    }
}

void TextEditor::SetText(const std::wstring& text) {
    // Unlike an edit, setting the text does not call on_change and clears undo, leaving the caret
    // and anchor at the end.
    m_text = text.substr(0, static_cast<size_t>(m_limit));
    ClipRuns();
    m_caret = m_anchor = static_cast<int>(m_text.size());
    m_canUndo = false;
    m_lastEdit = EditKind::None;
    m_layoutValid = false;
    Touched();
}

// Both ends are clamped to the text, and the edit kind is reset so the next typing starts a new
// undo step.
void TextEditor::SetSel(int anchor, int caret) {
    const int len = static_cast<int>(m_text.size());
    m_anchor = std::clamp(anchor, 0, len);
    m_caret = std::clamp(caret, 0, len);
    m_lastEdit = EditKind::None;
    Touched();
}

bool TextEditor::OnWindowMessage(unsigned msg, unsigned wparam, long) {
    // Activation is handled whether or not the editor is open, and false is returned so the window
    // still handles the message itself.
    if (msg == WM_NCACTIVATE) {
        // An inactive window shows no caret and wakes nobody; the caret comes back with the activation.
        m_windowActive = wparam != 0;
        m_caretOn = true;
        // The caret restarts visible on activation; on deactivation it is left on but not
        // blinking, and IsCaretShown decides whether it is drawn.
        if (m_windowActive && m_open && m_focus)
            StartBlink();
        else
            StopBlink();
        UpdateTextInput();
        if (m_open) Repaint();
        return false;
    }
    // Keys, characters and composition only reach an editor that is open and has focus.
    if (!m_open || !m_focus) return false;
    switch (msg) {
    case WM_CHAR:
        OnChar(static_cast<wchar_t>(wparam));
        return true;
    case WM_KEYDOWN:
        return OnKey(wparam);
    case WM_IME_COMPOSITION:
        OnComposition(static_cast<int>(wparam));
        return true;
    default:
        return false;
    }
}

// Returns true when the editor used the key and false when the window should handle it.
bool TextEditor::OnKey(unsigned vk) {
    // Tab is never taken, so focus moves between controls as usual.
    if (vk == VK_TAB) return false;
    // While an input method composes, its keys belong to it.
    if (!m_composition.empty()) return true;
    const bool shift = Manager::IsKeyDown(VK_SHIFT);
    const bool ctrl = Manager::IsKeyDown(VK_CONTROL);
    const int len = static_cast<int>(m_text.size());
    switch (vk) {
    case VK_LEFT:
        // Left or Right without modifiers collapses a selection to its near end instead of moving
        // past it.
        if (HasSelection() && !shift && !ctrl)
            MoveCaret(GetSelStart(), false);
        else
            MoveCaret(ctrl ? WordLeft(m_caret) : m_caret - 1, shift);
        return true;
    case VK_RIGHT:
        if (HasSelection() && !shift && !ctrl)
            MoveCaret(GetSelEnd(), false);
        else
            MoveCaret(ctrl ? WordRight(m_caret) : m_caret + 1, shift);
        return true;
    case VK_UP:
    case VK_DOWN:
        // Up and Down go to the window in a single-line field.
        if (!m_style.multiline) return false;
        MoveCaret(LineMove(m_caret, vk == VK_UP ? -1 : 1), shift);
        return true;
    case VK_HOME:
    case VK_END: {
        // Home and End without a multi-line layout, or with Ctrl, go to the start or end of the
        // whole text.
        int to = vk == VK_HOME ? 0 : len;
        if (m_style.multiline && !ctrl) {
            Layout();
            int line = 0, x = 0;
            // No composition is pending here (it returned above), so shown text and m_text have
            // the same indices and the line's range maps straight back.
            pango_layout_index_to_line_x(m_layout, ByteIndex(ShownCaret()), 0, &line, &x);
            if (PangoLayoutLine* l = pango_layout_get_line_readonly(m_layout, line)) {
                int start = Utf8Chars(m_shownUtf8, l->start_index);
                int end = Utf8Chars(m_shownUtf8, l->start_index + l->length);
                // End stops before the line's own newline; for "ab\ncd" the first line spans chars
                // 0–3, char 2 is '\n', so End lands at 2.
                if (end > start && end <= len && m_text[static_cast<size_t>(end - 1)] == L'\n') --end;
                to = vk == VK_HOME ? start : end;
            }
        }
        MoveCaret(to, shift);
        return true;
    }
    case VK_BACK:
        // A read-only field swallows editing keys so they do not reach the window.
        if (m_readOnly) return true;
        if (HasSelection())
            DeleteRange(GetSelStart(), GetSelEnd(), EditKind::Deleting);
        else if (m_caret > 0)
            DeleteRange(ctrl ? WordLeft(m_caret) : m_caret - 1, m_caret, EditKind::Deleting);
        return true;
    case VK_DELETE:
        if (m_readOnly) return true;
        // Shift+Delete cuts; in a password field nothing is copied and nothing is deleted.
        if (shift && HasSelection()) {
            Copy();
            if (!m_style.password) DeleteRange(GetSelStart(), GetSelEnd(), EditKind::Other);
        } else if (HasSelection()) {
            DeleteRange(GetSelStart(), GetSelEnd(), EditKind::Deleting);
        } else if (m_caret < len) {
            DeleteRange(m_caret, ctrl ? WordRight(m_caret) : m_caret + 1, EditKind::Deleting);
        }
        return true;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes.
        if (ctrl)
            Copy();
        else if (shift)
            Paste();
        return true;
    case VK_RETURN:
        // The owner's on_key sees Enter first and can take it; otherwise a multi-line field
        // inserts a newline and a single-line one passes it on.
        if (on_key && on_key(vk)) return true;
        if (m_style.multiline) {
            Insert(L"\n", EditKind::Other);
            return true;
        }
        return false;
    case VK_ESCAPE:
        // Escape is only ever handled by on_key.
        return on_key ? on_key(vk) : false;
    default:
        break;
    }
    // Only Ctrl+A, C, X, V and Z are taken; other Ctrl combinations stay with the window.
    if (ctrl) {
        switch (vk) {
        case 'A':
            SetSel(0, len);
            return true;
        case 'C':
            Copy();
            return true;
        case 'X':
            Copy();
            // Cut copies first; nothing is removed when there is no selection, the field is
            // read-only or it is a password field.
            if (HasSelection() && !m_readOnly && !m_style.password)
                DeleteRange(GetSelStart(), GetSelEnd(), EditKind::Other);
            return true;
        case 'V':
            Paste();
            return true;
        case 'Z':
            Undo();
            return true;
        default:
            return false;
        }
    }
    // Function keys and the like stay with the window (shortcuts); keys that type are the editor's.
    if ((vk >= VK_F1 && vk <= VK_F1 + 23) || vk == VK_PRIOR || vk == VK_NEXT) return false;
    return true;
}

// Filter cleans text before it is inserted: "ab\r\ncd" gives "ab" in a single-line field and
// "ab\ncd" in a multi-line one.
std::wstring TextEditor::Filter(const std::wstring& in) const {
    std::wstring out;
    out.reserve(in.size());
    for (wchar_t c : in) {
        if (!m_style.multiline && (c == L'\r' || c == L'\n')) break; // a single line takes the first line
        if (c == L'\r') continue;
        // In a digits-only field, anything but 0–9 is dropped without stopping the scan.
        if (m_digitsOnly && (c < L'0' || c > L'9')) continue;
        // Other control characters and DEL are dropped; '\n' survives only in multi-line fields,
        // since single-line ones stopped at it.
        if (c != L'\n' && (c < 0x20 || c == 0x7F)) continue;
        out.push_back(c);
    }
    return out;
}

void TextEditor::OnChar(wchar_t c) {
    // Characters are ignored when the field is read-only or does not accept characters.
    if (!m_acceptChars || m_readOnly) return;
    if (c < 0x20 || c == 0x7F) return; // control characters come as keys
    if (m_digitsOnly && (c < L'0' || c > L'9')) return;
    Insert(std::wstring(1, c), EditKind::Typing);
}

// Each composition message replaces the whole pending text; it is kept apart from m_text and only
// shown at the caret.
void TextEditor::OnComposition(int cursor) {
    if (m_readOnly || !m_acceptChars) return;
    Backend* b = Manager::GetBackend();
    std::wstring text = b ? b->GetCompositionText() : std::wstring();
    // Composing over a selection replaces it, as typing would.
    if (m_composition.empty() && !text.empty() && HasSelection())
        DeleteRange(GetSelStart(), GetSelEnd(), EditKind::Other);
    m_composition = text;
    // The composition cursor is kept within the composed text, and ShownCaret adds it to m_caret.
    m_compCursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    m_layoutValid = false;
    Touched();
}

// Insert replaces the selection with the filtered text, cut to fit the limit.
void TextEditor::Insert(const std::wstring& raw, EditKind kind) {
    std::wstring text = Filter(raw);
    const int len = static_cast<int>(m_text.size());
    const int selected = GetSelEnd() - GetSelStart();
    const int room = m_limit - (len - selected);
    // Room counts the selection as freed: limit 10, length 8 and 3 selected leave room for 5
    // characters.
    if (room < static_cast<int>(text.size())) text.resize(static_cast<size_t>(std::max(room, 0)));
    // Text that filters to nothing still deletes a selection; with no selection there is nothing
    // to do.
    if (text.empty() && selected == 0) return;
    // The undo snapshot is taken before the text changes so that Undo can bring back the earlier
    // state.
    Remember(kind);
    const int start = GetSelStart();
    m_text.replace(static_cast<size_t>(start), static_cast<size_t>(selected), text);
    // Runs follow the edit so colouring stays on the same characters.
    ShiftRuns(start, selected, static_cast<int>(text.size()));
    m_caret = m_anchor = start + static_cast<int>(text.size());
    Changed();
}

void TextEditor::DeleteRange(int from, int to, EditKind kind) {
    const int len = static_cast<int>(m_text.size());
    from = std::clamp(from, 0, len);
    to = std::clamp(to, 0, len);
    // Out-of-range ends are clamped, and an empty or reversed range changes nothing and leaves
    // undo untouched.
    if (from >= to) return;
    Remember(kind);
    m_text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    ShiftRuns(from, to - from, 0);
    m_caret = m_anchor = from;
    Changed();
}

// New runs are clipped to the current text before they are used.
void TextEditor::SetRuns(std::vector<TextRun> runs) {
    m_runs = std::move(runs);
    ClipRuns();
    m_layoutValid = false;
    Repaint();
}

// Runs overlapping [from, to) are cut back to their parts outside it; run 0–10 with 3–6 applied
// becomes 0–3, 6–10 and a new 3–6.
void TextEditor::ApplyRun(int from, int to, uint32_t colour, int style) {
    const int len = static_cast<int>(m_text.size());
    from = std::clamp(from, 0, len);
    to = std::clamp(to, 0, len);
    if (from >= to) return;
    std::vector<TextRun> runs;
    for (const TextRun& r : m_runs) {
        const int end = r.start + r.length;
        if (r.start < from) runs.push_back({r.start, std::min(end, from) - r.start, r.colour, r.style});
        if (end > to) runs.push_back({std::max(r.start, to), end - std::max(r.start, to), r.colour, r.style});
    }
    // A colour with zero alpha and no style adds no run, so such a call just clears formatting
    // from the range.
    if (colour >> 24 || style) runs.push_back({from, to - from, colour, style});
    // Runs stay ordered by start after the split pieces and the new run are mixed.
    std::sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) { return a.start < b.start; });
    m_runs = std::move(runs);
    m_layoutValid = false;
    Repaint();
}

void TextEditor::ShiftRuns(int at, int removed, int inserted) {
    // A boundary inside the removed stretch lands after the inserted text, so a run that ends where the
    // edit starts grows with what is typed there.
    auto map = [&](int x) { return x < at ? x : x >= at + removed ? x - removed + inserted : at + inserted; };
    std::vector<TextRun> runs;
    for (const TextRun& r : m_runs) {
        const int start = map(r.start), end = map(r.start + r.length);
        if (end > start) runs.push_back({start, end - start, r.colour, r.style});
    }
    m_runs = std::move(runs);
}

void TextEditor::ClipRuns() {
    const int len = static_cast<int>(m_text.size());
    std::vector<TextRun> runs;
    for (TextRun r : m_runs) {
        // Runs are cut at the text end; those with a negative start or no length left are dropped.
        r.length = std::min(r.start + r.length, len) - r.start;
        if (r.start >= 0 && r.length > 0) runs.push_back(r);
    }
    m_runs = std::move(runs);
}

void TextEditor::Remember(EditKind kind) {
    // A run of typing (or of deleting) is one edit for undo.
    const bool continues = kind != EditKind::Other && kind == m_lastEdit;
    if (!continues) {
        m_undoText = m_text;
        m_undoRuns = m_runs;
        m_undoAnchor = m_anchor;
        m_undoCaret = m_caret;
        m_canUndo = true;
    }
    m_lastEdit = kind;
}

void TextEditor::Undo() {
    if (!m_canUndo || m_readOnly) return;
    // Swapping makes a second undo bring the edit back.
    std::swap(m_text, m_undoText);
    std::swap(m_runs, m_undoRuns);
    std::swap(m_anchor, m_undoAnchor);
    std::swap(m_caret, m_undoCaret);
    const int len = static_cast<int>(m_text.size());
    // Swapped-back positions are clamped again to the restored text's length.
    m_anchor = std::clamp(m_anchor, 0, len);
    m_caret = std::clamp(m_caret, 0, len);
    m_lastEdit = EditKind::None;
    Changed();
}

void TextEditor::Copy() {
    // A password never leaves the field.
    if (!HasSelection() || m_style.password) return;
    if (Backend* b = Manager::GetBackend())
        b->SetClipboardText(m_text.substr(static_cast<size_t>(GetSelStart()),
                                          static_cast<size_t>(GetSelEnd() - GetSelStart())));
}

void TextEditor::Paste() {
    if (m_readOnly || !m_acceptChars) return;
    Backend* b = Manager::GetBackend();
    if (!b) return;
    // Pasting goes through Insert, so the filter, digits-only rule and limit apply to clipboard
    // text too.
    Insert(b->GetClipboardText(), EditKind::Other);
}

void TextEditor::MoveCaret(int to, bool extend) {
    // Moving the caret without extending drops the selection, and it ends any undo grouping.
    m_caret = std::clamp(to, 0, static_cast<int>(m_text.size()));
    if (!extend) m_anchor = m_caret;
    m_lastEdit = EditKind::None;
    Touched();
}

// Skips non-word characters and then word characters, so "foo  bar" from the end goes to 5, the
// start of "bar".
int TextEditor::WordLeft(int from) const {
    int i = std::clamp(from, 0, static_cast<int>(m_text.size()));
    while (i > 0 && !IsWordChar(m_text[static_cast<size_t>(i - 1)]))
        --i;
    while (i > 0 && IsWordChar(m_text[static_cast<size_t>(i - 1)]))
        --i;
    return i;
}

// Skips the rest of the word and then the gap, landing at the start of the next word.
int TextEditor::WordRight(int from) const {
    const int len = static_cast<int>(m_text.size());
    int i = std::clamp(from, 0, len);
    while (i < len && IsWordChar(m_text[static_cast<size_t>(i)]))
        ++i;
    while (i < len && !IsWordChar(m_text[static_cast<size_t>(i)]))
        ++i;
    return i;
}

int TextEditor::LineMove(int from, int lines) {
    Layout();
    PangoRectangle pos;
    pango_layout_index_to_pos(m_layout, ByteIndex(from), &pos);
    // The target is the middle of the line above or below, in pango units.
    const int y = pos.y + lines * pos.height + pos.height / 2;
    // Going above the first line moves to the start, and going below the last moves to the end.
    if (y < 0) return 0;
    if (y >= m_textHeight * PANGO_SCALE) return static_cast<int>(m_text.size());
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, pos.x, y, &index, &trailing);
    // Trailing is 1 when the point is past a character's middle, which puts the caret after it.
    return std::min(Utf8Chars(m_shownUtf8, index) + trailing, static_cast<int>(m_text.size()));
}

// Only edits (Insert, DeleteRange, Undo) come here and notify on_change; SetText and SetSel do
// not.
void TextEditor::Changed() {
    m_layoutValid = false;
    Touched();
    if (on_change) on_change();
}

void TextEditor::Touched() {
    // The caret shows at once after any change and blinks again from there.
    m_caretOn = true;
    // StartBlink restarts the timer, so every change resets the blink phase.
    if (m_open && m_focus && m_windowActive)
        StartBlink();
    else
        StopBlink();
    Repaint();
}

void TextEditor::Repaint() {
    // Only the field's own rect is invalidated, and nothing when that rect is empty.
    if (m_owner && !m_rect.IsRectEmpty()) m_owner->UpdateControl(m_rect, 0, 0);
}

void TextEditor::StartBlink() {
    StopBlink();
    // Each tick flips the caret and invalidates just its strip, widened by one pixel on each side
    // and kept within the field.
    m_blinkTimer = Manager::SetCallbackTimer(kBlinkMs, [this] {
        m_caretOn = !m_caretOn;
        CRect caret = GetCaretRect();
        caret.InflateRect(1, 0);
        if (m_owner) m_owner->UpdateControl(caret.Intersect(m_rect), 0, 0);
    });
}

void TextEditor::StopBlink() {
    if (m_blinkTimer) Manager::KillCallbackTimer(m_blinkTimer);
    m_blinkTimer = 0;
}

void TextEditor::UpdateTextInput() {
    Backend* b = Manager::GetBackend();
    // Text input is wanted only for an open, focused, editable field in an active window; nothing
    // happens unless that changes.
    const bool want = m_open && m_focus && m_windowActive && !m_readOnly;
    if (!b || want == m_textInput) return;
    m_textInput = want;
    PaintManager* pm = m_owner ? m_owner->GetManager() : nullptr;
    WindowHandle hwnd = pm ? pm->GetHwnd() : 0;
    if (want) {
        // The input method's window goes to the caret as the window shows it (a scrolled page moves it).
        CRect caret = GetCaretRect();
        if (m_owner) {
            const CRect shown = m_owner->GetRectInWindow();
            // The caret is moved from the control's coordinates into the window's by the control's
            // offset between the two rects.
            caret.OffsetRect(shown.left - m_owner->GetRect().left, shown.top - m_owner->GetRect().top);
        }
        b->StartTextInput(hwnd, caret);
    } else {
        b->StopTextInput(hwnd);
    }
}

std::wstring TextEditor::ShownText() const {
    std::wstring shown = m_text;
    // A password field shows one m_style.password character per real character, while the
    // composition is shown unmasked at the caret.
    if (m_style.password) shown.assign(m_text.size(), m_style.password);
    if (!m_composition.empty()) shown.insert(static_cast<size_t>(m_caret), m_composition);
    return shown;
}

int TextEditor::ShownCaret() const {
    // During composition the visible caret sits inside the composed text, at m_compCursor
    // characters past m_caret.
    return m_composition.empty() ? m_caret : m_caret + m_compCursor;
}

int TextEditor::ByteIndex(int shown_index) const {
    // Indices here count characters of the shown text, so both conversions need m_shownUtf8 from
    // the latest layout.
    return Utf8Offset(m_shownUtf8, shown_index);
}

int TextEditor::ShownIndexFromByte(int byte_index) const {
    return Utf8Chars(m_shownUtf8, byte_index);
}

void TextEditor::Layout() {
    // The pango context and layout are created once on first use and kept until the editor is
    // destroyed.
    if (!m_context) {
        m_context = pango_font_map_create_context(PrivateFonts::FontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        m_layout = pango_layout_new(m_context);
    }
    // The font, text and attributes are rebuilt only after something cleared m_layoutValid; the
    // scroll below runs on every call.
    if (!m_layoutValid) {
        const TextFont& font = m_style.font;
        PangoFontDescription* desc = pango_font_description_new();
        std::string family = MRender::ToUtf8(font.family.empty() ? L"Sans" : font.family);
        pango_font_description_set_family(desc, family.c_str());
        // The font size is taken as an absolute pixel size, at least 1.
        pango_font_description_set_absolute_size(desc, std::max(font.size, 1) * PANGO_SCALE);
        pango_font_description_set_weight(desc, (font.style & FontStyleBold) ? PANGO_WEIGHT_BOLD
                                                                             : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, (font.style & FontStyleItalic) ? PANGO_STYLE_ITALIC
                                                                              : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(m_layout, desc);
        pango_font_description_free(desc);
        // m_shownUtf8 must be the exact text given to pango, as every byte index from the layout
        // is counted against it.
        m_shownUtf8 = MRender::ToUtf8(ShownText());
        pango_layout_set_text(m_layout, m_shownUtf8.c_str(), static_cast<int>(m_shownUtf8.size()));
        PangoAttrList* attrs = pango_attr_list_new();
        if (!m_composition.empty()) {
            // The unfinished text is underlined where it stands.
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // The underline covers the composition, which starts at m_caret in the shown text.
            u->start_index = static_cast<guint>(ByteIndex(m_caret));
            u->end_index = static_cast<guint>(ByteIndex(m_caret + static_cast<int>(m_composition.size())));
            pango_attr_list_insert(attrs, u);
        }
        // Run formatting is not applied in password fields.
        if (!m_style.password) {
            const int comp = static_cast<int>(m_composition.size());
            // Indices at or after the caret are moved past the composition; caret 4 and 2 composed
            // characters put index 5 at shown index 7.
            auto shown = [&](int i) { return ByteIndex(i >= m_caret ? i + comp : i); };
            for (const TextRun& run : m_runs) {
                const auto from = static_cast<guint>(shown(run.start));
                const auto to = static_cast<guint>(shown(run.start + run.length));
                std::vector<PangoAttribute*> add;
                // A colour whose alpha byte is zero sets no foreground; runs can carry only a
                // style.
                if (run.colour >> 24) {
                    auto channel = [&](int shift) {
                        // Multiplying by 257 stretches 8 bits to pango's 16, e.g. 0xFF to 0xFFFF.
                        return static_cast<guint16>(((run.colour >> shift) & 0xFF) * 257);
                    };
                    add.push_back(pango_attr_foreground_new(channel(16), channel(8), channel(0)));
                    add.push_back(pango_attr_foreground_alpha_new(channel(24)));
                }
                if (run.style & FontStyleBold) add.push_back(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
                if (run.style & FontStyleItalic) add.push_back(pango_attr_style_new(PANGO_STYLE_ITALIC));
                if (run.style & FontStyleUnderline)
                    add.push_back(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
                if (run.style & FontStyleStrikeout) add.push_back(pango_attr_strikethrough_new(TRUE));
                for (PangoAttribute* a : add) {
                    a->start_index = from;
                    a->end_index = to;
                    pango_attr_list_insert(attrs, a);
                }
            }
        }
        pango_layout_set_attributes(m_layout, attrs);
        pango_attr_list_unref(attrs);
        if (m_style.multiline) {
            // Multi-line text wraps at the field's width, by word and then by character, and
            // follows the style's alignment.
            pango_layout_set_width(m_layout, std::max(m_rect.Width(), 1) * PANGO_SCALE);
            pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(m_layout, m_style.h_align == 1   ? PANGO_ALIGN_CENTER
                                                 : m_style.h_align == 2 ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
        } else {
            // A single line never wraps; its alignment is handled by TextOrigin instead.
            pango_layout_set_width(m_layout, -1);
            pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
        }
        PangoRectangle logical;
        pango_layout_get_pixel_extents(m_layout, nullptr, &logical);
        // Text size is kept in pixels for scrolling and alignment.
        m_textWidth = logical.width;
        m_textHeight = logical.height;
        m_layoutValid = true;
    }
    // Scroll so that the caret stays inside the rect.
    PangoRectangle pos;
    pango_layout_index_to_pos(m_layout, ByteIndex(ShownCaret()), &pos);
    if (m_style.multiline) {
        const int top = PANGO_PIXELS_FLOOR(pos.y);
        const int bottom = PANGO_PIXELS_CEIL(pos.y + pos.height);
        if (top < m_scrollY) m_scrollY = top;
        // The view scrolls just enough to show the caret's whole line, then stays within the
        // text's height.
        if (bottom > m_scrollY + m_rect.Height()) m_scrollY = bottom - m_rect.Height();
        m_scrollY = std::clamp(m_scrollY, 0, std::max(0, m_textHeight - m_rect.Height()));
        m_scrollX = 0;
    } else {
        const int x = PANGO_PIXELS(pos.x);
        const int view = std::max(m_rect.Width() - 1, 1); // one pixel stays for the caret
        // Text that fits needs no scrolling; otherwise a caret at x = 150 in 300-pixel text with a
        // 99-pixel view and scroll 0 sets scroll 51.
        if (m_textWidth <= view) {
            m_scrollX = 0;
        } else {
            if (x < m_scrollX) m_scrollX = x;
            if (x > m_scrollX + view) m_scrollX = x - view;
            m_scrollX = std::clamp(m_scrollX, 0, m_textWidth - view);
        }
        m_scrollY = 0;
    }
}

CPoint TextEditor::TextOrigin() {
    Layout();
    // Multi-line text starts at the field's top-left, moved up by the vertical scroll.
    if (m_style.multiline) return {m_rect.left, m_rect.top - m_scrollY};
    int x = m_rect.left - m_scrollX;
    const int view = std::max(m_rect.Width() - 1, 1);
    if (m_textWidth <= view) {
        // Alignment applies only when the text fits; e.g. a 99-pixel view and 59-pixel text
        // centred start 20 pixels in.
        if (m_style.h_align == 1) x = m_rect.left + (view - m_textWidth) / 2;
        if (m_style.h_align == 2) x = m_rect.left + view - m_textWidth;
    }
    // Where the same text stands when the field is not being edited, so opening the editor moves nothing.
    return {x, MRender::CentredLineTop(m_layout, m_style.font, m_rect.top, m_rect.bottom)};
}

// HitTest maps a point to an index in m_text, not in the shown text.
int TextEditor::HitTest(CPoint pt) {
    CPoint origin = TextOrigin();
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, (pt.x - origin.x) * PANGO_SCALE, (pt.y - origin.y) * PANGO_SCALE,
                             &index, &trailing);
    int shown = ShownIndexFromByte(index) + trailing;
    // A hit inside the composition falls back to the caret: with caret 4 and 3 composed
    // characters, shown 6 gives 4 and shown 9 gives 6.
    if (!m_composition.empty() && shown > m_caret)
        shown = std::max(m_caret, shown - static_cast<int>(m_composition.size()));
    return std::clamp(shown, 0, static_cast<int>(m_text.size()));
}

CRect TextEditor::GetCaretRect() {
    CPoint origin = TextOrigin();
    PangoRectangle pos;
    // The caret is a 1-pixel-wide bar as tall as its line, placed in the same origin the text is
    // drawn at.
    pango_layout_index_to_pos(m_layout, ByteIndex(ShownCaret()), &pos);
    const int x = origin.x + PANGO_PIXELS(pos.x);
    const int y = origin.y + PANGO_PIXELS_FLOOR(pos.y);
    return CRect(x, y, x + 1, origin.y + PANGO_PIXELS_CEIL(pos.y + pos.height));
}

bool TextEditor::OnLButtonDown(CPoint pt, bool shift) {
    if (!m_open) return false;
    // Clicks during composition are taken but do not move the caret.
    if (!m_composition.empty()) return true;
    MoveCaret(HitTest(pt), shift);
    // A drag selection starts here and is extended by OnMouseMove until the button comes up.
    m_selecting = true;
    return true;
}

bool TextEditor::OnMouseMove(CPoint pt, bool button_held) {
    if (!m_open || !m_selecting) return false;
    // If the button was released where no up-message reached the editor, the drag ends here.
    if (!button_held) {
        m_selecting = false;
        return false;
    }
    int to = HitTest(pt);
    if (to != m_caret) MoveCaret(to, true);
    return true;
}

bool TextEditor::OnLButtonUp(CPoint) {
    if (!m_open) return false;
    const bool was = m_selecting;
    m_selecting = false;
    // Returns true only when this release ended a drag selection.
    return was;
}

bool TextEditor::OnLButtonDblClk(CPoint pt) {
    if (!m_open || !m_composition.empty()) return false;
    const int len = static_cast<int>(m_text.size());
    const int at = HitTest(pt);
    int from = at, to = at;
    while (from > 0 && IsWordChar(m_text[static_cast<size_t>(from - 1)]))
        --from;
    while (to < len && IsWordChar(m_text[static_cast<size_t>(to)]))
        ++to;
    // Off a word the single character at the point is selected; at the very end of the text
    // nothing is.
    if (from == to) to = std::min(at + 1, len);
    SetSel(from, to);
    return true;
}

void TextEditor::Draw(cairo_t* cr) {
    if (!m_open || m_rect.IsRectEmpty()) return;
    CPoint origin = TextOrigin();
    // The clip keeps the background, selection and scrolled text inside the field.
    PainterState state(cr);
    cairo_rectangle(cr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    cairo_clip(cr);
    if (m_style.background >> 24) MRender::DrawColor(cr, m_rect, m_style.background);
    if (HasSelection()) {
        // Each line's part of the selection, as pango measures it.
        const int from = ByteIndex(GetSelStart() + (GetSelStart() >= m_caret && !m_composition.empty()
                                                        ? static_cast<int>(m_composition.size())
                                                        : 0));
        // Both selection ends are moved past the composition when they fall after it in the shown
        // text, then turned into byte offsets.
        const int to = ByteIndex(GetSelEnd() + (GetSelEnd() > m_caret && !m_composition.empty()
                                                    ? static_cast<int>(m_composition.size())
                                                    : 0));
        PangoLayoutIter* it = pango_layout_get_iter(m_layout);
        // The layout always has at least one line, so the do-while reads at least one.
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            int y0 = 0, y1 = 0;
            pango_layout_iter_get_line_yrange(it, &y0, &y1);
            PangoRectangle line_rect;
            pango_layout_iter_get_line_extents(it, nullptr, &line_rect);
            int* ranges = nullptr;
            int n = 0;
            // Pango gives, for this line, the x ranges that fall between the two byte offsets.
            pango_layout_line_get_x_ranges(line, from, to, &ranges, &n);
            MRender::SetSourceARGB(cr, m_style.selection);
            for (int i = 0; i < n; ++i) {
                // Ranges are relative to the line's own left edge inside the layout.
                double x0 = origin.x + static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
                double x1 = origin.x + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
                cairo_rectangle(cr, x0, origin.y + static_cast<double>(y0) / PANGO_SCALE, x1 - x0,
                                static_cast<double>(y1 - y0) / PANGO_SCALE);
            }
            // Each line's rectangles are filled at once, and the array pango allocated is freed.
            cairo_fill(cr);
            g_free(ranges);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }
    // The text colour is the default; runs with their own colour override it.
    MRender::SetSourceARGB(cr, m_style.text);
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, m_layout);
    // The caret is drawn last, over the selection and text.
    if (IsCaretShown()) {
        CRect caret = GetCaretRect();
        MRender::DrawColor(cr, caret, m_style.caret);
    }
}

} // namespace TavikUI
