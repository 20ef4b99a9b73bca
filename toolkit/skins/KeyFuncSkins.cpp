// The key function picker's images: the item background strip and the eighteen function icons.
#include "SkinKit.h"

#include <cmath>

namespace skin {
namespace {

// The single colour every function icon is drawn in. Stroke and Fill both set it themselves, so no
// icon depends on the source colour a previous icon left behind.
constexpr unsigned kInk = 0xFFD8E2EA;

// Sets the ink, the width and round caps and joins, then strokes, which clears the current path.
// The default width of 1.6 logical pixels becomes 3.2 device pixels in the @2x image, because
// Strip scales the context rather than the shapes.
void Stroke(cairo_t* cr, double width = 1.6) {
    SetColour(cr, kInk);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// cairo_fill consumes the path. Every subpath added since the last fill or stroke is filled at
// once, so several rectangles followed by one Fill become a single shape.
void Fill(cairo_t* cr) {
    SetColour(cr, kInk);
    cairo_fill(cr);
}

// With right true, the base lies on x and the tip points right at mid-height. For example,
// Triangle(cr, 3, 5, 7, 10, true) gives (3,5), (10,10), (3,15); with right false the same box
// points left. The triangle is filled at once, so it never joins the caller's later path.
void Triangle(cairo_t* cr, double x, double y, double w, double h, bool right) {
    cairo_move_to(cr, right ? x : x + w, y);
    cairo_line_to(cr, right ? x + w : x, y + h / 2);
    cairo_line_to(cr, right ? x : x + w, y + h);
    cairo_close_path(cr);
    Fill(cr);
}

// A filled speaker: a box from x 3 to 6 and y 8 to 12 that flares into a cone reaching y 4 to 16
// at x 10. It leaves no path behind, so callers add their mark to its right (x 12 and beyond) and
// stroke it alone.
void Speaker(cairo_t* cr) {
    cairo_move_to(cr, 3, 8);
    cairo_line_to(cr, 6, 8);
    cairo_line_to(cr, 10, 4);
    cairo_line_to(cr, 10, 16);
    cairo_line_to(cr, 6, 12);
    cairo_line_to(cr, 3, 12);
    cairo_close_path(cr);
    Fill(cr);
}

// d mirrors the arrow about x = 10. With right true, the shaft runs from (4,10) to (16,10) and the
// head goes (11,5), (16,10), (11,15); with right false, the head becomes (9,5), (4,10), (9,15).
// Both subpaths go out in one stroke of width 2.
void Arrow(cairo_t* cr, bool right) {
    const double d = right ? 1 : -1, cx = 10;
    cairo_move_to(cr, cx - 6 * d, 10);
    cairo_line_to(cr, cx + 6 * d, 10);
    cairo_move_to(cr, cx + 1 * d, 5);
    cairo_line_to(cr, cx + 6 * d, 10);
    cairo_line_to(cr, cx + 1 * d, 15);
    Stroke(cr, 2);
}

// Pairs an image path, relative to the output folder, with a lambda that has no captures and so
// converts to a plain function pointer.
struct Icon {
    const char* name;
    void (*draw)(cairo_t*);
};

// Draw writes each entry as a one-frame 20 x 20 strip. Every drawing works in that 20-unit box.
const Icon kIcons[] = {
    {"icon/icon_pc.png",
     [](cairo_t* cr) {
         // A monitor outline, then the stand's neck and foot as two subpaths stroked together.
         RoundRect(cr, 3, 4, 14, 9, 1.5);
         Stroke(cr);
         cairo_move_to(cr, 10, 13);
         cairo_line_to(cr, 10, 16);
         cairo_move_to(cr, 6, 16.5);
         cairo_line_to(cr, 14, 16.5);
         Stroke(cr);
     }},
    {"icon/icon_cal.png",
     [](cairo_t* cr) {
         // The body outline and a filled display. Then six 2 x 1.5 buttons in three rows and two
         // columns, at x 7 and 11 and y 9.5, 12 and 14.5.
         RoundRect(cr, 5, 2.5, 10, 15, 1.5);
         Stroke(cr);
         cairo_rectangle(cr, 7, 5, 6, 3);
         Fill(cr);
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 2; ++c) {
                 cairo_rectangle(cr, 7 + c * 4, 9.5 + r * 2.5, 2, 1.5);
                 Fill(cr);
             }
     }},
    {"icon/icon_email.png",
     [](cairo_t* cr) {
         // The envelope's rectangle and its flap, a V from the top corners down to (10,11), form
         // one path and one stroke.
         cairo_rectangle(cr, 3, 5, 14, 10);
         cairo_move_to(cr, 3, 5);
         cairo_line_to(cr, 10, 11);
         cairo_line_to(cr, 17, 5);
         Stroke(cr);
     }},
    {"icon/icon_multimedia.png",
     [](cairo_t* cr) {
         // The two stems and the beam form one stroked line. Each note head is a filled circle
         // centred 2 units left of its stem's foot.
         cairo_move_to(cr, 8, 15);
         cairo_line_to(cr, 8, 4);
         cairo_line_to(cr, 16, 3);
         cairo_line_to(cr, 16, 13);
         Stroke(cr);
         cairo_arc(cr, 6, 15, 2.2, 0, 2 * M_PI);
         Fill(cr);
         cairo_arc(cr, 14, 13, 2.2, 0, 2 * M_PI);
         Fill(cr);
     }},
    {"icon/icon_playpause.png",
     [](cairo_t* cr) {
         // The filled play triangle, then both pause bars added to one path and filled by a single
         // Fill.
         Triangle(cr, 3, 5, 7, 10, true);
         cairo_rectangle(cr, 12, 5, 2, 10);
         cairo_rectangle(cr, 15.5, 5, 2, 10);
         Fill(cr);
     }},
    {"icon/icon_stop.png",
     [](cairo_t* cr) {
         cairo_rectangle(cr, 5, 5, 10, 10);
         Fill(cr);
     }},
    {"icon/icon_pre.png",
     [](cairo_t* cr) {
         // A bar at x 3 to 5, then two left-pointing triangles that meet at x 11.
         cairo_rectangle(cr, 3, 5, 2, 10);
         Fill(cr);
         Triangle(cr, 5, 5, 6, 10, false);
         Triangle(cr, 11, 5, 6, 10, false);
     }},
    {"icon/icon_next.png",
     [](cairo_t* cr) {
         // The mirror of icon_pre: two right-pointing triangles meeting at x 9, then the bar at x
         // 15 to 17.
         Triangle(cr, 3, 5, 6, 10, true);
         Triangle(cr, 9, 5, 6, 10, true);
         cairo_rectangle(cr, 15, 5, 2, 10);
         Fill(cr);
     }},
    {"icon/icon_vol_down.png",
     [](cairo_t* cr) {
         Speaker(cr);
         // The speaker plus a minus sign.
         cairo_move_to(cr, 13, 10);
         cairo_line_to(cr, 17, 10);
         Stroke(cr);
     }},
    {"icon/icon_vol_up.png",
     [](cairo_t* cr) {
         Speaker(cr);
         // A plus sign of arm length 2.5, centred at (15,10).
         cairo_move_to(cr, 12.5, 10);
         cairo_line_to(cr, 17.5, 10);
         cairo_move_to(cr, 15, 7.5);
         cairo_line_to(cr, 15, 12.5);
         Stroke(cr);
     }},
    {"icon/icon_vol_mute.png",
     [](cairo_t* cr) {
         Speaker(cr);
         // A cross spanning x 13 to 17 and y 7.5 to 12.5.
         cairo_move_to(cr, 13, 7.5);
         cairo_line_to(cr, 17, 12.5);
         cairo_move_to(cr, 17, 7.5);
         cairo_line_to(cr, 13, 12.5);
         Stroke(cr);
     }},
    {"icon/icon_home.png",
     [](cairo_t* cr) {
         // The roof and the walls are two subpaths of one stroke. The walls start at y 8.5, below
         // where the roof passes over them.
         cairo_move_to(cr, 3, 10);
         cairo_line_to(cr, 10, 3.5);
         cairo_line_to(cr, 17, 10);
         cairo_move_to(cr, 5.5, 8.5);
         cairo_line_to(cr, 5.5, 16);
         cairo_line_to(cr, 14.5, 16);
         cairo_line_to(cr, 14.5, 8.5);
         Stroke(cr);
     }},
    {"icon/icon_web_refresh.png",
     [](cairo_t* cr) {
         // The arc runs from 0.3 rad round to 2π − 0.6 rad, leaving a gap on the right side. The
         // filled triangle drawn after it is the arrowhead.
         cairo_arc(cr, 10, 10, 5.5, 0.3, 2 * M_PI - 0.6);
         Stroke(cr, 1.8);
         Triangle(cr, 13, 2.5, 4.5, 5, true);
     }},
    {"icon/icon_web_stop.png",
     [](cairo_t* cr) {
         // Two diagonals of one path, stroked at width 2.
         cairo_move_to(cr, 5, 5);
         cairo_line_to(cr, 15, 15);
         cairo_move_to(cr, 15, 5);
         cairo_line_to(cr, 5, 15);
         Stroke(cr, 2);
     }},
    {"icon/icon_web_backward.png", [](cairo_t* cr) { Arrow(cr, false); }},
    {"icon/icon_web_foreward.png", [](cairo_t* cr) { Arrow(cr, true); }},
    {"icon/icon_favorites.png",
     [](cairo_t* cr) {
         // Ten vertices alternate between an outer radius of 7.5 and an inner radius of 3.2. They
         // start straight up at −π/2 and step π/5. For example, i = 0 gives (10, 3), and i = 1
         // gives about (11.88, 7.91). The first vertex uses move_to and the rest line_to.
         for (int i = 0; i < 10; ++i) {
             const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 3.2 : 7.5;
             const double x = 10 + r * std::cos(a), y = 10.5 + r * std::sin(a);
             i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
         }
         cairo_close_path(cr);
         Fill(cr);
     }},
    {"icon/icon_web_search.png",
     [](cairo_t* cr) {
         // A lens of radius 4.5, then a thicker handle from (12,12) to (16.5,16.5) stroked
         // separately.
         cairo_arc(cr, 8.5, 8.5, 4.5, 0, 2 * M_PI);
         Stroke(cr, 1.8);
         cairo_move_to(cr, 12, 12);
         cairo_line_to(cr, 16.5, 16.5);
         Stroke(cr, 2.2);
     }},
};

// Writes the four-frame 36 x 28 item background first, then every icon. `ok &=` keeps going after
// a failure, so every image is attempted, and the result is false if any one failed.
bool Draw() {
    // Normal, hover, pressed (the chosen function) and a spare fourth frame, as the picker's skin names.
    bool ok = Strip("img_customkey.png", 4, 36, 28, [](cairo_t* cr, int i) {
        // Frame index i (0 to 3) picks matching fill and border entries; Strip passes i below 4
        // because the strip has four frames.
        static const unsigned fills[4] = {kSurface, kSurfaceHot, kAccentPressed, kDisabled};
        static const unsigned borders[4] = {kBorder, kBorderHot, kAccentHot, kDisabledBorder};
        Box(cr, 0, 0, 36, 28, 4, fills[i], borders[i]);
    });
    for (const Icon& icon : kIcons)
        ok &= Strip(icon.name, 1, 20, 20, [&icon](cairo_t* cr, int) { icon.draw(cr); });
    return ok;
}

// Constructed during static initialisation. It appends this family to the list that main walks.
const Family family("key functions", Draw);

} // namespace
} // namespace skin
