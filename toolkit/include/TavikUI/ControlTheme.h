// Colours the controls draw with when no skin image is set: the toolkit's default theme, so a control
// created by class name is usable and legible before its owner gives it pictures.
#pragma once

#include <cstdint>

namespace TavikUI::theme {

constexpr uint32_t kSurface = 0xFF1C2530;
constexpr uint32_t kSurfaceHot = 0xFF243140;
constexpr uint32_t kSurfacePressed = 0xFF121820;
constexpr uint32_t kBorder = 0xFF2E3D4D;
constexpr uint32_t kBorderHot = 0xFF4A6378;
constexpr uint32_t kAccent = 0xFF2A9DA8;
constexpr uint32_t kAccentHot = 0xFF38B7C2;
constexpr uint32_t kAccentPressed = 0xFF1F7880;
constexpr uint32_t kDisabled = 0xFF1A1F26;
constexpr uint32_t kText = 0xFFE6EDF2;
constexpr uint32_t kTextDim = 0xFF8A96A3;
constexpr uint32_t kTextDisabled = 0xFF808080;
constexpr uint32_t kWarning = 0xFFE0B030;
constexpr uint32_t kDanger = 0xFFD9534F;

// Ground and border of a four-state picture (normal, hover, pressed, disabled).
constexpr uint32_t StateFill(int state) {
    return state == 1 ? kSurfaceHot : state == 2 ? kSurfacePressed : state == 3 ? kDisabled : kSurface;
}
constexpr uint32_t StateBorder(int state) {
    return state == 1 || state == 2 ? kBorderHot : kBorder;
}

} // namespace TavikUI::theme
