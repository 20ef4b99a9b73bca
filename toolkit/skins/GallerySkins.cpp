// Pictures for the gallery's slide show: three small scenes drawn in the theme's colours.
#include "SkinKit.h"

namespace skin {
namespace {

// A sky of two colours, a sun and a range of hills.
void Scene(cairo_t* cr, unsigned top, unsigned bottom, unsigned sun, unsigned hills, double sun_x) {
    // Fills the 240x150 frame with a sky gradient running from top to bottom, then a sun of radius
    // 18 at (sun_x, 52), then the hills over both.
    const double w = 240, h = 150;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    auto stop = [sky](double at, unsigned c) {
        cairo_pattern_add_color_stop_rgb(sky, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                         (c & 0xFF) / 255.0);
    };
    stop(0, top);
    stop(1, bottom);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    SetColour(cr, sun);
    cairo_arc(cr, sun_x, 52, 18, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, hills);
    // The hills start at the bottom-left corner and rise to y 110. They follow two curves to the
    // right edge at y 104 and close back along the bottom.
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, 110);
    cairo_curve_to(cr, 50, 80, 90, 90, 130, 112);
    cairo_curve_to(cr, 170, 96, 210, 84, w, 104);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
}

bool Draw() {
    bool ok = true;
    // The three slides differ only in colours and sun position: x 70, 150 and 190 across the
    // 240-wide frame.
    ok &= Strip("slide_dawn.png", 1, 240, 150,
                [](cairo_t* cr, int) { Scene(cr, 0xFF2B3A67, 0xFFF2A65A, 0xFFFFE2A8, 0xFF1C2530, 70); });
    ok &= Strip("slide_noon.png", 1, 240, 150,
                [](cairo_t* cr, int) { Scene(cr, 0xFF2A9DA8, 0xFFBFE9EC, 0xFFFFF6D5, 0xFF1F7880, 150); });
    ok &= Strip("slide_night.png", 1, 240, 150,
                [](cairo_t* cr, int) { Scene(cr, 0xFF090D13, 0xFF243140, 0xFFE6EDF2, 0xFF151C25, 190); });
    return ok;
}

const Family family("gallery", Draw);

} // namespace
} // namespace skin
