// Keeps what the lighting page needs from a layout load while passing every call on.
#include "lighting/LightingLayoutCapture.h"

#include "device/KeyboardLayout.h"

// Passed on unchanged; nothing about tabs is kept.
void LightingLayoutCapture::SetTabVisible(int tab, bool visible) {
    if (m_next) m_next->SetTabVisible(tab, visible);
}

void LightingLayoutCapture::SetFirmwareButtonVisible(bool visible) {
    if (m_next) m_next->SetFirmwareButtonVisible(visible);
}

// The maxima are kept as given, negatives included; LightingService::SetLayout raises a negative
// maximum to 0 when the layout is applied.
void LightingLayoutCapture::SetLightSliderMaxima(int brightnessMax, int speedMax) {
    m_brightnessMax = brightnessMax;
    m_speedMax = speedMax;
    if (m_next) m_next->SetLightSliderMaxima(brightnessMax, speedMax);
}

// Only clearing the lighting picture empties the kept keys, so a reload that clears and re-adds
// them replaces the list instead of appending a second copy.
void LightingLayoutCapture::ClearKeyItems(KeyboardPicture picture) {
    if (picture == KeyboardPicture::Lighting) m_keys.clear();
    if (m_next) m_next->ClearKeyItems(picture);
}

void LightingLayoutCapture::SetKeyboardPicture(KeyboardPicture picture, const LayoutRect& placement,
                                               const std::string& image, int width, int height) {
    if (picture == KeyboardPicture::Lighting) m_picture = {image, width, height};
    if (m_next) m_next->SetKeyboardPicture(picture, placement, image, width, height);
}

// Keys are kept in arrival order, with only their code, name and rectangle.
void LightingLayoutCapture::AddKeyItem(KeyboardPicture picture, const LayoutKeyItem& item) {
    if (picture == KeyboardPicture::Lighting) m_keys.push_back({item.m_code, item.m_name, item.m_rect});
    if (m_next) m_next->AddKeyItem(picture, item);
}

// Calling this before any load gives zero maxima, no keys and an empty picture, combined with
// def's effects and defaults.
LightingLayout LightingLayoutCapture::Layout(const KeyboardDef& def) const {
    LightingLayout layout = LightingLayout::From(def, m_brightnessMax, m_speedMax, m_keys);
    layout.m_picture = m_picture;
    return layout;
}
