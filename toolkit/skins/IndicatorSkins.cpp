// Device rows, battery, slider, colour wheel and the loading animation.
#include "SkinKit.h"

#include "TavikUI/WheelGeometry.h"

#include <cstdio>
#include <gif_lib.h>
#include <vector>

namespace skin {
namespace {

// Converts hue, saturation and value (each 0 to 1) to red, green and blue. h is wrapped into 0-1
// and scaled to six sectors; i picks the sector and f is the position within it. For example, h
// 0.5, s 1 and v 1 give i 3, f 0 and the row {p, q, v} = (0, 1, 1).
void Rgb(double h, double s, double v, double& r, double& g, double& b) {
    h = std::fmod(h, 1.0) * 6;
    const int i = static_cast<int>(h);
    const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // i % 6 keeps the row index inside the table even if h * 6 reaches 6.
    r = table[i % 6][0];
    g = table[i % 6][1];
    b = table[i % 6][2];
}

// Hue around, saturation outwards (where the colour wheel control looks for them), full value; drawn per
// device pixel so it is exact at every scale.
void ColourWheel(cairo_t* cr, int size) {
    double scale = 1, dummy = 0;
    // The device length of one user unit along x is the drawing scale; a scale of 2 makes n 280
    // for a size of 140.
    cairo_user_to_device_distance(cr, &scale, &dummy);
    const int n = static_cast<int>(size * scale + 0.5);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // The rim sits one scaled unit inside the edge: at scale 2 the radius is 140 - 2 = 138.
    const double c = n / 2.0, radius = n / 2.0 - 1 * scale;
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < n; ++x) {
            // Distances are measured from pixel centres. With radius 138, a centre at distance 138
            // gets alpha 0.5, and one at 138.5 or beyond is left transparent.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            const double alpha = std::clamp(radius - d + 0.5, 0.0, 1.0); // a soft one-pixel rim
            if (alpha <= 0) {
                row[x] = 0;
                continue;
            }
            double r, g, b, hue, saturation;
            // Saturation is distance over radius and reaches 1 at the rim; hue follows the angle,
            // with y negated inside so hue rises counter-clockwise.
            TavikUI::wheel::HueSaturationAt(dx, dy, radius, hue, saturation);
            Rgb(hue, saturation, 1.0, r, g, b);
            // Cairo's ARGB32 stores colour premultiplied by alpha, so each channel is scaled by
            // alpha before rounding.
            auto ch = [alpha](double v) { return static_cast<uint32_t>(v * alpha * 255 + 0.5); };
            row[x] = (static_cast<uint32_t>(alpha * 255 + 0.5) << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
        }
    }
    // The pixels were written directly, so cairo has to be told before the image is used as a
    // source.
    cairo_surface_mark_dirty(img);
    {
        TavikUI::PainterState unscaled(cr);
        // Undoing the scale maps one image pixel onto one device pixel.
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
    }
    cairo_surface_destroy(img);
}

void DeviceRow(cairo_t* cr, int frame) {
    // Frame 1 is the connected row and frame 0 the other; both keep the status dot at (9, 19).
    const bool connected = frame == 1;
    Box(cr, 0, 0, 80, 38, 8, connected ? 0xFF173139 : kSurface, connected ? kAccent : kBorder);
    SetColour(cr, connected ? 0xFF4CD98A : 0xFF4A525C); // a status dot inside the left corner
    cairo_arc(cr, 9, 19, 3, 0, 2 * M_PI);
    cairo_fill(cr);
}

void BatteryOutline(cairo_t* cr) {
    RoundRect(cr, 0.5, 0.5, 51, 21, 4);
    SetColour(cr, kSurface);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xFF8A96A3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The terminal nub, just right of the body, which ends at x 51.5.
    RoundRect(cr, 52, 7, 4, 8, 1.5);
    SetColour(cr, 0xFF8A96A3);
    cairo_fill(cr);
}

void BatteryLevel(cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 2, 0, 20);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.36, 0.86, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.62, 0.36);
    // The level fills the body's interior, inset 2 from each side of the 52x22 frame.
    RoundRect(cr, 2, 2, 48, 18, 2.5);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Bolt(cairo_t* cr) {
    cairo_move_to(cr, 8, 1);
    cairo_line_to(cr, 2, 12);
    cairo_line_to(cr, 6, 12);
    cairo_line_to(cr, 4, 21);
    cairo_line_to(cr, 11, 9);
    cairo_line_to(cr, 7, 9);
    cairo_close_path(cr);
    SetColour(cr, 0xFFFFC83B);
    cairo_fill(cr);
}

void Track(cairo_t* cr) {
    // Upper half: the filled track; lower half: the empty one.
    RoundRect(cr, 0, 1, 200, 4, 2);
    SetColour(cr, kAccent);
    cairo_fill(cr);
    RoundRect(cr, 0, 7, 200, 4, 2);
    SetColour(cr, 0xFF2A3542);
    cairo_fill(cr);
}

