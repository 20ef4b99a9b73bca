// The lighting page's control ids.
#pragma once

// Control ids of the lighting page. The page maps them to what the user chose (a direction, a colour
// set and button, an option row and choice) before it calls the lighting service.
enum LightControlId : int {
    kIdEffectList = 71,
    kIdPreview = 72,
    kIdBrightness = 75,
    kIdSpeed = 77,
    kIdDirectionLeft = 79,
    kIdDirectionRight = 80,
    kIdDirectionTop = 81,
    kIdDirectionBottom = 82,
    kIdColourSet1First = 84,  // 84-91
    kIdColourSet2First = 93,  // 93-100
    kIdColourSet3First = 102, // 102-109
    kIdCustomSlot = 110,
    kIdColourButton = 112,
    kIdMulticolour = 113,
    kIdColourWheel = 116,
    kIdRedSlider = 120,
    kIdGreenSlider = 121,
    kIdBlueSlider = 122,
    kIdRedField = 123,
    kIdGreenField = 124,
    kIdBlueField = 125,
    kIdPresetFirst = 126, // 126-134
    kIdMusicEffect = 144,
    kIdMusicSensitivity = 146,
    kIdMusicPeriod = 148,
    kIdMusicColourFirst = 150, // 150-156
    kIdOptionFirst = 158,      // six rows of seven, rows 8 ids apart: 158, 166, 174, 182, 190, 198
};

inline constexpr int kOptionRowStride = 8; // option ids of consecutive rows lie this far apart
