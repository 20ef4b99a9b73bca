// A text label: one line or several, optional back colour, shadow, leading image and a marked run.
#pragma once

#include "TavikUI/MControlFont.h"

#include <string>

namespace TavikUI {

class MText : public MControlFont {
public:
    MText(MObject* parent, unsigned id, CRect rect, const wchar_t* title, int visible);

    // The part of the title shown in the mark colour (from `start` on).
    void SetMarkText(const wchar_t* text);
    void SetMarkText(const wchar_t* text, uint32_t argb, int start);
    void SetMarkText(const wchar_t* title, const wchar_t* text, uint32_t argb, int start);
    void SetTitleMarkText(const wchar_t* title, const wchar_t* text, int start);
    void EnableTextBack(int on, uint32_t argb);
    void EnableMultiLine(int on);
    void EnableShadow(int on);
    void EnableVCenter(int on);
    const std::wstring& GetMarkText() const { return m_mark; }

    void DrawControl(cairo_t* cr, CRect paint_rect) override;

private:
    void Render(cairo_t* cr, int w, int h);
    void DrawRuns(cairo_t* cr, CRect rect, size_t at, const TextFont& font);
    void Changed();

    int m_textBack = 0;
    uint32_t m_backColour = 0xFF008000;
    int m_shadow = 0;
    uint32_t m_shadowColour = 0xFF505050;
    std::wstring m_mark;
    uint32_t m_markColour = 0xFFED801B;
    int m_markStart = 0;
    int m_multiLine = 0;
    int m_vCenter = 0;
};

} // namespace TavikUI
