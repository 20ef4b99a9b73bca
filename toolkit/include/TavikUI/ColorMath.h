// Colour conversions shared by the palettes: COLORREF (0x00BBGGRR) to and from hue, saturation and value,
// and the "#RRGGBB" notation.
#pragma once

#include <cstdint>
#include <string>

namespace TavikUI {

struct Hsv {
    double h = 0; // degrees, [0, 360)
    double s = 0; // [0, 1]
    double v = 0; // [0, 1]
};

Hsv HsvFromColorref(uint32_t colorref);
uint32_t ColorrefFromHsv(Hsv hsv);
std::wstring HexFromColorref(uint32_t colorref);
// Reads "#RRGGBB" or "RRGGBB"; false (and `colorref` untouched) for anything else.
bool ColorrefFromHex(const std::wstring& text, uint32_t& colorref);

} // namespace TavikUI
