// The skin generator's drawing kit: theme colours, vector shapes, and strips written at 1x and 2x.
#pragma once

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <functional>
#include <string>

#include "TavikUI/PainterState.h"

namespace skin {

// Theme: a dark slate ground, teal accent, light text.
constexpr unsigned kBackground = 0xFF090D13;
constexpr unsigned kPanel = 0xFF151C25;
constexpr unsigned kSurface = 0xFF1C2530;
constexpr unsigned kSurfaceHot = 0xFF243140;
constexpr unsigned kSurfacePressed = 0xFF121820;
constexpr unsigned kBorder = 0xFF2E3D4D;
constexpr unsigned kBorderHot = 0xFF4A6378;
constexpr unsigned kAccent = 0xFF2A9DA8;
constexpr unsigned kAccentHot = 0xFF38B7C2;
constexpr unsigned kAccentPressed = 0xFF1F7880;
constexpr unsigned kDisabled = 0xFF1A1F26;
constexpr unsigned kDisabledBorder = 0xFF262C34;
constexpr unsigned kText = 0xFFE6EDF2;
constexpr unsigned kTextDim = 0xFF8A96A3;
constexpr unsigned kDanger = 0xFFD9534F;

// The four button states every strip of four frames follows: normal, hover, pressed, disabled.
enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

void SetColour(cairo_t* cr, unsigned argb);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A rounded box with a 1-pixel border, inset half a pixel so the border lands on whole pixels.
void Box(cairo_t* cr, double x, double y, double w, double h, double r, unsigned fill, unsigned border);
// The fill and border of state `s` for accent (true) or neutral (false) buttons.
unsigned StateFill(int s, bool accent);
unsigned StateBorder(int s, bool accent);
// Glyph colour of state `s` on a neutral button.
unsigned StateInk(int s);
void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width);

using FrameDraw = std::function<void(cairo_t*, int)>;
// Writes `name` (a strip of `frames` frames of w x h logical pixels, frame i drawn by draw(cr, i) with the
// origin at its corner) and its twice-as-large "@2x" twin, from the same vector code.
bool Strip(const std::string& name, int frames, int w, int h, const FrameDraw& draw);
// Creates the folders of `name` below the output folder and returns its full path.
std::string OutputPath(const std::string& name);

// The product mark, `size` pixels square at the origin: the window, tray and desktop icons.
void Mark(cairo_t* cr, double size);
// Writes the desktop's icon theme folders below `root`: scalable/apps/<name>.svg and
// <N>x<N>/apps/<name>.png for the usual sizes, all drawn by Mark.
bool WriteAppIcons(const std::string& root, const std::string& name);

// Each file of the generator registers the images of one control family.
struct Family {
    Family(const char* name, bool (*draw)());
};

} // namespace skin
