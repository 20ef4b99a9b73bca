// Shapes and strip writing shared by every family of skin images.
#include "SkinKit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace skin {

std::filesystem::path g_output; // set once by main before any family draws

namespace {
// Clamps a state to 0 to 3, so -1 gives 0 and 7 gives 3, keeping every state-table lookup in
// bounds.
int StateIndex(int s) {
    return s < 0 ? 0 : s > 3 ? 3 : s;
}
} // namespace

// Colours are packed with alpha in the top byte, then red, green and blue, each scaled from 0 to
// 255 down to 0 to 1.
void SetColour(cairo_t* cr, unsigned argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side. For example, w 10, h 4 and r 9 give r 2, so
    // opposite corner arcs meet and a thin box becomes a pill.
    r = std::min(r, std::min(w, h) / 2);
    // A new subpath keeps the first arc from being joined by a line from whatever point the path
    // ended at.
    cairo_new_sub_path(cr);
    // The corners go clockwise from the top right; each arc ends where the next begins, so only
    // straight edges join them.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Box(cairo_t* cr, double x, double y, double w, double h, double r, unsigned fill, unsigned border) {
    RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
    SetColour(cr, fill);
    // Preserving the path lets the border stroke follow exactly the outline just filled.
    cairo_fill_preserve(cr);
    SetColour(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Indexed by the State enum, with out-of-range states clamped first.
unsigned StateFill(int s, bool accent) {
    static const unsigned accent_fill[4] = {kAccent, kAccentHot, kAccentPressed, kDisabled};
    static const unsigned plain_fill[4] = {kSurface, kSurfaceHot, kSurfacePressed, kDisabled};
    return (accent ? accent_fill : plain_fill)[StateIndex(s)];
}

unsigned StateBorder(int s, bool accent) {
    static const unsigned accent_border[4] = {0xFF3FB4BF, 0xFF6FD3DC, 0xFF2A9DA8, kDisabledBorder};
    static const unsigned plain_border[4] = {kBorder, kBorderHot, kAccent, kDisabledBorder};
    return (accent ? accent_border : plain_border)[StateIndex(s)];
}

unsigned StateInk(int s) {
    static const unsigned ink[4] = {0xFFC8D3DC, 0xFFFFFFFF, kAccentHot, 0xFF4A525C};
    return ink[StateIndex(s)];
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// Creates the parent folders so names such as "icon/x.png" have a folder to land in. Errors are
// dropped here; a failed write is reported later by WriteAt.
std::string OutputPath(const std::string& name) {
    std::filesystem::path path = g_output / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return path.string();
}

namespace {

bool WriteAt(const std::string& file, int scale, int frames, int w, int h, const FrameDraw& draw) {
    // All frames sit side by side. Four 36 x 28 frames at scale 2 make a 288 x 56 surface.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * frames * scale, h * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    for (int i = 0; i < frames; ++i) {
        TavikUI::PainterState frame(cr);
        // Clipping to frame i's cell and moving the origin to its corner lets draw use 0..w and
        // 0..h without spilling into neighbouring frames.
        cairo_rectangle(cr, i * w, 0, w, h);
        cairo_clip(cr);
        cairo_translate(cr, i * w, 0);
        draw(cr, i);
    }
    // The context is released before the surface is encoded.
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "tavik-skingen: cannot write %s\n", file.c_str());
    return ok;
}

} // namespace

bool Strip(const std::string& name, int frames, int w, int h, const FrameDraw& draw) {
    std::string file = OutputPath(name);
    std::string hidpi = file;
    hidpi.insert(hidpi.rfind('.'), "@2x");
    // The && skips the 2x image when the 1x write fails.
    return WriteAt(file, 1, frames, w, h, draw) && WriteAt(hidpi, 2, frames, w, h, draw);
}

std::vector<std::pair<const char*, bool (*)()>>& Families() {
    // A function-local static exists before its first use, so Family constructors in other files
    // can register during static initialisation whatever their order.
    static std::vector<std::pair<const char*, bool (*)()>> families;
    return families;
}

Family::Family(const char* name, bool (*draw)()) {
    Families().emplace_back(name, draw);
}

} // namespace skin
