// The toolkit's own fonts, the same on every machine: the process draws text through a fontconfig
// configuration of its own that holds only faces from packages the program depends on (Liberation Sans
// registered as "Arial", Open Sans with its "Open Sans Semibold", DejaVu Sans for symbols, WenQuanYi Micro
// Hei for Chinese). Every family a control names resolves to one of them, whatever else is installed.
#pragma once

#include <string>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;

namespace TavikUI {

class PrivateFonts {
public:
    // Builds the configuration once per process and hands it to pango; true when every face was found.
    // Without any face (none of the packages installed) the system's fonts stay in use.
    static bool Install();
    // The font map every text layout is made from, with the private configuration installed.
    static PangoFontMap* FontMap();
    // The face files looked for, and those of them that are missing.
    static std::vector<std::string> FaceFiles();
    static std::vector<std::string> MissingFaces();
    // The file a family resolves to in the private configuration (empty when not installed).
    static std::string ResolveFamily(const std::wstring& family, int weight = 80);
};

} // namespace TavikUI
