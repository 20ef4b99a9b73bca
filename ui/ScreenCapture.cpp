// Composes the main window's picture with the pictures of the dialogs and drop-down lists above it.
#include "ui/ScreenCapture.h"

#include "TavikUI/MDialog.h"
#include "TavikUI/MPopupWnd.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PainterState.h"

#include <cairo.h>

using namespace TavikUI;

bool WriteScreenCapture(MDialog& main, const std::string& path) {
    main.UpdateWindow();
    cairo_surface_t* base = main.m_pm.GetSurface();
    if (!base) return false;
    const int scale = main.GetScale();
    const CRect frame = main.GetWindowRect();
    cairo_surface_t* out = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(base), cairo_image_surface_get_height(base));
    // The window pictures carry the window's device scale; the capture carries it too, so they are copied
    // pixel for pixel instead of being shrunk to their logical size.
    cairo_surface_set_device_scale(out, scale, scale);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, base, 0, 0);
    cairo_paint(cr);
    // Dialogs first, then the lists that drop down over them.
    for (const bool popups : {false, true})
        for (MWindow* window : Manager::GetWindows()) {
            if (window == &main || !window->IsWindowVisible()) continue;
            PaintManager* pm = nullptr;
            if (auto* dialog = dynamic_cast<MDialog*>(window); dialog && !popups) pm = &dialog->m_pm;
            if (auto* popup = dynamic_cast<MPopupWnd*>(window); popup && popups) pm = &popup->m_pm;
            if (!pm) continue;
            window->UpdateWindow();
            cairo_surface_t* picture = pm->GetSurface();
            if (!picture) continue;
            const CRect at = window->GetWindowRect();
            PainterState placed(cr);
            cairo_translate(cr, at.left - frame.left, at.top - frame.top);
            cairo_set_source_surface(cr, picture, 0, 0);
            cairo_paint(cr);
        }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    return ok;
}