// The frame is 20 wide and 36 tall, with the knob centred at (10, 18); the halo of radius 10 fills
// the frame's width.
void Thumb(cairo_t* cr, int s) {
    if (s == Hover || s == Pressed) { // a soft halo
        cairo_arc(cr, 10, 18, 10, 0, 2 * M_PI);
        SetColour(cr, s == Hover ? 0x3038B7C2 : 0x5038B7C2);
        cairo_fill(cr);
    }
    cairo_arc(cr, 10, 18, 7, 0, 2 * M_PI);
    SetColour(cr, s == Disabled ? 0xFF4A525C : 0xFFF2F6F8);
    cairo_fill_preserve(cr);
    SetColour(cr, s == Disabled ? 0xFF2A3038 : s == Pressed ? kAccentPressed : kAccent);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The spinner behind the wait dialog: twelve frames of a rotating arc, palette from ground to accent.
bool LoadingGif(const std::string& name, int size) {
    // Twelve frames and a 32-step palette; i from 0 to 31 gives t = i / 31, so step 0 is the
    // ground colour and step 31 the accent.
    const int frames = 12, levels = 32;
    std::vector<GifColorType> colours(levels);
    const double from[3] = {0x09, 0x0D, 0x13}, to[3] = {0x38, 0xB7, 0xC2};
    for (int i = 0; i < levels; ++i) {
        const double t = i / double(levels - 1);
        colours[i] = {static_cast<GifByteType>(from[0] + (to[0] - from[0]) * t),
                      static_cast<GifByteType>(from[1] + (to[1] - from[1]) * t),
                      static_cast<GifByteType>(from[2] + (to[2] - from[2]) * t)};
    }
    int error = 0;
    // false means the file is not tested for existence first, so an existing one is replaced.
    GifFileType* gif = EGifOpenFileName(OutputPath(name).c_str(), false, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(levels, colours.data());
    // GIF89 is needed for the graphics control extension that carries each frame's delay.
    EGifSetGifVersion(gif, true);
    // The palette becomes the global colour map; the image descriptors below pass none of their
    // own.
    bool ok = EGifPutScreenDesc(gif, size, size, 8, 0, map) == GIF_OK;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    std::vector<GifPixelType> line(size);
    for (int f = 0; f < frames && ok; ++f) {
        cairo_t* cr = cairo_create(s);
        SetColour(cr, kBackground);
        cairo_paint(cr);
        // The spinner is drawn in a 100-unit space scaled to `size`, so the 200-pixel file is the
        // same picture at twice the pixels.
        cairo_scale(cr, size / 100.0, size / 100.0);
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        SetColour(cr, 0xFF1C2530);
        cairo_arc(cr, 50, 50, 30, 0, 2 * M_PI);
        cairo_stroke(cr);
        // Frame 0 starts at the top (-pi/2 with y down), and each frame advances 30 degrees; the
        // arc spans 0.6 pi, which is 108 degrees.
        const double start = f * 2 * M_PI / frames - M_PI / 2;
        SetColour(cr, 0xFF38B7C2);
        cairo_arc(cr, 50, 50, 30, start, start + M_PI * 0.6);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // The surface is flushed before its pixels are read directly.
        cairo_surface_flush(s);
        GraphicsControlBlock gcb{};
        // The delay is in hundredths of a second: 50 ms a frame, so 0.6 s for a full turn.
        gcb.DelayTime = 5;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, size, size, false, nullptr) == GIF_OK;
        for (int y = 0; y < size && ok; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                y * cairo_image_surface_get_stride(s));
            for (int x = 0; x < size; ++x) {
                // The green channel runs from ground to accent monotonically: it picks the palette step.
                const double g = (((row[x] >> 8) & 0xFF) - from[1]) / (to[1] - from[1]);
                // A green equal to the ground's maps to step 0 and the accent's to step 31;
                // halfway gives 15.5, which rounds to 16.
                line[x] = static_cast<GifPixelType>(std::clamp(g, 0.0, 1.0) * (levels - 1) + 0.5);
            }
            ok = EGifPutLine(gif, line.data(), size) == GIF_OK;
        }
    }
    cairo_surface_destroy(s);
    GifFreeMapObject(map);
    // The close comes first in the expression so it still runs after a failed write.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) std::fprintf(stderr, "tavik-skingen: cannot write %s\n", name.c_str());
    return ok;
}

bool Draw() {
    bool ok = true;
    ok &= Strip("img_device_state.png", 2, 80, 38, DeviceRow);
    ok &= Strip("icon/icon_battery_bkg.png", 1, 56, 22, [](cairo_t* cr, int) { BatteryOutline(cr); });
    ok &= Strip("icon/icon_batteryvalue.png", 1, 52, 22, [](cairo_t* cr, int) { BatteryLevel(cr); });
    ok &= Strip("icon/icon_charge.png", 1, 13, 22, [](cairo_t* cr, int) { Bolt(cr); });
    ok &= Strip("img_slider_back.png", 1, 200, 12, [](cairo_t* cr, int) { Track(cr); });
    ok &= Strip("img_thumb.png", 4, 20, 36, Thumb);
    ok &= Strip("img_circlepalette.png", 1, 140, 140, [](cairo_t* cr, int) { ColourWheel(cr, 140); });
    ok &= LoadingGif("loading.gif", 100);
    ok &= LoadingGif("loading@2x.gif", 200);
    return ok;
}

const Family family("indicators", Draw);

} // namespace
} // namespace skin
