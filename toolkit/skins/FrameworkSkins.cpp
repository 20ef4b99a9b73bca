// The framework's own images: scroll thumbs, dialog and menu grounds, the demo's push button.
#include "SkinKit.h"

namespace skin {
namespace {

// A pill-shaped scroll thumb: the corner radius is half the shorter side, so the 7x24 thumb gets
// radius 3.5 and fully round ends. The state picks from the four-entry colour table.
void Thumb(cairo_t* cr, int s, int w, int h) {
    static const unsigned colours[4] = {0xFF3A4A5A, 0xFF52687C, kAccent, 0xFF252B33};
    SetColour(cr, colours[s]);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(w, h) / 2.0);
    cairo_fill(cr);
}

void Ground(cairo_t* cr, int w, int h, double radius, unsigned fill, unsigned border) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    // Adds a colour stop with each channel multiplied by `lift` and capped at 1, leaving alpha
    // unchanged; with lift 1.25 a channel of 0.8 becomes 1.0.
    auto stop = [p](double at, unsigned argb, double lift) {
        cairo_pattern_add_color_stop_rgba(p, at, std::min(1.0, ((argb >> 16) & 0xFF) / 255.0 * lift),
                                          std::min(1.0, ((argb >> 8) & 0xFF) / 255.0 * lift),
                                          std::min(1.0, (argb & 0xFF) / 255.0 * lift), (argb >> 24) / 255.0);
    };
    // The top is lifted by a quarter and the bottom keeps the plain fill, giving a vertical
    // gradient.
    stop(0, fill, 1.25);
    stop(1, fill, 1.0);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    cairo_set_source(cr, p);
    // The path is kept so the border can be stroked along it after the fill.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

bool Draw() {
    bool ok = true;
    ok &= Strip("tavik_scroll_v.png", 4, 7, 24, [](cairo_t* cr, int i) { Thumb(cr, i, 7, 24); });
    ok &= Strip("tavik_scroll_h.png", 4, 24, 7, [](cairo_t* cr, int i) { Thumb(cr, i, 24, 7); });
    ok &= Strip("dialog_bk.png", 1, 64, 64,
                [](cairo_t* cr, int) { Ground(cr, 64, 64, 10, kBackground, kBorder); });
    ok &= Strip("menu_bk.png", 1, 72, 72, [](cairo_t* cr, int) { Ground(cr, 72, 72, 12, kPanel, kBorder); });
    ok &= Strip("menu_separator.png", 1, 32, 1, [](cairo_t* cr, int) {
        SetColour(cr, 0x60FFFFFF);
        // Covers every pixel of the 32x1 frame.
        cairo_paint(cr);
    });
    ok &= Strip("demo_button.png", 4, 120, 36, [](cairo_t* cr, int i) {
        Box(cr, 0, 0, 120, 36, 6, StateFill(i, true), StateBorder(i, true));
    });
    ok &= Strip("menu_icon.png", 3, 16, 16, [](cairo_t* cr, int i) {
        SetColour(cr, i == 0 ? 0xFFB0C4C8 : 0xFFFFFFFF);
        // Three frames; frame 2 gets radius 5 and the others 6, while frame 0 has its own colour.
        cairo_arc(cr, 8, 8, i == 2 ? 5 : 6, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    return ok;
}

const Family family("framework", Draw);

} // namespace
} // namespace skin
