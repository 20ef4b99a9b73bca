// A multi-line edit whose text carries styled runs (colour, bold, italic, underline, strikeout). The runs
// follow the typing; Ctrl+B, Ctrl+I and Ctrl+U flip bold, italic and underline over the selection.
#pragma once

#include "TavikUI/MEdit.h"

#include <vector>

namespace TavikUI {

class MRichEdit : public MEdit {
public:
    MRichEdit(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible, int enabled);

    // Appends `text` in the colour (ARGB, 0: the text colour) and FontStyle bits.
    void AppendText(const wchar_t* text, uint32_t colour, int style);
    // Styles the characters [from, to).
    void SetTextStyle(int from, int to, uint32_t colour, int style);
    const std::vector<TextRun>& GetRuns() { return GetEditor().GetRuns(); }
    // Replaces the text and drops every run.
    void SetControlTitle(const wchar_t* title) override;
    long OnWindowMessage(unsigned msg, unsigned wparam, long lparam) override;

protected:
    void DrawClosedText(cairo_t* cr, CRect text) override;

private:
    TextEditor m_view{nullptr}; // lays the styled text out while the editor is closed
};

} // namespace TavikUI
