// Labels: drawn once into the cache, redrawn when the text or its look changes.
#include "TavikUI/MText.h"

#include "TavikUI/ControlFactory.h"
#include "TavikUI/MRender.h"

namespace TavikUI {

namespace {
// Registers MText with the control factory under the name "MText", using ShapeB<MText> as its
// creator, while the program's statics are built.
const ControlFactory::Registrar kRegistrar(L"MText", ControlFactory::ShapeB<MText>);
// Pixels left between two consecutive non-empty runs in DrawRuns; the gap counts toward the total
// width only when a run has already been counted.
constexpr int kRunGap = 2;
} // namespace

MText::MText(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible)
    : MControlFont(parent, id, rect, title, visible, 1, 1) {}

// Every setter below ends here, so a label that is not visible requests no update when its text or
// look changes.
void MText::Changed() {
    if (m_visible) UpdateControl(1, 0);
}

void MText::SetMarkText(const wchar_t* text) {
    // A null pointer clears the mark; an empty mark makes Render skip the coloured-run path and
    // draw the title whole.
    m_mark = text ? text : L"";
    Changed();
}

void MText::SetMarkText(const wchar_t* text, uint32_t argb, int start) {
    m_markColour = argb;
    // Negative starts become 0 because the value is later passed to find as a size_t, where -1
    // would turn into a huge position and never match.
    m_markStart = start < 0 ? 0 : start;
    SetMarkText(text);
}

void MText::SetMarkText(const wchar_t* title, const wchar_t* text, uint32_t argb, int start) {
    SetControlTitle(title);
    SetMarkText(text, argb, start);
}

void MText::SetTitleMarkText(const wchar_t* title, const wchar_t* text, int start) {
    // Keeps the mark colour already set and changes only the title, the mark text and the search
    // start.
    SetMarkText(title, text, m_markColour, start);
}

void MText::EnableTextBack(int on, uint32_t argb) {
    m_textBack = on ? 1 : 0;
    m_backColour = argb;
    Changed();
}

void MText::EnableMultiLine(int on) {
    m_multiLine = on ? 1 : 0;
    Changed();
}

void MText::EnableShadow(int on) {
    m_shadow = on ? 1 : 0;
    Changed();
}

void MText::EnableVCenter(int on) {
    m_vCenter = on ? 1 : 0;
    Changed();
}

void MText::DrawControl(cairo_t* cr, CRect) {
    // The lambda is what fills the cache; Render works in local coordinates from (0,0) to the
    // cache size, not in m_rect's.
    DrawThroughCache(cr, [this](cairo_t* c, int w, int h) { Render(c, w, h); });
}

// Layers go in order: background fill, then the optional image frame at the left edge, then the
// text to its right.
void MText::Render(cairo_t* cr, int w, int h) {
    if (m_textBack) MRender::DrawColor(cr, CRect(0, 0, w, h), m_backColour);
    int x = 0;
    if (m_image && m_frameWidth > 0) {
        // The frame is centred vertically; for example, h = 24 and a 16-pixel frame give y = 4,
        // and the text then starts at x = 16 + 5 = 21.
        const int y = (h - m_frameHeight) / 2;
        MRender::DrawImage(cr, m_image, CRect(0, y, m_frameWidth, y + m_frameHeight), 0, 0, m_frameWidth,
                           m_frameHeight);
        x = m_frameWidth + 5;
    }
    if (m_title.empty()) return;
    const TextFont font = GetGDIFont();
    const CRect rect(x, 0, w, h);
    // Only the first occurrence at or after m_markStart counts, so an earlier copy of the mark
    // text stays in the plain colour.
    const size_t at = m_mark.empty() ? std::wstring::npos : m_title.find(m_mark, m_markStart);
    // The mark is only honoured on single-line labels; multi-line text always goes through the
    // plain path below.
    if (!m_multiLine && at != std::wstring::npos) {
        DrawRuns(cr, rect, at, font);
        return;
    }
    // Multi-line text sits at the top unless it is to be centred vertically.
    const unsigned v = m_multiLine && !m_vCenter ? 0 : m_vAlign;
    // The shadow is drawn first and one pixel down and right, so the real text painted next covers
    // all but its offset edge.
    if (m_shadow) {
        CRect shadow = rect;
        shadow.OffsetRect(1, 1);
        MRender::DrawString(cr, m_title, shadow, font, m_shadowColour, m_hAlign, v, m_multiLine != 0);
    }
    MRender::DrawString(cr, m_title, rect, font, m_textColor, m_hAlign, v, m_multiLine != 0);
}

void MText::DrawRuns(cairo_t* cr, CRect rect, size_t at, const TextFont& font) {
    // The title is cut into the text before the mark, the mark, and the rest; e.g. "Score 10 pts"
    // with mark "10" at 6 gives "Score ", "10" and " pts".
    const std::wstring runs[3] = {m_title.substr(0, at), m_mark, m_title.substr(at + m_mark.size())};
    const uint32_t colours[3] = {m_textColor, m_markColour, m_textColor};
    CSize sizes[3];
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        sizes[i] = MRender::GetTextBounds(runs[i], font);
        // Empty runs add nothing; widths 40, 14 and 22 give 40 + (14 + 2) + (22 + 2) = 80.
        if (!runs[i].empty()) total += sizes[i].cx + (total ? kRunGap : 0);
    }
    // Only the horizontal position of the whole three-run block comes from the label's alignment;
    // each run is then laid left to right from there.
    int x = MRender::GetOriginPoint(rect, CSize(total, 0), m_hAlign, 0).x;
    for (int i = 0; i < 3; ++i) {
        if (runs[i].empty()) continue;
        // Each run gets a box one pixel wider than its measured width and is drawn left-aligned
        // inside it, so the runs butt up in order.
        CRect run(x, rect.top, x + sizes[i].cx + 1, rect.bottom);
        if (m_shadow) {
            CRect shadow = run;
            shadow.OffsetRect(1, 1);
            MRender::DrawString(cr, runs[i], shadow, font, m_shadowColour, 0, m_vAlign, false);
        }
        MRender::DrawString(cr, runs[i], run, font, colours[i], 0, m_vAlign, false);
        // The next run starts after this one's width plus the same gap that was counted into the
        // total.
        x += sizes[i].cx + kRunGap;
    }
}

} // namespace TavikUI
