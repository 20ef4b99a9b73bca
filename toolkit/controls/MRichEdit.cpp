// Rich edits: the runs live in the editor, which keeps them in step with every edit and undo.
#include "TavikUI/MRichEdit.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/Manager.h"

namespace TavikUI {

namespace {
const ControlFactory::Registrar kRegistrar(L"MRichEdit", ControlFactory::ShapeA<MRichEdit>);

// The run covering character `at`, or a plain one.
TextRun RunAt(const std::vector<TextRun>& runs, int at) {
    for (const TextRun& r : runs)
        if (at >= r.start && at < r.start + r.length) return r;
    return {};
}
} // namespace

MRichEdit::MRichEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled)
    : MEdit(parent, id, rect, title, visible, enabled) {
    EnableMultLine(1);
    SetLimitText(TextEditor::kDefaultLimit);
}

// A new title drops all styling. The editor's text is replaced only while it is closed, because an
// open editor holds its own text.
void MRichEdit::SetControlTitle(const wchar_t* title) {
    MEdit::SetControlTitle(title);
    GetEditor().SetRuns({});
    if (!GetEditor().IsOpen()) GetEditor().SetText(m_title);
}

void MRichEdit::AppendText(const wchar_t* text, uint32_t colour, int style) {
    if (!text || !*text) return;
    const int start = static_cast<int>(m_title.size());
    // The runs are copied before the title changes and put back afterwards, so earlier styling
    // survives the append.
    std::vector<TextRun> runs = GetEditor().GetRuns();
    MEdit::SetControlTitle((m_title + text).c_str());
    if (!GetEditor().IsOpen()) GetEditor().SetText(m_title);
    GetEditor().SetRuns(std::move(runs));
    // The new text gets its own run from the old length to the new one. For example, "ab" plus
    // "cd" is styled over 2..4.
    SetTextStyle(start, static_cast<int>(m_title.size()), colour, style);
}

void MRichEdit::SetTextStyle(int from, int to, uint32_t colour, int style) {
    // When the editor is closed and out of step with the title, its text is resynced first so the
    // run offsets refer to the current text.
    if (!GetEditor().IsOpen() && GetEditor().GetText() != m_title) GetEditor().SetText(m_title);
    GetEditor().ApplyRun(from, to, colour, style);
    UpdateControl(1, 0);
}

long MRichEdit::OnWindowMessage(unsigned msg, unsigned wparam, long lparam) {
    TextEditor& editor = GetEditor();
    const bool style_key = wparam == 'B' || wparam == 'I' || wparam == 'U';
    if (msg == WM_KEYDOWN && style_key && editor.IsOpen() && editor.HasFocus() &&
        Manager::IsKeyDown(VK_CONTROL) && editor.HasSelection()) {
        const int bit = wparam == 'B' ? FontStyleBold : wparam == 'I' ? FontStyleItalic : FontStyleUnderline;
        const TextRun first = RunAt(editor.GetRuns(), editor.GetSelStart());
        // One style bit is toggled over the whole selection, starting from the run at the
        // selection start and keeping its colour. A selection that begins bold therefore becomes
        // entirely non-bold.
        editor.ApplyRun(editor.GetSelStart(), editor.GetSelEnd(), first.colour, first.style ^ bit);
        SendMessageW(NOTIFY_EDIT_CHANGED, 0, 0);
        return 1;
    }
    return MEdit::OnWindowMessage(msg, wparam, lparam);
}

void MRichEdit::DrawClosedText(cairo_t* cr, CRect text) {
    // An empty title is left to the base edit's closed drawing.
    if (m_title.empty()) {
        MEdit::DrawClosedText(cr, text);
        return;
    }
    TextEditor::Style style;
    style.font = GetGDIFont();
    style.text = m_enabled ? m_textColor : 0xFF808080;
    style.multiline = true;
    style.h_align = m_hAlign;
    m_view.SetStyle(style);
    m_view.Open(text, m_title, false);
    // The editor's runs are used only when its text matches the title; otherwise their offsets
    // would not fit, and the text is drawn plain.
    m_view.SetRuns(GetEditor().GetText() == m_title ? GetEditor().GetRuns() : std::vector<TextRun>{});
    m_view.Draw(cr);
}

} // namespace TavikUI
