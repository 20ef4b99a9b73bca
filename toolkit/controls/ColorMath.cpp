// HSV and hex conversions of COLORREF values.
#include "TavikUI/ColorMath.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace TavikUI {

// A COLORREF holds red in the low byte and blue in bits 16–23. Hue comes out in degrees within [0,
// 360), and saturation and value within [0, 1].
Hsv HsvFromColorref(uint32_t c) {
    const double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = ((c >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    Hsv out;
    out.v = mx;
    // Black gets saturation 0. A grey (d = 0) keeps the default hue of Hsv.
    out.s = mx > 0 ? d / mx : 0;
    if (d > 0) {
        // The sector is chosen by whichever channel is largest. Pure green gives (0-0)/1 + 2 = 2,
        // which becomes 120°.
        double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
        out.h = h * 60;
        // fmod keeps the sign, so magenta (r = 1, g = 0, b = 1) gives -1, which becomes -60° and
        // then 300°.
        if (out.h < 0) out.h += 360;
    }
    return out;
}

uint32_t ColorrefFromHsv(Hsv hsv) {
    // Any hue, negative or over 360, wraps into [0, 360) before it is split into 60° sectors. -30
    // becomes 330, which is sector 5.
    const double h = std::fmod(std::fmod(hsv.h, 360.0) + 360.0, 360.0) / 60.0;
    const double s = std::clamp(hsv.s, 0.0, 1.0), v = std::clamp(hsv.v, 0.0, 1.0);
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    // Sectors 0–4 are spelled out; 5 falls to default.
    switch (static_cast<int>(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    // Each channel is rounded to the nearest of 0–255 after adding m back.
    auto byte = [m](double f) { return static_cast<uint32_t>(std::lround((f + m) * 255)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

std::wstring HexFromColorref(uint32_t c) {
    // Eight wide chars hold '#', six hex digits and the terminator.
    wchar_t text[8];
    std::swprintf(text, 8, L"#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

bool ColorrefFromHex(const std::wstring& text, uint32_t& colorref) {
    // A leading '#' is optional, and exactly six hex digits must follow.
    const std::wstring digits = !text.empty() && text[0] == L'#' ? text.substr(1) : text;
    if (digits.size() != 6 ||
        !std::all_of(digits.begin(), digits.end(), [](wchar_t ch) { return std::iswxdigit(ch); }))
        return false;
    const unsigned long rgb = std::wcstoul(digits.c_str(), nullptr, 16);
    // The text reads RRGGBB, while the COLORREF puts red low. "#FF8000" becomes 0x0080FF.
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

} // namespace TavikUI
