// The toolkit's own text entry: one editor that a control opens over part of itself (the edit field, the
// rename row of a list, a delay cell). The owner draws it, hands it the raw window messages and the mouse
// while it is open, and hears about changes and the Enter and Escape keys through callbacks.
//
// Keys: arrows (Ctrl: by word), Home/End (Ctrl in multi-line: whole text), Shift extends the selection,
// Backspace/Delete (Ctrl: by word), Ctrl+A, Ctrl+C/X/V and Ctrl/Shift+Insert, Shift+Delete, Ctrl+Z undoes the
// last edit (a second Ctrl+Z redoes it). Typed text comes as WM_CHAR; an input method's unfinished text comes
// as WM_IME_COMPOSITION and is shown underlined at the caret until it is committed.
#pragma once

#include "TavikUI/Geometry.h"
#include "TavikUI/TextFont.h"

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace TavikUI {

class MControl;

// A styled stretch of the text: [start, start + length) in characters, a colour (ARGB; 0 keeps the text
// colour) and FontStyle bits.
struct TextRun {
    int start = 0;
    int length = 0;
    uint32_t colour = 0;
    int style = 0;
    bool operator==(const TextRun&) const = default;
};

class TextEditor {
public:
    struct Style {
        TextFont font;
        uint32_t text = 0xFFFFFFFF;      // ARGB
        uint32_t background = 0;         // ARGB filled under the text; 0 draws nothing
        uint32_t selection = 0xFF285055; // ARGB behind selected text
        uint32_t caret = 0xFFFFFFFF;     // ARGB
        unsigned h_align = 0;            // 0 left, 1 centre, 2 right
        bool multiline = false;
        wchar_t password = 0; // shown instead of every character when non-zero
    };

    // Caret blink half-period.
    static constexpr unsigned kBlinkMs = 530;
    // Length limit when none is set (the system edit's default).
    static constexpr int kDefaultLimit = 30000;

    // `owner` is asked to repaint the editor's rect; it must outlive the editor.
    explicit TextEditor(MControl* owner);
    ~TextEditor();
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    // Shows the editor over `rect` (the owner's drawing coordinates) with `text`; the whole text selected or
    // the caret after the last character. Focus is given separately (SetFocus).
    void Open(CRect rect, const std::wstring& text, bool select_all);
    // Hides the editor; drops an unfinished composition and stops the caret and text input.
    void Close();
    bool IsOpen() const { return m_open; }
    // The editor has the keyboard: the caret blinks (while the window is active) and text input runs.
    void SetFocus(bool focus);
    bool HasFocus() const { return m_focus; }
    void SetRect(CRect rect);
    CRect GetRect() const { return m_rect; }

    void SetStyle(const Style& style);
    const Style& GetStyle() const { return m_style; }
    // At most `limit` characters (0 or less: the default limit); longer input is cut.
    void SetLimit(int limit);
    int GetLimit() const { return m_limit; }
    // Only the digits 0-9 can be typed or pasted.
    void SetDigitsOnly(bool on) { m_digitsOnly = on; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    // When off, typed characters are swallowed (keys that move the caret still work).
    void SetAcceptChars(bool on) { m_acceptChars = on; }

    const std::wstring& GetText() const { return m_text; }
    // Replaces the text without a change notification; the caret goes after the last character.
    void SetText(const std::wstring& text);
    // Styled runs follow the edits: text typed at the end of a run takes its style, a deleted stretch takes
    // its share of the runs with it, undo brings the runs back with the text.
    void SetRuns(std::vector<TextRun> runs);
    const std::vector<TextRun>& GetRuns() const { return m_runs; }
    // Gives [from, to) the colour and style; the parts of other runs it covers are cut away.
    void ApplyRun(int from, int to, uint32_t colour, int style);
    int GetCaret() const { return m_caret; }
    int GetSelStart() const { return std::min(m_anchor, m_caret); }
    int GetSelEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    // Selects [anchor, caret) with the caret at `caret`; both clamped.
    void SetSel(int anchor, int caret);
    const std::wstring& GetComposition() const { return m_composition; }
    bool IsCaretShown() const { return m_caretOn && m_focus && m_windowActive; }
    bool IsBlinking() const { return m_blinkTimer != 0; }

    // Raw window messages while open: WM_CHAR, WM_KEYDOWN, WM_IME_COMPOSITION, WM_NCACTIVATE. True when the
    // message was consumed.
    bool OnWindowMessage(unsigned msg, unsigned wparam, long lparam);
    // Mouse over the editor, in the owner's coordinates. A press places the caret (Shift extends), a move
    // with the button held selects, a double click selects a word.
    bool OnLButtonDown(CPoint pt, bool shift);
    bool OnMouseMove(CPoint pt, bool button_held);
    bool OnLButtonUp(CPoint pt);
    bool OnLButtonDblClk(CPoint pt);

    // Paints background, selection, text, composition and caret into the editor's rect.
    void Draw(cairo_t* cr);
    // Text index under a point of the owner's coordinates.
    int HitTest(CPoint pt);
    // Caret rectangle in the owner's coordinates (also where the input method's window goes).
    CRect GetCaretRect();

    // The user changed the text (typing, deleting, pasting, undo).
    std::function<void()> on_change;
    // Enter or Escape while focused; return true to consume the key.
    std::function<bool(unsigned vk)> on_key;

private:
    enum class EditKind { None, Typing, Deleting, Other };

    bool OnKey(unsigned vk);
    void OnChar(wchar_t c);
    void OnComposition(int cursor);
    void Insert(const std::wstring& text, EditKind kind);
    void DeleteRange(int from, int to, EditKind kind);
    void Remember(EditKind kind);
    // Moves the runs for `removed` characters at `at` replaced by `inserted` ones.
    void ShiftRuns(int at, int removed, int inserted);
    void ClipRuns();
    void Undo();
    void Copy();
    void Paste();
    void MoveCaret(int to, bool extend);
    int WordLeft(int from) const;
    int WordRight(int from) const;
    int LineMove(int from, int lines);
    std::wstring Filter(const std::wstring& in) const;
    void Changed();
    void Touched();
    void Repaint();
    void StartBlink();
    void StopBlink();
    void UpdateTextInput();
    // Shapes the shown text and keeps the caret inside the rect by scrolling.
    void Layout();
    std::wstring ShownText() const;
    int ShownCaret() const;
    int ByteIndex(int shown_index) const;
    int ShownIndexFromByte(int byte_index) const;
    CPoint TextOrigin();

    MControl* m_owner;
    Style m_style;
    CRect m_rect;
    bool m_open = false;
    bool m_focus = false;
    bool m_windowActive = true;
    bool m_textInput = false;
    bool m_digitsOnly = false;
    bool m_readOnly = false;
    bool m_acceptChars = true;
    bool m_selecting = false;
    int m_limit = kDefaultLimit;
    std::wstring m_text;
    int m_caret = 0;
    int m_anchor = 0;
    std::wstring m_composition;
    int m_compCursor = 0;

    // The state before the last edit, and what kind of edit that was (typing runs count as one).
    std::vector<TextRun> m_runs;
    std::vector<TextRun> m_undoRuns;
    std::wstring m_undoText;
    int m_undoAnchor = 0;
    int m_undoCaret = 0;
    bool m_canUndo = false;
    EditKind m_lastEdit = EditKind::None;

    unsigned m_blinkTimer = 0;
    bool m_caretOn = true;

    PangoContext* m_context = nullptr;
    PangoLayout* m_layout = nullptr;
    bool m_layoutValid = false;
    std::string m_shownUtf8;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
};

} // namespace TavikUI
