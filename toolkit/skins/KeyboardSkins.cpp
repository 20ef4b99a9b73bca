// The keyboard pictures, drawn from the shipped layout files so a picture always matches its key rectangles,
// and the keyboard tip's background.
#include "SkinKit.h"

#include "device/KeyUsageNames.h"
#include "device/KeyboardLayout.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace skin {
namespace {

// Collects what a layout load hands to the window: the picture of each page and its keys.
class LayoutCollector : public KeyboardLayoutView {
public:
    struct Picture {
        std::string image;
        int width = 0;
        int height = 0;
        std::vector<LayoutKeyItem> keys;
    };
    void SetKeyboardPicture(KeyboardPicture picture, const LayoutRect&, const std::string& image, int width,
                            int height) override {
        Picture& p = m_pictures[picture];
        p.image = image;
        p.width = width;
        p.height = height;
    }
    void AddKeyItem(KeyboardPicture picture, const LayoutKeyItem& item) override {
        m_pictures[picture].keys.push_back(item);
    }
    // The page picture with the most keys: every page of a model shows the same keyboard.
    const Picture* Best() const {
        const Picture* best = nullptr;
        for (const auto& [page, p] : m_pictures)
            if (!p.image.empty() && p.width > 0 && p.height > 0 &&
                (!best || p.keys.size() > best->keys.size()))
                best = &p;
        return best;
    }

private:
    std::map<KeyboardPicture, Picture> m_pictures;
};

// The legend of a key: the layout's own name, else the key-name table's.
std::string Legend(const LayoutKeyItem& key) {
    return key.m_name.empty() ? GetKeyName(key.m_code) : key.m_name;
}

void FitText(cairo_t* cr, const std::string& text, double x, double y, double w, double h) {
    if (text.empty()) return;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = std::min(13.0, h * 0.34);
    cairo_text_extents_t ext;
    for (;; size -= 0.5) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &ext);
        if (ext.width <= w - 8 || size <= 6) break;
    }
    cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing, y + (h - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, text.c_str());
}

void Keycap(cairo_t* cr, const LayoutKeyItem& key) {
    const double x = key.m_rect.m_left, y = key.m_rect.m_top;
    const double w = key.m_rect.m_right - key.m_rect.m_left, h = key.m_rect.m_bottom - key.m_rect.m_top;
    if (w <= 2 || h <= 2) return;
    // The skirt, then the top face a little smaller and lifted, as a cap seen from above.
    Box(cr, x + 1, y + 1, w - 2, h - 2, 5, 0xFF0E1319, 0xFF05080B);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, y + 3, 0, y + h - 6);
    cairo_pattern_add_color_stop_rgb(face, 0, 0x2C / 255.0, 0x37 / 255.0, 0x44 / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 0x1F / 255.0, 0x28 / 255.0, 0x33 / 255.0);
    RoundRect(cr, x + 4, y + 3, w - 8, h - 9, 4);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    SetColour(cr, kTextDim);
    FitText(cr, Legend(key), x + 4, y + 3, w - 8, h - 9);
}

void Plate(cairo_t* cr, int w, int h) {
    Box(cr, 0, 0, w, h, 12, 0xFF141A21, 0xFF2B3644);
    SetColour(cr, 0xFF0B0F14);
    RoundRect(cr, 6.5, 6.5, w - 13, h - 13, 8);
    cairo_fill(cr);
}

bool DrawLayout(const std::filesystem::path& file) {
    LayoutCollector view;
    KeyboardDef def;
    if (!LoadKeyboardLayoutFile(def, file.string(), 0, &view)) {
        std::fprintf(stderr, "tavik-skingen: cannot read the layout %s\n", file.c_str());
        return false;
    }
    const LayoutCollector::Picture* p = view.Best();
    if (!p) return true; // a layout without a picture: its keys show in the label mode
    return Strip(p->image, 1, p->width, p->height, [p](cairo_t* cr, int) {
        Plate(cr, p->width, p->height);
        for (const LayoutKeyItem& key : p->keys)
            Keycap(cr, key);
    });
}

bool DrawLayouts() {
    const char* folder = std::getenv("TAVIK_SKIN_LAYOUTS");
    if (!folder || !*folder) return true;
    std::error_code ec;
    bool ok = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".xml") ok &= DrawLayout(entry.path());
    if (ec) std::fprintf(stderr, "tavik-skingen: cannot list %s\n", folder);
    return ok && !ec;
}

bool DrawTip() {
    return Strip("img_tip_bk.png", 1, 24, 24,
                 [](cairo_t* cr, int) { Box(cr, 0, 0, 24, 24, 6, 0xEE151C25, 0xFF38B7C2); });
}

bool Draw() {
    bool ok = DrawTip();
    ok &= DrawLayouts();
    return ok;
}

const Family family("keyboard", Draw);

} // namespace
} // namespace skin
