// The keyboard layout file of a model: page flags, lighting defaults and effects, key positions, key matrix.
#include "device/KeyboardLayout.h"

#include <cctype>

#include "markup/MarkupDocument.h"
#include "platform/NumberText.h"

namespace {

// The pictures and the page flag that enables each.
constexpr std::pair<KeyboardPicture, uint32_t> kPictures[] = {
    {KeyboardPicture::KeyAssignment, kPageKeyAssignment},
    {KeyboardPicture::Lighting, kPageLighting},
    {KeyboardPicture::Settings, kPageSettings},
};

// Shorthand for one attribute of the current element read as a decimal number.
int Decimal(const MarkupDocument& doc, const char* name) {
    return ParseDecimalInt(doc.GetAttribute(name));
}

// True only for non-empty text made of ASCII digits; the unsigned char cast keeps isdigit defined
// for bytes with the high bit set.
bool DigitsOnly(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void ReadMenu(MarkupDocument& doc, KeyboardDef& def, KeyboardLayoutView* view) {
    // Without "menu" the page flags keep their previous value (0x7F on a fresh KeyboardDef) and no
    // tab is touched.
    if (!doc.FindElement("menu")) return;
    // Key assignment and settings are on whenever a menu exists; macro and lighting only for the
    // value 1. With macro="1" and light_mode="0" the flags are 0x01 | 0x40 | 0x02 = 0x43.
    def.m_pageFlags = kPageKeyAssignment | kPageSettings;
    if (Decimal(doc, "macro") == 1) def.m_pageFlags |= kPageMacro;
    if (Decimal(doc, "light_mode") == 1) def.m_pageFlags |= kPageLighting;
    if (view) {
        // The tab numbers are fixed: 1 key assignment, 2 macro, 3 lighting, 7 settings; a nonzero
        // masked flag converts to true.
        view->SetTabVisible(1, def.m_pageFlags & kPageKeyAssignment);
        view->SetTabVisible(2, def.m_pageFlags & kPageMacro);
        view->SetTabVisible(3, def.m_pageFlags & kPageLighting);
        view->SetTabVisible(7, def.m_pageFlags & kPageSettings);
    }
}

void ReadFirmware(MarkupDocument& doc, KeyboardDef& def, KeyboardLayoutView* view) {
    if (!doc.FindElement("firmware")) return;
    def.m_firmwareVersion = doc.GetAttribute("version");
    def.m_firmwareFile = doc.GetAttribute("file");
    def.m_firmwareAddress = doc.GetAttribute("url");
    // The button shows only when both version and file are given; the url is stored but plays no
    // part in this test.
    if (view) view->SetFirmwareButtonVisible(!def.m_firmwareVersion.empty() && !def.m_firmwareFile.empty());
}

void ReadLight(MarkupDocument& doc, KeyboardDef& def, int currentProfile, KeyboardLayoutView* view) {
    // Without "light" the previous defaults and effect list stay as they were.
    if (!doc.FindElement("light")) return;
    def.m_perKeyRgb = Decimal(doc, "rgb_keyboard") == 1;
    def.m_defaultLightMode = Decimal(doc, "default_mode");
    def.m_defaultBrightness = Decimal(doc, "default_brightness");
    def.m_defaultSpeed = Decimal(doc, "default_speed");
    if (view) view->SetLightSliderMaxima(Decimal(doc, "brightness_max"), Decimal(doc, "speed_max"));
    def.m_lightModes.clear();
    doc.IntoElement();
    while (doc.FindElement("info")) {
        LightModeRecord entry;
        entry.m_profile = currentProfile;
        entry.m_name = doc.GetAttribute("name");
        entry.m_mode = Decimal(doc, "mode");
        // Each effect starts with the layout's default brightness and speed, colorful 1 and color
        // value 255, tagged with the profile in use.
        entry.m_brightness = def.m_defaultBrightness;
        entry.m_speed = def.m_defaultSpeed;
        entry.m_colorful = 1;
        entry.m_colorValue = 255;
        entry.m_configFunc = Decimal(doc, "attribute");
        def.m_lightModes.push_back(entry);
    }
    doc.OutOfElement();
}

// Runs on every file that has a "device.info" root, even one without "Keyboard", so key data of
// the previous model never survives a successful load.
void ResetKeys(KeyboardDef& def, KeyboardLayoutView* view) {
    def.m_keyPositions.clear();
    def.m_lightPositions.clear();
    def.m_matrixRows = 0;
    def.m_matrixColumns = 0;
    def.m_keyMatrix = KeyboardDef::EmptyMatrix();
    if (!view) return;
    // Only the pictures whose page the flags just read enable are cleared; those of disabled pages
    // keep their items.
    for (auto [picture, flag] : kPictures) {
        if (def.m_pageFlags & flag) view->ClearKeyItems(picture);
    }
}

void ReadKey(MarkupDocument& doc, KeyboardDef& def, KeyboardLayoutView* view) {
    LayoutKeyItem item;
    // Codes are hex, and only their low byte goes into the matrix: code 0x1E4 is stored as 0xE4.
    item.m_code = ParseHexInt(doc.GetAttribute("code"));
    item.m_name = doc.GetAttribute("name");
    item.m_description = doc.GetAttribute("desc");
    // A code repeated later in the file overwrites the positions recorded for it earlier.
    def.m_keyPositions[item.m_code] = Decimal(doc, "key_index");
    def.m_lightPositions[item.m_code] = Decimal(doc, "light_index");
    // A position outside the matrix would write past it; such a key simply has no matrix place.
    int row = 0, column = 0;
    // A missing or rejected row_col leaves the key's matrix cell as kNoKey.
    if (ParseRowCol(doc.GetAttribute("row_col"), row, column))
        def.m_keyMatrix[row][column] = static_cast<uint8_t>(item.m_code & 0xFF);
    item.m_rect = ParseKeyRect(doc.GetAttribute("rect"));
    if (!view) return;
    for (auto [picture, flag] : kPictures) {
        if (def.m_pageFlags & flag) view->AddKeyItem(picture, item);
    }
}

void ReadKeyboard(MarkupDocument& doc, KeyboardDef& def, KeyboardLayoutView* view) {
    if (!doc.FindElement("Keyboard")) return;
    // The placement's right and bottom edges come from position plus size: xpos 10 with width 500
    // gives right 510.
    int x = Decimal(doc, "xpos");
    int y = Decimal(doc, "ypos");
    int width = Decimal(doc, "width");
    int height = Decimal(doc, "height");
    std::string image = "keyboard/" + doc.GetAttribute("image");
    // The counts are stored as read; the matrix itself stays 8 x 32 whatever they say.
    def.m_matrixRows = Decimal(doc, "row_count");
    def.m_matrixColumns = Decimal(doc, "col_count");
    if (view) {
        for (auto [picture, flag] : kPictures) {
            if (def.m_pageFlags & flag)
                view->SetKeyboardPicture(picture, {x, y, x + width, y + height}, image, width, height);
        }
    }
    doc.IntoElement();
    // Without "KeyItems" the position maps and matrix stay as ResetKeys left them, empty.
    if (!doc.FindElement("KeyItems")) return;
    doc.IntoElement();
    while (doc.FindElement("key"))
        ReadKey(doc, def, view);
}

} // namespace

// Every cell starts as kNoKey (0xFF), so an empty cell is not read as key code 0.
std::array<std::array<uint8_t, kKeyMatrixColumns>, kKeyMatrixRows> KeyboardDef::EmptyMatrix() {
    std::array<std::array<uint8_t, kKeyMatrixColumns>, kKeyMatrixRows> matrix;
    for (auto& row : matrix)
        row.fill(kNoKey);
    return matrix;
}

// "3_12" gives row 3 and column "12"; "2_5" gives row 2 and column "5"; "10_3" takes row "1" and
// column "_3", which fails the digit test.
bool ParseRowCol(const std::string& text, int& row, int& column) {
    if (text.size() < 3) return false;
    std::string rowText = text.substr(0, 1);
    std::string columnText = text.size() == 3 ? text.substr(2) : text.substr(text.size() - 2);
    if (!DigitsOnly(rowText) || !DigitsOnly(columnText)) return false;
    row = rowText[0] - '0';
    column = ParseDecimalInt(columnText);
    // Only digits pass, so both values are non-negative and the two upper bounds alone keep the
    // matrix write in range.
    return row < kKeyMatrixRows && column < kKeyMatrixColumns;
}

// "10#20#30#40" gives (10, 20, 40, 60). With missing '#' the remaining parts read as 0 and the
// rest goes to height: "10#20" gives (10, 0, 10, 20).
LayoutRect ParseKeyRect(const std::string& text) {
    std::string rest = text;
    auto next = [&rest]() {
        size_t hash = rest.find('#');
        if (hash == std::string::npos) return 0;
        int value = ParseDecimalInt(rest.substr(0, hash));
        rest.erase(0, hash + 1);
        return value;
    };
    int left = next();
    int top = next();
    int width = next();
    int height = ParseDecimalInt(rest);
    return {left, top, left + width, top + height};
}

bool LoadKeyboardLayoutFile(KeyboardDef& def, const std::string& path, int currentProfile,
                            KeyboardLayoutView* view) {
    MarkupDocument doc;
    // A missing file or root changes nothing in def.
    if (!doc.LoadFile(path) || !doc.FindElement("device.info")) return false;
    doc.IntoElement();
    // The menu is read before keys are reset and added, because its page flags decide which
    // pictures get cleared and filled.
    ReadMenu(doc, def, view);
    // Without "function" the sleep flag keeps its previous value.
    if (doc.FindElement("function")) def.m_sleepTimeSupported = Decimal(doc, "sleep_time") == 1;
    ReadFirmware(doc, def, view);
    ReadLight(doc, def, currentProfile, view);
    ResetKeys(def, view);
    ReadKeyboard(doc, def, view);
    return true;
}

bool LoadKeyboardLayout(KeyboardDef& def, int deviceType, const LayoutEnvironment& environment) {
    // Only the firmware address is cleared here; version and file keep the previous model's values
    // unless the new file has a "firmware" element.
    def.m_firmwareAddress.clear();
    std::string layoutName;
    std::string keyboardName;
    // The first model with a matching device type wins; a null list or no match leaves both names
    // empty.
    if (environment.m_keyboards) {
        for (const DeviceDescriptor& model : *environment.m_keyboards) {
            if (model.m_deviceType == deviceType) {
                layoutName = model.m_layoutName;
                keyboardName = model.m_name;
                break;
            }
        }
    }
    def.m_deviceType = deviceType;
    // The database switch comes before the file is read and also runs with an empty name when no
    // model matched, so it happens even when the load then fails.
    if (environment.m_switchDatabase) environment.m_switchDatabase(keyboardName);
    def.m_keyboardName = keyboardName;
    // A model without a layout name names no file; "layouts/.xml" is not looked up.
    if (layoutName.empty()) return false;
    return LoadKeyboardLayoutFile(def, environment.m_moduleFolder + "layouts/" + layoutName + ".xml",
                                  environment.m_currentProfile, environment.m_view);
}
