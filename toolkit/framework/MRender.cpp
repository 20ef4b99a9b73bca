// Drawing routines over cairo and pango, and image loading (PNG through cairo, GIF through giflib).
#include "TavikUI/MRender.h"

#include "TavikUI/PainterState.h"
#include "TavikUI/PrivateFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <gif_lib.h>
#include <map>
#include <pango/pangocairo.h>

namespace TavikUI {

namespace {

// One pango context and layout for the UI thread; reusing them avoids a context per string.
struct TextEngine {
    // Both layouts are created from this one context, so they share font map and font options.
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    // Font descriptions owned by this map are freed in the destructor. The key is the family plus
    // size*16 + (style & 3). Because the style part is below 16, sizes never collide, e.g. size 12
    // with style 3 gives 195. Style bits above the low two are not part of the key.
    std::map<std::pair<std::wstring, int>, PangoFontDescription*> fonts;
    // Cap heights in pixels, under the same key as fonts.
    std::map<std::pair<std::wstring, int>, int> capHeights;
    PangoLayout* probe = nullptr; // measures fonts without disturbing the kept layout
    // lastText through lastEllipsis record what the kept layout currently holds. Prepare compares
    // all five before it reshapes.
    std::wstring lastText;
    TextFont lastFont;
    int lastWidth = -2;
    bool lastWrap = false;
    bool lastEllipsis = false;

