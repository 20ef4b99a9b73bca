// The program's icon for the desktop's icon theme, drawn by the same code as the window's icon.
#include "SkinKit.h"

#include <cairo-svg.h>
#include <cstdio>
#include <filesystem>

namespace skin {

// Writes a 64-unit SVG to root/scalable/apps/<name>.svg, then one PNG per size to
// root/<size>x<size>/apps/<name>.png (48 gives 48x48/apps). It returns false if any of the nine
// writes failed, but still attempts all of them.
bool WriteAppIcons(const std::string& root, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path scalable = std::filesystem::path(root) / "scalable/apps";
    // Directory errors go into ec and are not checked; a folder that could not be made shows up as
    // a failed write instead.
    std::filesystem::create_directories(scalable, ec);
    const std::string svgPath = (scalable / (name + ".svg")).string();
    cairo_surface_t* svg = cairo_svg_surface_create(svgPath.c_str(), 64, 64);
    cairo_t* cr = cairo_create(svg);
    Mark(cr, 64);
    cairo_destroy(cr);
    // Finishing writes the SVG out, so its status is read only after this.
    cairo_surface_finish(svg);
    bool ok = cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(svg);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::filesystem::create_directories(std::filesystem::path(root) / folder, ec);
        cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cr = cairo_create(png);
        Mark(cr, size);
        cairo_destroy(cr);
        const std::string path = (std::filesystem::path(root) / folder / (name + ".png")).string();
        ok &= cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(png);
    }
    if (!ok) std::fprintf(stderr, "tavik-skingen: cannot write the icons below %s\n", root.c_str());
    return ok;
}

} // namespace skin
