// Static drawing routines over cairo: images, nine-grid frames, rounded rectangles, gradients, text.
//
// Scale: every coordinate a control sees is a logical pixel. A window of scale 2 paints into a surface twice
// as large whose cairo device scale is 2, so the same drawing code is crisp at any scale. Rules:
//  - make every surface with CreateARGB32Bitmap(w, h, scale) (logical size; the device scale is set there);
//    a control's cache comes from MControl::UpdateMemDC, which asks its window for the scale;
//  - ask images for their size with ImageWidth/ImageHeight (logical), never cairo_image_surface_get_width;
//  - skin images are looked up as "name.png" and, at scale 2 and above, "name@2x.png" first (LoadSkinImage);
//    an @2x image is exactly twice the size of its 1x twin and carries device scale 2.
#pragma once

#include "TavikUI/Geometry.h"
#include "TavikUI/TextFont.h"

#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace TavikUI {

// DrawTextW format bits (their Win32 values).
enum : unsigned {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_END_ELLIPSIS = 0x8000,
};

struct GifFrame {
    cairo_surface_t* image = nullptr; // owned by the caller
    int delay_ms = 0;
};

class MRender {
public:
    // PNG or GIF (first frame) as a premultiplied ARGB32 surface; null on failure. The caller destroys it.
    static cairo_surface_t* LoadImageFromFile(const std::wstring& path);
    // Every frame of a GIF, composed as a viewer shows them; empty on failure.
    static std::vector<GifFrame> LoadGifFrames(const std::wstring& path);
    // A skin image for a window of `scale`: "<folder><name>" or, at scale 2 and above, its "@2x" twin
    // ("button.png" -> "button@2x.png") when that exists. Null on failure; the caller destroys it.
    static cairo_surface_t* LoadSkinImage(const std::wstring& folder, const std::wstring& name, int scale);
    // The "@2x" file name of a skin image name.
    static std::wstring HiDpiName(const std::wstring& name);
    // Logical size of an image or surface (its pixel size divided by its device scale).
    static int ImageWidth(cairo_surface_t* image);
    static int ImageHeight(cairo_surface_t* image);
    // The device scale of a surface (1 for null).
    static int SurfaceScale(cairo_surface_t* surface);
    static void CheckAlphaColor(uint32_t& colour);

    static void SetSourceARGB(cairo_t* cr, uint32_t argb);
    static void SetSourceCOLORREF(cairo_t* cr, uint32_t colorref, int alpha = 255);
    static uint32_t ARGBFromCOLORREF(uint32_t colorref, int alpha = 255);

    // Copies the source rectangle of `image` scaled into `dst`.
    static void DrawImage(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw, int sh);
    static void DrawImageFrame(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw, int sh,
                               int corner);
    // Frame `index` (clamped) of a strip of `frame_width` x `frame_height` frames, at its own size with its
    // top-left corner at `at`.
    static void DrawStripFrame(cairo_t* cr, cairo_surface_t* strip, int frame_width, int frame_height,
                               int index, CPoint at);
    static void DrawImageFrameMID(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw,
                                  int sh, int left, int top, int right, int bottom);
    static void DrawRoundRectange(cairo_t* cr, double x, double y, double w, double h, int divisor,
                                  uint32_t pen, float pen_width, bool fill, uint32_t fill_colour);
    static void DrawRoundRectange(cairo_t* cr, double x, double y, double w, double h, int radius,
                                  uint32_t colour);
    // Row-by-row (vertical) or column-by-column alpha ramp of a COLORREF, as CArea draws it.
    static void DrawVerticalTransition(cairo_t* cr, CRect rect, uint32_t colorref, int start, int end);
    static void DrawHorizontalTransition(cairo_t* cr, CRect rect, uint32_t colorref, int start, int end);
    static void DrawRightBottomTransition(cairo_t* cr, CRect rect, uint32_t argb, int width);
    // The alpha of line `i` of `n` for start/end transparencies in percent.
    static int TransitionAlpha(int start, int end, int i, int n);

    // The one way to make a surface: `width` x `height` logical pixels, `scale` times as many device pixels,
    // cleared to transparent, with the cairo device scale set.
    static cairo_surface_t* CreateARGB32Bitmap(int width, int height, int scale = 1);
    // The pixels of a premultiplied ARGB32 picture whose alpha is at least one half, as rectangles in device
    // pixels: runs of a row, rows with equal runs merged. The shape of a layered window without compositor.
    static std::vector<CRect> OpaqueShape(const uint8_t* pixels, int stride, int width, int height);
    static void BitBlt(cairo_t* dst, int x, int y, int w, int h, cairo_surface_t* src, int sx, int sy);
    // Copies over what is there, honouring the source's alpha (as AlphaBlend does).
    static void AlphaBlend(cairo_t* dst, int x, int y, int w, int h, cairo_surface_t* src, int sx, int sy);
    static void FillSolidRect(cairo_t* cr, CRect rect, uint32_t colorref);
    // Fills with an ARGB colour; nothing when its alpha is 0.
    static void DrawColor(cairo_t* cr, CRect rect, uint32_t argb);
    static void DrawGradient(cairo_t* cr, CRect rect, uint32_t from, uint32_t to, bool vertical, int steps);

    // Text in an ARGB colour with DT_ format flags (alignment, word break, single line, end ellipsis): the
    // one text call controls use.
    static void DrawText(cairo_t* cr, CRect rect, const std::wstring& text, uint32_t argb,
                         const TextFont& font, unsigned format);
    // The same with a COLORREF, opaque.
    static void DrawTextW(cairo_t* cr, CRect rect, const std::wstring& text, uint32_t colorref,
                          const TextFont& font, unsigned format);
    // Text in an ARGB colour with horizontal (0, 1, 2) and vertical (0, 4, 8) alignment.
    static void DrawString(cairo_t* cr, const std::wstring& text, CRect rect, const TextFont& font,
                           uint32_t argb, unsigned h_align, unsigned v_align, bool wrap);
    static CSize GetTextBounds(const std::wstring& text, const TextFont& font, int max_width = -1);
    // The top at which a one-line layout in `font` (its primary face) looks centred between `top` and
    // `bottom`: Latin and CJK on one baseline, no ink cut off when the box has room for it.
    static int CentredLineTop(PangoLayout* layout, const TextFont& font, int top, int bottom);
    static CPoint GetOriginPoint(CRect outer, CSize inner, unsigned h_align, unsigned v_align);
    static int SaveBitmapToFile(cairo_surface_t* surface, const std::wstring& path);

    static std::string ToUtf8(const std::wstring& text);
    static std::wstring FromUtf8(const std::string& text);
};

} // namespace TavikUI
