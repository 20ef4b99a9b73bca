// Push, check, radio, direction, colour and icon buttons: four-state and eight-state strips.
#include "SkinKit.h"

#include <string>

namespace skin {
namespace {

// The symbol DrawGlyph paints; IconButton takes one per button.
enum class Glyph {
    Close,
    Minimise,
    Globe,
    Plus,
    Minus,
    Pencil,
    Import,
    Export,
    Folder,
    Clock,
    Up,
    Down,
    Trash,
    Window
};

void Arrow(cairo_t* cr, double cx, double cy, double size, double angle) {
    {
        // The path is built turned; it is stroked untransformed so the line keeps its width.
        TavikUI::PainterState turned(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, angle);
        cairo_move_to(cr, -size * 0.35, -size * 0.5);
        cairo_line_to(cr, size * 0.3, 0);
        cairo_line_to(cr, -size * 0.35, size * 0.5);
    }
    // Width, join and cap are set outside the saved state, so they stay on cr for later strokes
    // too.
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Draws a 14-pixel glyph centred on (cx, cy) in the current source colour.
void DrawGlyph(cairo_t* cr, Glyph g, double cx, double cy) {
    // Radius of the round glyphs (globe, clock), so they span 12 of the 14 pixels.
    const double r = 6;
    switch (g) {
    case Glyph::Close:
        Line(cr, cx - 5, cy - 5, cx + 5, cy + 5, 1.6);
        Line(cr, cx + 5, cy - 5, cx - 5, cy + 5, 1.6);
        break;
    case Glyph::Minimise:
        Line(cr, cx - 5, cy + 3.5, cx + 5, cy + 3.5, 1.6);
        break;
    case Glyph::Globe:
        cairo_set_line_width(cr, 1.3);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        {
            // A circle squeezed to 0.45 of its width forms the meridian; the path survives the
            // restore and is stroked at the unscaled 1.3 width.
            TavikUI::PainterState squeezed(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, 0.45, 1);
            cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        }
        cairo_stroke(cr);
        Line(cr, cx - r, cy, cx + r, cy, 1.3);
        break;
    case Glyph::Plus:
        Line(cr, cx - 6, cy, cx + 6, cy, 2);
        Line(cr, cx, cy - 6, cx, cy + 6, 2);
        break;
    case Glyph::Minus:
        Line(cr, cx - 6, cy, cx + 6, cy, 2);
        break;
    case Glyph::Pencil:
        Line(cr, cx - 5, cy + 5, cx + 4, cy - 4, 3);
        Line(cr, cx - 6, cy + 6, cx - 4.5, cy + 4.5, 1.5);
        break;
    case Glyph::Import:
    case Glyph::Export: {
        // Both share the tray line and the shaft from cy-6 to cy+3. Import puts the head at cy+3
        // pointing down to the tray, Export at cy-6 pointing up, with the arm ends 4 back from the
        // tip in each case.
        const bool in = g == Glyph::Import;
        Line(cr, cx - 6, cy + 6, cx + 6, cy + 6, 1.6);
        Line(cr, cx, cy - 6, cx, cy + 3, 1.6);
        const double tip = in ? cy + 3 : cy - 6, back = in ? cy - 1 : cy - 2;
        Line(cr, cx - 4, back, cx, tip, 1.6);
        Line(cr, cx + 4, back, cx, tip, 1.6);
        break;
    }
    case Glyph::Folder:
        cairo_set_line_width(cr, 1.4);
        cairo_move_to(cr, cx - 7, cy - 5);
        cairo_line_to(cr, cx - 2, cy - 5);
        cairo_line_to(cr, cx, cy - 3);
        cairo_line_to(cr, cx + 7, cy - 3);
        cairo_line_to(cr, cx + 7, cy + 5);
        cairo_line_to(cr, cx - 7, cy + 5);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    case Glyph::Clock:
        cairo_set_line_width(cr, 1.4);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        Line(cr, cx, cy, cx, cy - 4, 1.4);
        Line(cr, cx, cy, cx + 3, cy + 1, 1.4);
        break;
    case Glyph::Up:
        // With size 10 turned upward, the tip lands at cy-2 and the arm ends at cy+4.5.
        Arrow(cr, cx, cy + 1, 10, -M_PI / 2);
        break;
    case Glyph::Down:
        Arrow(cr, cx, cy - 1, 10, M_PI / 2);
        break;
    case Glyph::Trash:
        cairo_set_line_width(cr, 1.4);
        Line(cr, cx - 6, cy - 4, cx + 6, cy - 4, 1.4);
        Line(cr, cx - 2, cy - 6, cx + 2, cy - 6, 1.4);
        // An open body tapering from 9 wide under the lid to 7 wide at the bottom.
        cairo_move_to(cr, cx - 4.5, cy - 4);
        cairo_line_to(cr, cx - 3.5, cy + 6);
        cairo_line_to(cr, cx + 3.5, cy + 6);
        cairo_line_to(cr, cx + 4.5, cy - 4);
        cairo_stroke(cr);
        break;
    case Glyph::Window:
        // A program's window: its frame and title bar.
        cairo_set_line_width(cr, 1.4);
        cairo_rectangle(cr, cx - 6.5, cy - 5.5, 13, 11);
        cairo_stroke(cr);
        Line(cr, cx - 6.5, cy - 2.5, cx + 6.5, cy - 2.5, 1.4);
        break;
    }
}

// A square icon button: a ground only while hovered or pressed, the glyph in the state's ink.
bool IconButton(const char* name, Glyph g, bool danger_hover = false) {
    // Four 30x30 frames; only Hover and Pressed paint a ground, so Normal and Disabled show the
    // bare glyph. With danger_hover the ground takes kDanger on Hover and a fixed colour on
    // Pressed, with border and fill the same.
    return Strip(name, 4, 30, 30, [g, danger_hover](cairo_t* cr, int s) {
        if (s == Hover || s == Pressed) {
            unsigned fill = danger_hover ? (s == Hover ? kDanger : 0xFFA63C39) : StateFill(s, false);
            Box(cr, 0, 0, 30, 30, 6, fill, danger_hover ? fill : StateBorder(s, false));
        }
        // For a danger button this gives white ink on Hover and Pressed; the next line sets Normal
        // back to the state ink, so Normal and Disabled look as on other buttons.
        SetColour(cr, danger_hover && s != Disabled ? 0xFFFFFFFF : StateInk(s));
        if (danger_hover && s == Normal) SetColour(cr, StateInk(s));
        DrawGlyph(cr, g, 15, 15);
    });
}

// Check box: unchecked 0-3, checked 4-7.
void CheckFrame(cairo_t* cr, int i, bool radio) {
    // Frames 4-7 repeat the four states, so i % 4 gives the state and i >= 4 the checked half; i =
    // 6 is a checked Pressed box.
    const int s = i % 4;
    const bool checked = i >= 4;
    const unsigned fill = checked ? StateFill(s, true)
                                  : (s == Pressed    ? kSurfacePressed
                                     : s == Disabled ? kDisabled
                                                     : kSurface);
    const unsigned border = checked ? StateBorder(s, true) : StateBorder(s, false);
    if (radio) {
        // Radius 8.5 centred at 9 keeps the one-pixel stroke inside the 18x18 frame.
        cairo_arc(cr, 9, 9, 8.5, 0, 2 * M_PI);
        SetColour(cr, fill);
        cairo_fill_preserve(cr);
        SetColour(cr, border);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (checked) {
            SetColour(cr, s == Disabled ? 0xFF59626C : 0xFFFFFFFF);
            cairo_arc(cr, 9, 9, 3.5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        return;
    }
    Box(cr, 0, 0, 18, 18, 4, fill, border);
    if (checked) {
        SetColour(cr, s == Disabled ? 0xFF59626C : 0xFFFFFFFF);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 4.5, 9.5);
        cairo_line_to(cr, 7.5, 12.5);
        cairo_line_to(cr, 13.5, 5.5);
        cairo_stroke(cr);
    }
}

// A direction choice drawn as a segmented toggle with an arrow; checked frames take the accent.
bool DirectionButton(const char* name, double angle) {
    // Eight 40x30 frames, indexed as in CheckFrame; the checked half gets its accent from
    // StateFill(s, true), and the arrow sits at the centre (20, 15).
    return Strip(name, 8, 40, 30, [angle](cairo_t* cr, int i) {
        const int s = i % 4;
        const bool checked = i >= 4;
        Box(cr, 0, 0, 40, 30, 6, StateFill(s, checked), StateBorder(s, checked));
        SetColour(cr, checked ? (s == Disabled ? 0xFF59626C : 0xFFFFFFFF) : StateInk(s));
        Arrow(cr, 20, 15, 10, angle);
    });
}

// The "many colours" swatch of the colour sets: a hue sweep in a rounded square.
void Colourful(cairo_t* cr, int s) {
    // The gradient runs over x 2 to 26, the same span as the rounded square, and the six stops sit
    // at k / 5: 0, 0.2, 0.4, 0.6, 0.8 and 1.
    cairo_pattern_t* p = cairo_pattern_create_linear(2, 0, 26, 0);
    const unsigned hues[] = {0xFFFF3B3B, 0xFFFFC83B, 0xFF3BFF6A, 0xFF3BC8FF, 0xFF6A3BFF, 0xFFFF3BC8};
    for (int k = 0; k < 6; ++k)
        cairo_pattern_add_color_stop_rgb(p, k / 5.0, ((hues[k] >> 16) & 0xFF) / 255.0,
                                         ((hues[k] >> 8) & 0xFF) / 255.0, (hues[k] & 0xFF) / 255.0);
    RoundRect(cr, 2, 2, 24, 24, 4);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Disabled keeps the hues but covers them with a translucent layer of the same shape.
    if (s == Disabled) {
        RoundRect(cr, 2, 2, 24, 24, 4);
        SetColour(cr, 0xA0101418);
        cairo_fill(cr);
    }
}

bool Draw() {
    bool ok = true;
    // Each ok &= still runs the remaining strips after a failure, so every image is attempted and
    // the result is false if any write failed.
    ok &= Strip("btn_apply.png", 4, 100, 32, [](cairo_t* cr, int s) {
        Box(cr, 0, 0, 100, 32, 6, StateFill(s, true), StateBorder(s, true));
        if (s != Disabled) { // a faint top light gives the primary button some depth
            SetColour(cr, 0x22FFFFFF);
            // The line spans x 6 to 94, clear of the radius-6 corners, and sits at y 1.5 so a
            // one-pixel stroke fills a single row.
            Line(cr, 6, 1.5, 94, 1.5, 1);
        }
    });
    ok &= Strip("btn_checkbox.png", 8, 18, 18, [](cairo_t* cr, int i) { CheckFrame(cr, i, false); });
    ok &= Strip("btn_radiobox.png", 8, 18, 18, [](cairo_t* cr, int i) { CheckFrame(cr, i, true); });
    // Angles follow y pointing down: pi points left, -pi/2 up and pi/2 down.
    ok &= DirectionButton("btn_direction_left.png", M_PI);
    ok &= DirectionButton("btn_direction_right.png", 0);
    ok &= DirectionButton("btn_direction_top.png", -M_PI / 2);
    ok &= DirectionButton("btn_direction_bottom.png", M_PI / 2);
    ok &= Strip("btn_colorful.png", 4, 28, 28, Colourful);
    // Only the close button uses danger_hover.
    ok &= IconButton("main_sysbtn_close.png", Glyph::Close, true);
    ok &= IconButton("main_sysbtn_min.png", Glyph::Minimise);
    ok &= IconButton("main_sysbtn_website.png", Glyph::Globe);
    ok &= IconButton("imgbtn_add.png", Glyph::Plus);
    ok &= IconButton("imgbtn_del.png", Glyph::Minus);
    ok &= IconButton("imgbtn_edit.png", Glyph::Pencil);
    ok &= IconButton("imgbtn_import.png", Glyph::Import);
    ok &= IconButton("imgbtn_export.png", Glyph::Export);
    ok &= IconButton("imgbtn_programs.png", Glyph::Window);
    ok &= IconButton("btn_openfile.png", Glyph::Folder);
    ok &= IconButton("btn_record_time.png", Glyph::Clock);
    ok &= IconButton("btn_record_up.png", Glyph::Up);
    ok &= IconButton("btn_record_down.png", Glyph::Down);
    ok &= IconButton("btn_record_del.png", Glyph::Trash);
    return ok;
}

// This is a namespace-scope object, so it is built during static initialisation, before main,
// pairing the name with this file's Draw.
const Family family("buttons", Draw);

} // namespace
} // namespace skin
