// tavik-font-probe OUT.png: draws the same lines in the toolkit's fonts into OUT.png and prints how many
// fonts the machine's own configuration (FONTCONFIG_FILE) offers, so a test can render under two of them.
#include "TavikUI/MRender.h"
#include "TavikUI/PrivateFonts.h"

#include <cairo.h>
#include <cstdio>
#include <fontconfig/fontconfig.h>

using namespace TavikUI;

// Exit codes are 2 for wrong usage, 3 when the toolkit's faces cannot be installed, 1 when the PNG
// cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavik-font-probe OUT.png\n");
        return 2;
    }
    // The system fonts are counted through a configuration of their own before
    // PrivateFonts::Install, and that configuration is destroyed afterwards. A failed load prints
    // 0.
    FcConfig* system = FcInitLoadConfigAndFonts();
    FcFontSet* fonts = system ? FcConfigGetFonts(system, FcSetSystem) : nullptr;
    std::printf("system fonts %d\n", fonts ? fonts->nfont : 0);
    if (system) FcConfigDestroy(system);
    if (!PrivateFonts::Install()) {
        std::fprintf(stderr, "tavik-font-probe: faces missing\n");
        return 3;
    }
    cairo_surface_t* s = MRender::CreateARGB32Bitmap(420, 150, 1);
    cairo_t* cr = cairo_create(s);
    // A black background under white text.
    MRender::DrawColor(cr, CRect(0, 0, 420, 150), 0xFF000000);
    const struct {
        const wchar_t* family;
        int size, style;
        const wchar_t* text;
    } lines[] = {
        {L"Arial", 14, FontStyleRegular,
         L"Arial: the quick brown fox \u2014 0123 \u2192 \u7167\u660e\u6548\u679c"},
        {L"Arial", 14, FontStyleBold, L"Bold: Profiles & macros \u00e9\u00e8\u00fc"},
        {L"Open Sans Semibold", 16, FontStyleRegular, L"Open Sans Semibold: TavikUI"},
        {L"Helvetica", 12, FontStyleItalic, L"Any other family: Helvetica"},
        {L"Times New Roman", 12, FontStyleRegular, L"Any other family: Times New Roman"},
    };
    // Each line gets a 26-pixel box, stepped 28 apart: y = 4, 32, 60, 88 and 116, so the last box
    // ends at 142, inside the 150-pixel height.
    int y = 4;
    for (const auto& line : lines) {
        MRender::DrawString(cr, line.text, CRect(6, y, 414, y + 26),
                            TextFont{line.family, line.size, line.style}, 0xFFFFFFFF, 0, 4, false);
        y += 28;
    }
    cairo_destroy(cr);
    // Success depends only on the PNG write.
    const bool ok = cairo_surface_write_to_png(s, argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok ? 0 : 1;
}
