// The main window and its pages: grounds, caption, logo, tab and page icons, tips and the window icon.
#include "SkinKit.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace skin {
namespace {

// The tip arrows' fill, slightly below full opacity; all three arrows share it.
constexpr unsigned kTipFill = 0xEE151C25;

enum class Icon { Home, Keys, Macro, Light, Config, Usb };

// Unlike the key-function Stroke, this one does not set a colour, so each icon takes the caller's
// current source.
void Stroke(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A line icon in a 24 x 24 box at (x, y), in the current source colour.
void DrawIcon(cairo_t* cr, Icon icon, double x, double y) {
    TavikUI::PainterState placed(cr);
    // After the translation, each case draws in its own 24 x 24 coordinates.
    cairo_translate(cr, x, y);
    switch (icon) {
    case Icon::Home:
        // The roof and the walls are stroked separately; the door is a filled rectangle at the
        // foot of the walls.
        cairo_move_to(cr, 3, 11);
        cairo_line_to(cr, 12, 3);
        cairo_line_to(cr, 21, 11);
        Stroke(cr, 2);
        cairo_move_to(cr, 6, 9.5);
        cairo_line_to(cr, 6, 20);
        cairo_line_to(cr, 18, 20);
        cairo_line_to(cr, 18, 9.5);
        Stroke(cr, 2);
        cairo_rectangle(cr, 10, 14, 4, 6);
        cairo_fill(cr);
        break;
    case Icon::Keys:
        // A 20 x 14 body. Two rows of four key squares at x 5, 9, 13 and 17 are collected into one
        // path and filled once, then a space bar from x 7 to 17.
        RoundRect(cr, 2, 5, 20, 14, 3);
        Stroke(cr, 2);
        for (int k = 0; k < 4; ++k) {
            cairo_rectangle(cr, 5 + k * 4, 8.5, 2, 2);
            cairo_rectangle(cr, 5 + k * 4, 12, 2, 2);
        }
        cairo_fill(cr);
        cairo_rectangle(cr, 7, 15.5, 10, 1.6);
        cairo_fill(cr);
        break;
    case Icon::Macro:
        // Three dots at y 6, 12 and 18, each with a line from x 11 to 21 at the same height,
        // stroked together.
        cairo_arc(cr, 6, 6, 2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, 6, 12, 2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, 6, 18, 2, 0, 2 * M_PI);
        cairo_fill(cr);
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, 11, 6 + k * 6);
            cairo_line_to(cr, 21, 6 + k * 6);
        }
        Stroke(cr, 2);
        break;
    case Icon::Light:
        // A ring of radius 4.5 and eight rays in 45° steps, running from radius 7.5 to 10. For
        // example, k = 0 gives (19.5,12) to (22,12).
        cairo_arc(cr, 12, 12, 4.5, 0, 2 * M_PI);
        Stroke(cr, 2);
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4;
            cairo_move_to(cr, 12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a));
            cairo_line_to(cr, 12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
        }
        Stroke(cr, 2);
        break;
    case Icon::Config:
        // Eight teeth from radius 6.5 to 9.5, stroked 3 wide, then a ring of radius 6 over their
        // inner ends and a filled hub.
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4;
            cairo_move_to(cr, 12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a));
            cairo_line_to(cr, 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
        }
        Stroke(cr, 3);
        cairo_arc(cr, 12, 12, 6, 0, 2 * M_PI);
        Stroke(cr, 2);
        cairo_arc(cr, 12, 12, 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Icon::Usb:
        // The trunk and its two branches are one stroke. The base circle, the square end and the
        // round end are filled afterwards.
        cairo_move_to(cr, 12, 3);
        cairo_line_to(cr, 12, 19);
        cairo_move_to(cr, 12, 15);
        cairo_line_to(cr, 6, 10);
        cairo_line_to(cr, 6, 7);
        cairo_move_to(cr, 12, 12);
        cairo_line_to(cr, 18, 8);
        cairo_line_to(cr, 18, 5);
        Stroke(cr, 1.8);
        cairo_arc(cr, 12, 20, 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_rectangle(cr, 4.5, 4.5, 3, 3);
        cairo_fill(cr);
        cairo_arc(cr, 18, 4, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    }
}

// Tab icons: normal, hover, selected; 80 x 80 cells with the icon centred.
bool TabIcon(const char* name, Icon icon) {
    // Three 80 x 80 frames, where s is the frame index. Frame 0 has no ground, frame 1 a hover
    // ground, and frame 2 a selected ground plus a bar on the left edge.
    return Strip(name, 3, 80, 80, [icon](cairo_t* cr, int s) {
        if (s == 1) {
            RoundRect(cr, 8, 8, 64, 64, 10);
            SetColour(cr, 0xFF1A222C);
            cairo_fill(cr);
        } else if (s == 2) {
            RoundRect(cr, 8, 8, 64, 64, 10);
            SetColour(cr, 0xFF17313A);
            cairo_fill(cr);
            RoundRect(cr, 0, 24, 3, 32, 1.5); // the selected tab's marker
            SetColour(cr, kAccentHot);
            cairo_fill(cr);
        }
        // The colour is set before scaling, because DrawIcon draws in the current source.
        SetColour(cr, s == 0 ? 0xFF7D8995 : s == 1 ? 0xFFE6EDF2 : kAccentHot);
        TavikUI::PainterState enlarged(cr);
        // Scaling about the cell centre turns the 24 box into 30. DrawIcon at (-12,-12) then spans
        // 25 to 55 in both directions.
        cairo_translate(cr, 40, 40);
        cairo_scale(cr, 1.25, 1.25);
        DrawIcon(cr, icon, -12, -12);
    });
}

bool PageIcon(const char* name, Icon icon) {
    // The 24 box sits 4 units in from each side of the 32 cell.
    return Strip(name, 1, 32, 32, [icon](cairo_t* cr, int) {
        SetColour(cr, kAccentHot);
        DrawIcon(cr, icon, 4, 4);
    });
}

} // namespace

