// A fontconfig configuration of the process's own: the packaged faces as application fonts, aliases for the
// families the program names, and a fixed fallback order, so no text depends on the machine's other fonts.
#include "TavikUI/PrivateFonts.h"

#include "TavikUI/MRender.h"

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace TavikUI {

namespace {

// From fonts-liberation2, fonts-open-sans, fonts-dejavu-core and fonts-wqy-microhei.
const char* const kFaces[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

// "Arial" is Liberation Sans, which has Arial's metrics; every other family, and every character a face
// lacks, falls back in a fixed order: Liberation Sans, DejaVu Sans, WenQuanYi Micro Hei. A face without a
// bold or italic of its own (the Chinese one) is emboldened or slanted, as the system's rules would.
const char kRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family" qual="any"><string>Arial</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Liberation Sans</string></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign"><times><name>matrix</name>
      <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
    </times></edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
  <match target="pattern">
    <edit name="family" mode="append_last" binding="strong">
      <string>Liberation Sans</string><string>DejaVu Sans</string><string>WenQuanYi Micro Hei</string>
    </edit>
  </match>
</fontconfig>
)";

std::once_flag g_once;
FcConfig* g_config = nullptr;
bool g_complete = false;

void Build() {
    FcConfig* config = FcConfigCreate();
    if (!config) return;
    int added = 0, found = 0;
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRules), FcTrue);
    FcConfigBuildFonts(config);
    for (const char* face : kFaces) {
        std::error_code ec;
        if (!std::filesystem::exists(face, ec)) continue;
        ++found;
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(face))) ++added;
    }
    if (added == 0) {
        FcConfigDestroy(config);
        return;
    }
    g_complete = found == static_cast<int>(std::size(kFaces)) && added == found;
    // Current for the process (private font files added later join it) and the one pango draws with.
    FcConfigSetCurrent(config);
    g_config = config;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) {
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    }
}

} // namespace

bool PrivateFonts::Install() {
    std::call_once(g_once, Build);
    return g_complete;
}

PangoFontMap* PrivateFonts::FontMap() {
    Install();
    return pango_cairo_font_map_get_default();
}

std::vector<std::string> PrivateFonts::FaceFiles() {
    return {std::begin(kFaces), std::end(kFaces)};
}

std::vector<std::string> PrivateFonts::MissingFaces() {
    std::vector<std::string> missing;
    for (const char* face : kFaces) {
        std::error_code ec;
        if (!std::filesystem::exists(face, ec)) missing.push_back(face);
    }
    return missing;
}

std::string PrivateFonts::ResolveFamily(const std::wstring& family, int weight) {
    Install();
    if (!g_config) return {};
    FcPattern* pattern = FcPatternCreate();
    const std::string name = MRender::ToUtf8(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcConfigSubstitute(g_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(g_config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

} // namespace TavikUI
