// The fonts a window draws with: private font files made known to fontconfig and pango, and the family
// every control uses (the global font name).
#pragma once

#include <map>
#include <string>

namespace TavikUI {

class FontRegistry {
public:
    // Makes the font file available under `name`; false when fontconfig refuses the file.
    bool AddFontFile(const wchar_t* name, const wchar_t* file);
    // The family controls draw with: the global font name, whatever is asked (the argument is not used).
    std::wstring Find(const wchar_t* name = nullptr);
    void Clear() { m_families.clear(); }

private:
    std::map<std::wstring, std::wstring> m_families;
};

} // namespace TavikUI