// The product mark: a keycap whose face carries three rising light bars.
void Mark(cairo_t* cr, double size) {
    TavikUI::PainterState scaled(cr);
    // The mark is designed in 64 units. A size of 16 scales by 0.25, so one path serves every icon
    // size.
    cairo_scale(cr, size / 64.0, size / 64.0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 64, 64);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.22, 0.72, 0.76);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.10, 0.36, 0.44);
    // The outer tile gets the diagonal gradient, and the inner face gets a translucent white layer
    // over it.
    RoundRect(cr, 2, 2, 60, 60, 14);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    RoundRect(cr, 10, 8, 44, 42, 9);
    SetColour(cr, 0x33FFFFFF);
    cairo_fill(cr);
    const double heights[3] = {14, 22, 30};
    for (int k = 0; k < 3; ++k) {
        // Bars at x 17, 28 and 39, each 7 wide, share a bottom at y 42. Heights of 14, 22 and 30
        // put their tops at 28, 20 and 12.
        RoundRect(cr, 17 + k * 11, 42 - heights[k], 7, heights[k], 3.5);
        SetColour(cr, 0xFFFFFFFF);
        cairo_fill(cr);
    }
}

namespace {

// The edge the main window shows: the frame colour laid over the border at its transparency.
constexpr unsigned kWindowEdge = 0xFF2B4751;

void Ground(cairo_t* cr, int w, int h, double radius, unsigned border) {
    // A vertical gradient from top to bottom. A radius of 0 gives a plain rectangle. Both shapes
    // are inset half a pixel so the 1-pixel border lands on whole pixels.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x12 / 255.0, 0x19 / 255.0, 0x22 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0x09 / 255.0, 0x0D / 255.0, 0x13 / 255.0);
    if (radius > 0)
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    else
        cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// An .ico holding PNG images (16, 32, 48 and 256 pixels), as current icon readers accept.
bool WindowIcon(const std::string& name) {
    const int sizes[] = {16, 32, 48, 256};
    std::vector<std::vector<unsigned char>> pngs;
    for (int size : sizes) {
        // Each size is drawn on its own surface rather than scaled from one image. The PNG is
        // encoded into memory through a callback that appends each chunk cairo hands it.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(s);
        Mark(cr, size);
        cairo_destroy(cr);
        std::vector<unsigned char> png;
        cairo_surface_write_to_png_stream(
            s,
            [](void* closure, const unsigned char* data, unsigned length) {
                auto* out = static_cast<std::vector<unsigned char>*>(closure);
                out->insert(out->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        cairo_surface_destroy(s);
        pngs.push_back(std::move(png));
    }
    std::vector<unsigned char> ico;
    auto put16 = [&ico](unsigned v) {
        ico.push_back(v & 0xFF);
        ico.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The ICO header: a reserved zero, type 1 for icons, then the image count.
    put16(0);
    put16(1);
    put16(static_cast<unsigned>(pngs.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per image; for four
    // images that is 6 + 64 = 70.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        ico.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i])); // 0 means 256
        ico.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i]));
        // The colour count and the reserved byte are both zero.
        ico.push_back(0);
        ico.push_back(0);
        // One plane and 32 bits per pixel, then the PNG's byte size and its offset. Each offset
        // moves on by the previous image's size.
        put16(1);
        put16(32);
        put32(static_cast<uint32_t>(pngs[i].size()));
        put32(offset);
        offset += static_cast<uint32_t>(pngs[i].size());
    }
    // The images are appended in the same order as their entries, so each offset computed above
    // matches.
    for (const auto& png : pngs)
        ico.insert(ico.end(), png.begin(), png.end());
    std::ofstream out(OutputPath(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    // The stream state after writing covers both the open and the write.
    if (!out) std::fprintf(stderr, "tavik-skingen: cannot write %s\n", name.c_str());
    return static_cast<bool>(out);
}

bool Draw() {
    // Every image is attempted; the result is false if any failed.
    bool ok = true;
    ok &= WindowIcon("Molvane.ico");
    // The logo and the app icon both come from Mark at their own sizes.
    ok &= Strip("logo/logo.png", 1, 32, 32, [](cairo_t* cr, int) { Mark(cr, 32); });
    ok &= Strip("app_icon.png", 1, 64, 64, [](cairo_t* cr, int) { Mark(cr, 64); });
    // Square like the window: rounded corners inside its straight border lines drew a second edge there.
    ok &= Strip("main_bkg.png", 1, 64, 64, [](cairo_t* cr, int) { Ground(cr, 64, 64, 0, kBorder); });
    // Dialogs have the main window's square edge: no corner for a window system without a compositor
    // to cut, and one frame style over the other.
    ok &= Strip("bk_prompt.png", 1, 64, 64, [](cairo_t* cr, int) { Ground(cr, 64, 64, 0, kWindowEdge); });
    // A 64 x 49 vertical gradient with a border line at y 48.5, centred on the last pixel row.
    ok &= Strip("pic_caption.png", 1, 64, 49, [](cairo_t* cr, int) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 49);
        cairo_pattern_add_color_stop_rgb(p, 0, 0x17 / 255.0, 0x1F / 255.0, 0x29 / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, 0x11 / 255.0, 0x17 / 255.0, 0x1F / 255.0);
        cairo_rectangle(cr, 0, 0, 64, 49);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        SetColour(cr, kBorder);
        Line(cr, 0, 48.5, 64, 48.5, 1);
    });
    // The unscaled 24-unit glyph, drawn in a dim colour.
    ok &= Strip("icon/mode_usb.png", 1, 24, 24, [](cairo_t* cr, int) {
        SetColour(cr, 0xFF8A96A3);
        DrawIcon(cr, Icon::Usb, 0, 0);
    });
    // The five tab icons, each a three-state strip.
    ok &= TabIcon("icon/tab_home.png", Icon::Home);
    ok &= TabIcon("icon/tab_customkey.png", Icon::Keys);
    ok &= TabIcon("icon/tab_macro.png", Icon::Macro);
    ok &= TabIcon("icon/tab_light.png", Icon::Light);
    ok &= TabIcon("icon/tab_config.png", Icon::Config);
    // The page icons reuse the tab glyphs at 1x in the accent colour.
    ok &= PageIcon("icon/icon_keyboard.png", Icon::Keys);
    ok &= PageIcon("icon/icon_macro.png", Icon::Macro);
    ok &= PageIcon("icon/icon_lightmode.png", Icon::Light);
    ok &= PageIcon("icon/icon_config.png", Icon::Config);
    // The tip ground itself is drawn with the keyboard picture's tips; its arrows match its fill.
    ok &= Strip("img_tip_arrow_left.png", 1, 8, 14, [](cairo_t* cr, int) {
        // The left arrow's tip is at (0,7) and its base lies along the right edge, where the tip
        // ground's fill continues. The right and top arrows mirror and rotate this shape.
        cairo_move_to(cr, 8, 0);
        cairo_line_to(cr, 0, 7);
        cairo_line_to(cr, 8, 14);
        SetColour(cr, kTipFill);
        cairo_fill(cr);
    });
    ok &= Strip("img_tip_arrow_right.png", 1, 8, 14, [](cairo_t* cr, int) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 8, 7);
        cairo_line_to(cr, 0, 14);
        SetColour(cr, kTipFill);
        cairo_fill(cr);
    });
    ok &= Strip("img_tip_arrow_top.png", 1, 14, 8, [](cairo_t* cr, int) {
        cairo_move_to(cr, 0, 8);
        cairo_line_to(cr, 7, 0);
        cairo_line_to(cr, 14, 8);
        SetColour(cr, kTipFill);
        cairo_fill(cr);
    });
    return ok;
}

// Registers the window images with the generator's family list.
const Family family("window", Draw);

} // namespace
} // namespace skin
