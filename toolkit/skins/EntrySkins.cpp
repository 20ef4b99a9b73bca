// Text fields, combo boxes and list rows: the edit frame, the combo face and the row icon.
#include "SkinKit.h"

namespace skin {
namespace {

// Four states of a text field: a sunken dark field whose border lights up while it is edited.
void EditFrame(cairo_t* cr, int s) {
    static const unsigned fills[4] = {0xFF0B1420, 0xFF0F1A28, 0xFF081018, kDisabled};
    static const unsigned borders[4] = {kBorder, kBorderHot, kAccentHot, kDisabledBorder};
    Box(cr, 0, 0, 40, 30, 4, fills[s], borders[s]);
    if (s == Pressed) { // a second, faint ring makes the editing state readable at a glance
        SetColour(cr, 0x402A9DA8);
        RoundRect(cr, 1.5, 1.5, 37, 27, 3);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Four states of a combo face; the arrow lives in the rightmost 30 pixels, which are never stretched.
void ComboFace(cairo_t* cr, int s) {
    Box(cr, 0, 0, 80, 32, 5, StateFill(s, false), StateBorder(s, false));
    SetColour(cr, s == Disabled ? 0x30FFFFFF : 0x40FFFFFF);
    Line(cr, 50.5, 7, 50.5, 25, 1);
    SetColour(cr, StateInk(s));
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double cx = 65, cy = s == Pressed ? 17 : 16;
    cairo_move_to(cr, cx - 4.5, cy - 2);
    cairo_line_to(cr, cx, cy + 2.5);
    cairo_line_to(cr, cx + 4.5, cy - 2);
    cairo_stroke(cr);
}

// Row icon of a list: a ring, filled with the accent for the selected row.
void RowIcon(cairo_t* cr, int i) {
    cairo_arc(cr, 8, 8, 5.5, 0, 2 * M_PI);
    if (i == 1) {
        SetColour(cr, kAccentHot);
        cairo_fill_preserve(cr);
    }
    SetColour(cr, i == 1 ? kText : kTextDim);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

bool Draw() {
    bool ok = true;
    ok &= Strip("img_edit.png", 4, 40, 30, EditFrame);
    ok &= Strip("img_combobox.png", 4, 80, 32, ComboFace);
    ok &= Strip("icon/icon_circle.png", 2, 16, 16, RowIcon);
    return ok;
}

const Family family("entry", Draw);

} // namespace
} // namespace skin