    // Builds the context from the private font map, with grey antialiasing and slight hinting. The
    // options object is copied into the context, so it can be destroyed right away.
    TextEngine() {
        context = pango_font_map_create_context(PrivateFonts::FontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        layout = pango_layout_new(context);
        probe = pango_layout_new(context);
    }
    // The descriptions are freed first, then the two layouts, then the context they were made
    // from.
    ~TextEngine() {
        for (auto& [key, desc] : fonts)
            pango_font_description_free(desc);
        g_object_unref(probe);
        g_object_unref(layout);
        g_object_unref(context);
    }

    // Returns the shared layout, which later calls reuse. Callers must read from it before the
    // next Prepare or GetTextBounds call changes it.
    PangoLayout* Prepare(const std::wstring& text, const TextFont& font, int width, bool wrap,
                         bool ellipsis) {
        // Controls draw the same text once per state frame; the shaped layout is kept for repeats.
        if (text == lastText && font == lastFont && width == lastWidth && wrap == lastWrap &&
            ellipsis == lastEllipsis) {
            // ShowText may have left centre or right alignment on the layout, so a cache hit still
            // resets it to left.
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            return layout;
        }
        lastText = text;
        lastFont = font;
        lastWidth = width;
        lastWrap = wrap;
        lastEllipsis = ellipsis;
        // The attribute list is rebuilt on every miss. Underline and strikeout attributes made
        // this way cover the whole text.
        pango_layout_set_font_description(layout, Describe(font));
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.style & FontStyleUnderline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.style & FontStyleStrikeout)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        // The layout keeps its own reference to the list, so this function's reference is dropped.
        pango_attr_list_unref(attrs);
        std::string utf8 = MRender::ToUtf8(text);
        pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
        // A width is set only when it is positive and the text wraps or ellipsizes; -1 means no
        // limit. For example, 100 px becomes 100 * PANGO_SCALE pango units.
        pango_layout_set_width(layout, width > 0 && (wrap || ellipsis) ? width * PANGO_SCALE : -1);
        // The wrap mode only takes effect when a width has been set above.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // Ellipsizing applies only to unwrapped text, so a wrapped layout grows in height instead.
        pango_layout_set_ellipsize(layout, ellipsis && !wrap ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        return layout;
    }

    // The height of the capitals of the font's own face (not of a fallback), in pixels as hinted.
    int CapHeight(const TextFont& font) {
        // The separate probe layout keeps this measurement from invalidating the cached text in
        // layout.
        auto key = std::make_pair(font.family, font.size * 16 + (font.style & 3));
        if (auto it = capHeights.find(key); it != capHeights.end()) return it->second;
        pango_layout_set_font_description(probe, Describe(font));
        pango_layout_set_text(probe, "H", 1);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(probe, &ink, nullptr);
        // The cap height is the baseline minus the top of the ink of "H". For example, a baseline
        // at 12 px with ink starting at y = 3 gives 9.
        const int cap = PANGO_PIXELS(pango_layout_get_baseline(probe)) - ink.y;
        capHeights.emplace(key, cap);
        return cap;
    }

    // Returns a pointer owned by fonts; callers must not free it.
    PangoFontDescription* Describe(const TextFont& font) {
        auto key = std::make_pair(font.family, font.size * 16 + (font.style & 3));
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        PangoFontDescription* desc = pango_font_description_new();
        // An empty family falls back to "Sans". A size below 1 is raised to 1, and the size is
        // absolute, so it is in pixels rather than points.
        std::string family = MRender::ToUtf8(font.family.empty() ? L"Sans" : font.family);
        pango_font_description_set_family(desc, family.c_str());
        pango_font_description_set_absolute_size(desc, std::max(font.size, 1) * PANGO_SCALE);
        pango_font_description_set_weight(desc, (font.style & FontStyleBold) ? PANGO_WEIGHT_BOLD
                                                                             : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, (font.style & FontStyleItalic) ? PANGO_STYLE_ITALIC
                                                                              : PANGO_STYLE_NORMAL);
        fonts.emplace(key, desc);
        return desc;
    }
};

// A function-local static shared by every caller. It is created on first use and destroyed at
// program exit.
TextEngine& Engine() {
    static TextEngine engine;
    return engine;
}

// Each radius is capped at half the side, so opposite corners meet at most at the middle.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    cairo_new_sub_path(cr);
    // A zero or negative radius on either axis gives a plain rectangle.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // An elliptical corner is drawn as a unit circle under a scale. The path is stored in device
    // space, so restoring the transform afterwards keeps the arc. cairo_arc draws a line from the
    // previous corner, which forms the straight edges.
    auto corner = [&](double cx, double cy, double a0, double a1) {
        PainterState state(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a1);
    };
    // The corners run clockwise from top-right through bottom-right and bottom-left to top-left.
    corner(x + w - rx, y + ry, -M_PI / 2, 0);
    corner(x + w - rx, y + h - ry, 0, M_PI / 2);
    corner(x + rx, y + h - ry, M_PI / 2, M_PI);
    corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Builds a premultiplied ARGB32 surface from straight 0xAARRGGBB pixels.
cairo_surface_t* SurfaceFromPixels(const std::vector<uint32_t>& px, int w, int h) {
    // On failure cairo returns an error surface rather than null, so the status is checked and the
    // surface destroyed. px must hold w*h entries in row order.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Flush before writing to the surface memory directly, and mark it dirty after, so cairo sees
    // the new pixels.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * w + x];
            uint32_t a = p >> 24;
            // Each channel is premultiplied by alpha with rounding. For example, c = 200 and a =
            // 128 give (25600 + 127) / 255 = 100.
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Compares the last four characters case-insensitively; paths shorter than four characters are
// never GIFs.
bool EndsWithGif(const std::wstring& path) {
    if (path.size() < 4) return false;
    std::wstring ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::towlower);
    return ext == L".gif";
}

} // namespace

std::string MRender::ToUtf8(const std::wstring& text) {
    std::string out;
    // The reserve covers only the all-ASCII case; longer output grows the string as needed.
    out.reserve(text.size());
    // Each wchar_t is treated as one code point. Surrogate units and values above 0x10FFFF become
    // U+FFFD. For example, U+00E9 encodes as 0xC3 0xA9.
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring MRender::FromUtf8(const std::string& text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2,
        // 11110xxx gives 3. A stray continuation byte or 0xF8 and above is invalid.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
        // bytes.
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // A truncated or malformed sequence yields one U+FFFD and skips only its lead byte. The
        // following bytes are then decoded on their own.
        if (!ok) {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return out;
}

// The caller owns the returned surface. A GIF is chosen by extension alone and yields its first
// frame. Anything else is read as PNG.
cairo_surface_t* MRender::LoadImageFromFile(const std::wstring& path) {
    if (EndsWithGif(path)) {
        std::vector<GifFrame> frames = LoadGifFrames(path);
        if (frames.empty()) return nullptr;
        // Only the first frame is kept; the surfaces of the others are destroyed here.
        for (size_t i = 1; i < frames.size(); ++i)
            cairo_surface_destroy(frames[i].image);
        return frames[0].image;
    }
    std::string file = ToUtf8(path);
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

std::wstring MRender::HiDpiName(const std::wstring& name) {
    size_t dot = name.rfind(L'.');
    size_t slash = name.find_last_of(L"/\\");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return name + L"@2x";
    return name.substr(0, dot) + L"@2x" + name.substr(dot);
}

cairo_surface_t* MRender::LoadSkinImage(const std::wstring& folder, const std::wstring& name, int scale) {
    if (name.empty()) return nullptr;
    if (scale >= 2) {
        if (cairo_surface_t* big = LoadImageFromFile(folder + HiDpiName(name))) {
            // Odd sizes cannot be an exact twin; such a file is not used as one.
            if (cairo_image_surface_get_width(big) % 2 == 0 && cairo_image_surface_get_height(big) % 2 == 0) {
                // Device scale 2 makes ImageWidth and ImageHeight report the logical size. For
                // example, a 40x20 file reads as 20x10.
                cairo_surface_set_device_scale(big, 2, 2);
                return big;
            }
            cairo_surface_destroy(big);
        }
    }
    // Used when scale is below 2, or when the @2x file is missing or has an odd size.
    return LoadImageFromFile(folder + name);
}

std::vector<GifFrame> MRender::LoadGifFrames(const std::wstring& path) {
    std::vector<GifFrame> frames;
    int error = 0;
    std::string file = ToUtf8(path);
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return frames;
    // The logical screen must be between 1 and 8192 pixels on each side. Otherwise no frames are
    // returned.
    if (DGifSlurp(gif) != GIF_OK || gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 8192 ||
        gif->SHeight > 8192) {
        DGifCloseFile(gif, &error);
        return frames;
    }
    const int w = gif->SWidth;
    const int h = gif->SHeight;
    // The canvas accumulates every frame so far. Each emitted frame is a full-canvas snapshot, not
    // just the frame's own rectangle.
    std::vector<uint32_t> canvas(static_cast<size_t>(w) * h, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        // Preset so that a frame counts as having no transparent index unless the control block
        // sets one.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        // A copy of the canvas before drawing is kept, for DISPOSE_PREVIOUS to restore.
        std::vector<uint32_t> before = canvas;
        const GifImageDesc& d = img.ImageDesc;
        // With no local or global colour map nothing is drawn, but a snapshot is still emitted.
        for (int y = 0; y < d.Height && map; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                int cx = d.Left + x;
                int cy = d.Top + y;
                // Pixels outside the logical screen are skipped. Transparent or out-of-range
                // indices leave the previous canvas pixel in place.
                if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
                int index = img.RasterBits[static_cast<size_t>(y) * d.Width + x];
                if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                canvas[static_cast<size_t>(cy) * w + cx] =
                    0xFF000000u | (c.Red << 16) | (c.Green << 8) | c.Blue;
            }
        }
        // GIF delays are in hundredths of a second, so 10 becomes 100 ms. A frame whose surface
        // cannot be created is dropped, so there can be fewer frames than ImageCount.
        if (cairo_surface_t* s = SurfaceFromPixels(canvas, w, h)) frames.push_back({s, gcb.DelayTime * 10});
        // Disposal decides what the next frame is drawn over.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            // Background disposal clears the frame's rectangle, clipped to the canvas, to fully
            // transparent zero.
            for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y)
                for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x)
                    canvas[static_cast<size_t>(y) * w + x] = 0;
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = std::move(before);
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

void MRender::CheckAlphaColor(uint32_t& colour) {
    // An RGB of zero becomes 0x000001 and the alpha is kept, so the colour is never all-zero in
    // RGB.
    if ((colour & 0x00FFFFFF) == 0) colour = (colour & 0xFF000000) | 1;
}

void MRender::SetSourceARGB(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void MRender::SetSourceCOLORREF(cairo_t* cr, uint32_t colorref, int alpha) {
    SetSourceARGB(cr, ARGBFromCOLORREF(colorref, alpha));
}

// A COLORREF holds red in its lowest byte, so the channels are swapped into ARGB. Alpha is clamped
// to 0..255. For example, 0x0000FF with alpha 300 gives 0xFFFF0000.
uint32_t MRender::ARGBFromCOLORREF(uint32_t colorref, int alpha) {
    uint32_t r = colorref & 0xFF;
    uint32_t g = (colorref >> 8) & 0xFF;
    uint32_t b = (colorref >> 16) & 0xFF;
    return (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | (r << 16) | (g << 8) | b;
}

void MRender::DrawImage(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw, int sh) {
    if (!image || sw <= 0 || sh <= 0 || dst.IsRectEmpty()) return;
    PainterState state(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    // At the same size the source is placed so that (sx, sy) lands on the top-left of dst, and the
    // filled rectangle crops it without scaling.
    if (dst.Width() == sw && dst.Height() == sh) {
        cairo_set_source_surface(cr, image, dst.left - sx, dst.top - sy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        cairo_fill(cr);
        return;
    }
    // A sub-surface with padded edges keeps scaling from sampling the neighbouring frame.
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    // The scale maps sw x sh source pixels onto the destination size. For example, a 10-pixel
    // slice drawn into 40 pixels scales by 4.
    cairo_scale(cr, static_cast<double>(dst.Width()) / sw, static_cast<double>(dst.Height()) / sh);
    cairo_set_source_surface(cr, sub, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Skin parts are stretched, rarely shrunk; bilinear is exact enough and far cheaper than GOOD.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_surface_destroy(sub);
}

void MRender::DrawStripFrame(cairo_t* cr, cairo_surface_t* strip, int frame_width, int frame_height,
                             int index, CPoint at) {
    if (!strip || frame_width <= 0 || frame_height <= 0) return;
    // The frame count comes from the logical width and the index is clamped to it. For example, a
    // 120-wide strip with 40-wide frames has 3 frames, so index 5 draws frame 2 from x = 80.
    int frames = std::max(1, ImageWidth(strip) / frame_width);
    index = std::clamp(index, 0, frames - 1);
    DrawImage(cr, strip, CRect(at.x, at.y, at.x + frame_width, at.y + frame_height), index * frame_width, 0,
              frame_width, frame_height);
}

void MRender::DrawImageFrame(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw, int sh,
                             int corner) {
    DrawImageFrameMID(cr, image, dst, sx, sy, sw, sh, corner, corner, corner, corner);
}

// Nine-slice drawing. The corners are copied at their own size and the edges and centre are
// stretched, each cell through DrawImage.
void MRender::DrawImageFrameMID(cairo_t* cr, cairo_surface_t* image, CRect dst, int sx, int sy, int sw,
                                int sh, int left, int top, int right, int bottom) {
    if (!image || sw <= 0 || sh <= 0 || dst.IsRectEmpty()) return;
    // The source borders are clamped so left plus right never exceeds sw. For example, sw 10 with
    // 8 and 8 becomes 5 and 5. top and bottom are handled the same way against sh.
    left = std::clamp(left, 0, sw / 2);
    right = std::clamp(right, 0, sw - left);
    top = std::clamp(top, 0, sh / 2);
    bottom = std::clamp(bottom, 0, sh - top);
    // Corners never overlap when the target is smaller than the borders.
    int dl = std::min(left, dst.Width() / 2), dr = std::min(right, dst.Width() - dl);
    int dt = std::min(top, dst.Height() / 2), db = std::min(bottom, dst.Height() - dt);
    const int srcx[4] = {sx, sx + left, sx + sw - right, sx + sw};
    const int srcy[4] = {sy, sy + top, sy + sh - bottom, sy + sh};
    const int dstx[4] = {dst.left, dst.left + dl, dst.right - dr, dst.right};
    const int dsty[4] = {dst.top, dst.top + dt, dst.bottom - db, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            CRect d(dstx[col], dsty[row], dstx[col + 1], dsty[row + 1]);
            int w = srcx[col + 1] - srcx[col];
            int h = srcy[row + 1] - srcy[row];
            // Cells left with zero width or height, such as a centre with no middle band, are
            // skipped.
            if (!d.IsRectEmpty() && w > 0 && h > 0) DrawImage(cr, image, d, srcx[col], srcy[row], w, h);
        }
    }
}

void MRender::DrawRoundRectange(cairo_t* cr, double x, double y, double w, double h, int divisor,
                                uint32_t pen, float pen_width, bool fill, uint32_t fill_colour) {
    if (divisor <= 0 || w <= 0 || h <= 0) return;
    // The corner ellipse is w / divisor by h / divisor. When the half-sizes differ by more than
    // 10, both use the smaller. For example, 200x40 with divisor 4 gives 50 and 10; 20 > 10, so
    // both become 10 and the radius is 5.
    double ew = w / divisor;
    double eh = h / divisor;
    if (std::abs(ew / 2 - eh / 2) > 10) ew = eh = std::min(ew, eh);
    PainterState state(cr);
    RoundedPath(cr, x, y, w, h, ew / 2, eh / 2);
    if (fill) {
        SetSourceARGB(cr, fill_colour);
        // The fill keeps the path, so the stroke outlines the same shape. The stroke is centred on
        // that edge.
        cairo_fill_preserve(cr);
    }
    SetSourceARGB(cr, pen);
    cairo_set_line_width(cr, pen_width);
    cairo_stroke(cr);
}

void MRender::DrawRoundRectange(cairo_t* cr, double x, double y, double w, double h, int radius,
                                uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    PainterState state(cr);
    RoundedPath(cr, x, y, w, h, radius, radius);
    SetSourceARGB(cr, colour);
    cairo_fill(cr);
}

// start and end are percentages. hi and lo are the opaque ends, and alpha steps linearly over n
// strips, falling when start < end. For example, 0 to 100 over 10 gives 255 - i*255/10, so step 5
// is 128. The result is masked to the low byte.
int MRender::TransitionAlpha(int start, int end, int i, int n) {
    int hi = 255 - std::min(start, end) * 255 / 100;
    int lo = (100 - std::max(start, end)) * 255 / 100;
    if (n <= 0) return hi & 0xFF;
    int a = start < end ? hi - i * (hi - lo) / n : lo + i * (hi - lo) / n;
    return a & 0xFF;
}

namespace {

// A fade drawn as one-pixel strips across the rectangle, rows when `vertical`, columns otherwise.
void DrawTransition(cairo_t* cr, CRect rect, uint32_t colorref, int start, int end, bool vertical) {
    PainterState state(cr);
    const int n = vertical ? rect.Height() : rect.Width();
    // Equal ends need no steps, so the whole rectangle gets the single step-0 alpha.
    if (start == end) {
        MRender::SetSourceCOLORREF(cr, colorref, MRender::TransitionAlpha(start, end, 0, n));
        cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_fill(cr);
        return;
    }
    // One fill per pixel row or column, so the cost grows with the rectangle's height or width.
    for (int i = 0; i < n; ++i) {
        MRender::SetSourceCOLORREF(cr, colorref, MRender::TransitionAlpha(start, end, i, n));
        if (vertical)
            cairo_rectangle(cr, rect.left, rect.top + i, rect.Width(), 1);
        else
            cairo_rectangle(cr, rect.left + i, rect.top, 1, rect.Height());
        cairo_fill(cr);
    }
}

} // namespace

void MRender::DrawVerticalTransition(cairo_t* cr, CRect rect, uint32_t colorref, int start, int end) {
    DrawTransition(cr, rect, colorref, start, end, true);
}

void MRender::DrawHorizontalTransition(cairo_t* cr, CRect rect, uint32_t colorref, int start, int end) {
    DrawTransition(cr, rect, colorref, start, end, false);
}

// Two fades run from transparent to the colour's alpha at the right and bottom edges, each width
// pixels wide. The bottom-right square lies in both and is painted twice.
void MRender::DrawRightBottomTransition(cairo_t* cr, CRect rect, uint32_t argb, int width) {
    if (width <= 0 || rect.IsRectEmpty()) return;
    PainterState state(cr);
    double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
    double a = (argb >> 24) / 255.0;
    cairo_pattern_t* right = cairo_pattern_create_linear(rect.right - width, 0, rect.right, 0);
    cairo_pattern_add_color_stop_rgba(right, 0, r, g, b, 0);
    cairo_pattern_add_color_stop_rgba(right, 1, r, g, b, a);
    cairo_rectangle(cr, rect.right - width, rect.top, width, rect.Height());
    cairo_set_source(cr, right);
    cairo_fill(cr);
    cairo_pattern_destroy(right);
    cairo_pattern_t* bottom = cairo_pattern_create_linear(0, rect.bottom - width, 0, rect.bottom);
    cairo_pattern_add_color_stop_rgba(bottom, 0, r, g, b, 0);
    cairo_pattern_add_color_stop_rgba(bottom, 1, r, g, b, a);
    cairo_rectangle(cr, rect.left, rect.bottom - width, rect.Width(), width);
    cairo_set_source(cr, bottom);
    cairo_fill(cr);
    cairo_pattern_destroy(bottom);
}

// The scale is kept within 1..8 and each size is at least 1. The pixel size is the logical size
// times the scale, and the device scale lets callers draw in logical units. For example, 100x50 at
// scale 2 is 200x100 pixels.
cairo_surface_t* MRender::CreateARGB32Bitmap(int width, int height, int scale) {
    scale = std::clamp(scale, 1, 8);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1) * scale,
                                                    std::max(height, 1) * scale);
    cairo_surface_set_device_scale(s, scale, scale);
    return s;
}

// Turns an ARGB32 buffer into rectangles covering pixels with alpha of 128 or more. stride is in
// bytes. Runs are found row by row, and a row whose runs match the open ones just extends them
// downward. For example, ten rows each opaque from x 2 to 8 give one rectangle (2, 0, 8, 10).
std::vector<CRect> MRender::OpaqueShape(const uint8_t* pixels, int stride, int width, int height) {
    std::vector<CRect> shape;
    std::vector<CRect> previous; // the runs of the row above, still open for merging
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        std::vector<CRect> runs;
        for (int x = 0; x < width;) {
            while (x < width && (row[x] >> 24) < 128)
                ++x;
            int start = x;
            while (x < width && (row[x] >> 24) >= 128)
                ++x;
            if (x > start) runs.emplace_back(start, y, x, y + 1);
        }
        bool same = runs.size() == previous.size();
        for (size_t i = 0; same && i < runs.size(); ++i)
            same = runs[i].left == previous[i].left && runs[i].right == previous[i].right;
        if (same) {
            for (auto& r : previous)
                r.bottom = y + 1;
            continue;
        }
        // A change closes the open runs into the result, and this row's runs become the new open
        // set.
        shape.insert(shape.end(), previous.begin(), previous.end());
        previous = std::move(runs);
    }
    // The runs still open after the last row are closed here.
    shape.insert(shape.end(), previous.begin(), previous.end());
    return shape;
}

int MRender::SurfaceScale(cairo_surface_t* surface) {
    if (!surface) return 1;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    // Only the x scale is used, rounded and at least 1; a null surface counts as scale 1.
    return std::max(1, static_cast<int>(std::lround(sx)));
}

int MRender::ImageWidth(cairo_surface_t* image) {
    return image ? cairo_image_surface_get_width(image) / SurfaceScale(image) : 0;
}

int MRender::ImageHeight(cairo_surface_t* image) {
    return image ? cairo_image_surface_get_height(image) / SurfaceScale(image) : 0;
}

void MRender::BitBlt(cairo_t* dst, int x, int y, int w, int h, cairo_surface_t* src, int sx, int sy) {
    if (!src || w <= 0 || h <= 0) return;
    PainterState state(dst);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them the
    // way AlphaBlend does.
    cairo_set_operator(dst, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(dst, src, x - sx, y - sy);
    cairo_rectangle(dst, x, y, w, h);
    cairo_fill(dst);
}

void MRender::AlphaBlend(cairo_t* dst, int x, int y, int w, int h, cairo_surface_t* src, int sx, int sy) {
    if (!src || w <= 0 || h <= 0) return;
    PainterState state(dst);
    cairo_set_source_surface(dst, src, x - sx, y - sy);
    cairo_rectangle(dst, x, y, w, h);
    cairo_fill(dst);
}

void MRender::FillSolidRect(cairo_t* cr, CRect rect, uint32_t colorref) {
    DrawColor(cr, rect, ARGBFromCOLORREF(colorref, 255));
}

void MRender::DrawColor(cairo_t* cr, CRect rect, uint32_t argb) {
    // A fully transparent colour or an empty rectangle draws nothing.
    if ((argb >> 24) == 0 || rect.IsRectEmpty()) return;
    PainterState state(cr);
    SetSourceARGB(cr, argb);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
}

// The unnamed int parameter is ignored.
void MRender::DrawGradient(cairo_t* cr, CRect rect, uint32_t from, uint32_t to, bool vertical, int) {
    if (rect.IsRectEmpty()) return;
    PainterState state(cr);
    cairo_pattern_t* p = vertical ? cairo_pattern_create_linear(0, rect.top, 0, rect.bottom)
                                  : cairo_pattern_create_linear(rect.left, 0, rect.right, 0);
    // The stops use only RGB. Opacity comes from the average of the two alphas, so 255 and 0 paint
    // at 127/255.
    auto stop = [p](double at, uint32_t c) {
        cairo_pattern_add_color_stop_rgb(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                         (c & 0xFF) / 255.0);
    };
    stop(0, from);
    stop(1, to);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, (((from >> 24) + (to >> 24)) / 2) / 255.0);
    cairo_pattern_destroy(p);
}

namespace {

// Lays `text` out in `rect` (horizontal 0, 1, 2 and vertical 0, 4, 8 alignment) and draws it clipped to it.
void ShowText(cairo_t* cr, CRect rect, const std::wstring& text, uint32_t argb, const TextFont& font,
              unsigned h, unsigned v, bool wrap, bool ellipsis) {
    // Empty text, an empty rectangle or zero alpha draws nothing.
    if (text.empty() || rect.IsRectEmpty() || (argb >> 24) == 0) return;
    PangoLayout* layout = Engine().Prepare(text, font, rect.Width(), wrap, ellipsis);
    // Wrapped lines are aligned by pango inside the rectangle's width.
    if (wrap)
        pango_layout_set_alignment(layout, h == 1   ? PANGO_ALIGN_CENTER
                                           : h == 2 ? PANGO_ALIGN_RIGHT
                                                    : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Wrapped text uses the rectangle's full width, because pango already aligned each line.
    // Unwrapped text is placed by its own logical width.
    CPoint origin = wrap ? MRender::GetOriginPoint(rect, CSize(rect.Width(), logical.height), 0, v)
                         : MRender::GetOriginPoint(rect, CSize(logical.width, logical.height), h, v);
    // Vertically centred single-line text uses cap-height centring instead of the line-box centre.
    if (!wrap && v == 4) origin.y = MRender::CentredLineTop(layout, font, rect.top, rect.bottom);
    PainterState state(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
    MRender::SetSourceARGB(cr, argb);
    // Subtracting logical.x lines up the layout's logical box, which may start offset from the
    // layout origin, with the computed origin.
    cairo_move_to(cr, origin.x - (wrap ? 0 : logical.x), origin.y);
    pango_cairo_show_layout(cr, layout);
}

} // namespace

void MRender::DrawText(cairo_t* cr, CRect rect, const std::wstring& text, uint32_t argb, const TextFont& font,
                       unsigned format) {
    // DT_RIGHT wins over DT_CENTER, and DT_VCENTER wins over DT_BOTTOM. Wrapping needs
    // DT_WORDBREAK without DT_SINGLELINE.
    unsigned h = (format & DT_RIGHT) ? 2 : (format & DT_CENTER) ? 1 : 0;
    unsigned v = (format & DT_VCENTER) ? 4 : (format & DT_BOTTOM) ? 8 : 0;
    bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    ShowText(cr, rect, text, argb, font, h, v, wrap, (format & DT_END_ELLIPSIS) != 0);
}

void MRender::DrawTextW(cairo_t* cr, CRect rect, const std::wstring& text, uint32_t colorref,
                        const TextFont& font, unsigned format) {
    // A COLORREF colour is always drawn opaque here.
    DrawText(cr, rect, text, ARGBFromCOLORREF(colorref, 255), font, format);
}

void MRender::DrawString(cairo_t* cr, const std::wstring& text, CRect rect, const TextFont& font,
                         uint32_t argb, unsigned h_align, unsigned v_align, bool wrap) {
    ShowText(cr, rect, text, argb, font, h_align, v_align, wrap, false);
}

CSize MRender::GetTextBounds(const std::wstring& text, const TextFont& font, int max_width) {
    if (text.empty()) return {};
    // Wrapping is used only with a positive max_width. Empty text measures as 0x0 without touching
    // the layout.
    PangoLayout* layout = Engine().Prepare(text, font, max_width, max_width > 0, false);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return {logical.width, logical.height};
}

int MRender::CentredLineTop(PangoLayout* layout, const TextFont& font, int top, int bottom) {
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Ink taller than the box is clipped wherever it goes; the line box stays centred then.
    if (ink.height > bottom - top) return top + (bottom - top - logical.height) / 2;
    // The line box is the wrong thing to centre: its descent is deeper than any Latin descender, and a CJK
    // fallback face makes it taller, so Latin sat high and lines in different scripts on different
    // baselines. Centring the primary face's capitals puts Latin in the middle, and CJK ideographs, which
    // reach about as far below the baseline as they rise above the capitals, around the same middle.
    // Halves round up wherever the box is, also scrolled above the top, so a moving row never jitters.
    const int baseline = static_cast<int>(std::floor((top + bottom + Engine().CapHeight(font) + 1) / 2.0));
    // The floor of a division by 2.0 rounds halves up even for negative sums, where integer
    // division would truncate toward zero. For example, top 0, bottom 20 and cap 9 give a baseline
    // of 15. A layout baseline of 14 then puts the top at 1.
    const int y = baseline - PANGO_PIXELS(pango_layout_get_baseline(layout));
    // Never so low or high that a descender or a tall glyph is cut off by the box.
    return std::clamp(y, top - ink.y, bottom - (ink.y + ink.height));
}

// h_align 1 centres and 2 right-aligns. v_align 4 centres and 8 bottom-aligns. Any other value
// means left or top. An inner size larger than outer puts the origin before the outer edge.
CPoint MRender::GetOriginPoint(CRect outer, CSize inner, unsigned h_align, unsigned v_align) {
    int x = h_align == 1   ? outer.left + (outer.Width() - inner.cx) / 2
            : h_align == 2 ? outer.right - inner.cx
                           : outer.left;
    int y = v_align == 4   ? outer.top + (outer.Height() - inner.cy) / 2
            : v_align == 8 ? outer.bottom - inner.cy
                           : outer.top;
    return {x, y};
}

int MRender::SaveBitmapToFile(cairo_surface_t* surface, const std::wstring& path) {
    if (!surface) return 0;
    std::string file = ToUtf8(path);
    // Always writes PNG whatever the path's extension, and returns 1 or 0.
    return cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS ? 1 : 0;
}

} // namespace TavikUI
