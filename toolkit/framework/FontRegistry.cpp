// Private font files through fontconfig, announced to pango's font map.
#include "TavikUI/FontRegistry.h"

#include "TavikUI/MRender.h"
#include "TavikUI/Manager.h"
#include "TavikUI/PrivateFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace TavikUI {

bool FontRegistry::AddFontFile(const wchar_t* name, const wchar_t* file) {
    if (!name || !file) return false;
    PrivateFonts::Install(); // the file joins the process's own configuration
    std::string path = MRender::ToUtf8(file);
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    // Pango caches what fontconfig knew when its font map was made; tell it about the new file.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    m_families[name] = name;
    return true;
}

std::wstring FontRegistry::Find(const wchar_t*) {
    const std::wstring family = Manager::GetFontName();
    auto it = m_families.find(family);
    if (it != m_families.end()) return it->second;
    m_families.emplace(family, family);
    return family;
}

} // namespace TavikUI
