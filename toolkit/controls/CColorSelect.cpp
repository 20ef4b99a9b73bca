// The colour selector keeps one colour; each part shows it and reports picks back through the whole.
#include "TavikUI/CColorSelect.h"

#include "TavikUI/CColorPalette.h"
#include "TavikUI/ColorMath.h"
#include "TavikUI/ControlFactory.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/ControlTheme.h"
#include "TavikUI/MEditEx.h"
#include "TavikUI/MPalette.h"
#include "TavikUI/MRender.h"

namespace TavikUI {

namespace {
// Registers a composite colour selector built from three parts: an MPalette grid, a CColorPalette
// field and an MEditEx hex box, plus a swatch at the bottom left showing m_colour. Parts report
// through OnPartMessage into Picked. Picked stores the colour, pushes it to every part except the
// one that sent it, repaints the swatch and sends NOTIFY_COLOR. SetColor pushes to all parts
// without notifying. Layout stacks the palette, the field and the bottom row.
const ControlFactory::Registrar kRegistrar(L"CColorSelect", ControlFactory::ShapeD<CColorSelect>);
} // namespace

CColorSelect::CColorSelect(MObject* parent, unsigned id, CRect rect, int visible)
    : CompositeControl(parent, id, rect, L"", visible, 1) {
    m_palette = AddPart(std::make_unique<MPalette>(this, kPalettePart, rect, 1));
    m_field = AddPart(std::make_unique<CColorPalette>(this, kFieldPart, rect, 1));
    m_hex = AddPart(std::make_unique<MEditEx>(this, kHexPart, rect, L"#RRGGBB", 1, 1));
    // Seven characters fit "#RRGGBB".
    m_hex->SetLimitText(7);
    Layout(rect);
    // Runs after all parts exist and are laid out, so every part starts in step with m_colour.
    SetColor(m_colour);
}

CRect CColorSelect::GetSwatchRect() const {
    return CRect(m_rect.left, m_rect.bottom - kBottomHeight, m_rect.left + 60, m_rect.bottom);
}

void CColorSelect::Layout(CRect rect) {
    // m_hex is the last part created, so this returns until every part exists.
    if (!m_hex) return;
    m_palette->SetRect(CRect(rect.left, rect.top, rect.right, rect.top + kPaletteHeight));
    m_field->SetRect(
        CRect(rect.left, rect.top + kPaletteHeight + 8, rect.right, rect.bottom - kBottomHeight - 8));
    // The hex box starts 8 px past the 60 px swatch.
    m_hex->SetRect(CRect(rect.left + 68, rect.bottom - kBottomHeight, rect.right, rect.bottom));
}

void CColorSelect::SetColor(uint32_t colorref) {
    colorref &= 0xFFFFFF;
    m_colour = colorref;
    m_palette->SetColor(colorref);
    m_field->SetColor(colorref);
    m_hex->SetTitle(HexFromColorref(colorref).c_str());
    // Only the swatch area is repainted.
    UpdateControl(GetSwatchRect(), 0, 0);
}

void CColorSelect::Picked(uint32_t colorref, unsigned from) {
    colorref &= 0xFFFFFF;
    // An unchanged colour stops here, so a part echoing back a colour it was just given causes no
    // second notification.
    if (colorref == m_colour) return;
    m_colour = colorref;
    // The source part is skipped, so a drag or half-typed text is not overwritten mid-edit.
    if (from != kPalettePart) m_palette->SetColor(colorref);
    if (from != kFieldPart) m_field->SetColor(colorref);
    if (from != kHexPart) m_hex->SetTitle(HexFromColorref(colorref).c_str());
    UpdateControl(GetSwatchRect(), 0, 0);
    SendMessageW(NOTIFY_COLOR, 0, static_cast<long>(colorref));
}

void CColorSelect::OnPartMessage(unsigned id, unsigned code, unsigned, long lparam) {
    if ((id == kPalettePart || id == kFieldPart) && code == NOTIFY_COLOR) {
        Picked(static_cast<uint32_t>(lparam), id);
        return;
    }
    if (id != kHexPart) return;
    uint32_t colour = 0;
    // Text that does not parse is ignored while typing.
    if (code == NOTIFY_EDIT_CHANGED && ColorrefFromHex(m_hex->GetEditText(), colour))
        Picked(colour, kHexPart);
    // A half-typed or mistyped value goes back to the colour when the field closes.
    if (code == NOTIFY_EDIT_END) m_hex->SetTitle(HexFromColorref(m_colour).c_str());
}

void CColorSelect::DrawControl(cairo_t* cr, CRect) {
    const CRect s = GetSwatchRect();
    MRender::DrawRoundRectange(cr, s.left, s.top, s.Width(), s.Height(), 4, theme::kBorder);
    // The fill is inset 2 px inside the border and drawn at alpha 96 when disabled.
    MRender::DrawRoundRectange(cr, s.left + 2, s.top + 2, s.Width() - 4, s.Height() - 4, 3,
                               MRender::ARGBFromCOLORREF(m_colour, m_enabled ? 255 : 96));
}

} // namespace TavikUI
