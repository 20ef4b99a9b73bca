// Where colours lie on the colour wheel: hue around the centre, red at the right and rising
// counter-clockwise (yellow upper right, green upper left, blue lower left), saturation growing from the
// centre to the rim. The skin generator draws the wheel by it and CirclePalette places its ring by it, so
// the ring of a colour sits on that colour.
#pragma once

#include <algorithm>
#include <cmath>

namespace TavikUI::wheel {

// Hue (0 up to 1) and saturation (0 to 1) at offset (dx, dy) from the centre, y pointing down, on a wheel
// of `radius`.
inline void HueSaturationAt(double dx, double dy, double radius, double& hue, double& saturation) {
    hue = std::atan2(-dy, dx) / (2 * M_PI);
    if (hue < 0) hue += 1.0;
    saturation = radius > 0 ? std::min(std::sqrt(dx * dx + dy * dy) / radius, 1.0) : 0.0;
}

// The offset from the centre, y pointing down, of hue and saturation on a wheel of `radius`.
inline void OffsetOf(double hue, double saturation, double radius, double& dx, double& dy) {
    const double angle = hue * 2 * M_PI, distance = std::clamp(saturation, 0.0, 1.0) * radius;
    dx = std::cos(angle) * distance;
    dy = -std::sin(angle) * distance;
}

// Hue and saturation of a colour given as red, green and blue (0 to 255); its brightness is not on the
// wheel. A grey has hue 0 and saturation 0.
inline void HueSaturationOf(int r, int g, int b, double& hue, double& saturation) {
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    saturation = hi > 0 ? static_cast<double>(hi - lo) / hi : 0.0;
    hue = 0;
    if (hi == lo) return;
    const double span = hi - lo;
    if (hi == r)
        hue = (g - b) / span;
    else if (hi == g)
        hue = 2 + (b - r) / span;
    else
        hue = 4 + (r - g) / span;
    hue /= 6;
    if (hue < 0) hue += 1.0;
}

} // namespace TavikUI::wheel
