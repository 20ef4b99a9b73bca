// The keyboard layout loader, the shipped layout file and the key name table.
#include "device/KeyboardLayout.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "device/KeyUsageNames.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "tests/TempFolder.h"

namespace {

// The shipped data folder. Both the catalogue and the layouts/ subfolder are read from here.
const std::string kDataFolder = std::string(MOLVANE_SOURCE_DIR) + "/data/";

// Remembers every call a layout load makes on the window.
class RecordingView : public KeyboardLayoutView {
public:
    // Keeps only the latest visibility per tab, so a tab that the load never touches stays absent
    // from the map.
    void SetTabVisible(int tab, bool visible) override { m_tabs[tab] = visible; }
    // -1 means never called, 0 means hidden and 1 means shown. This lets a test tell "hidden"
    // apart from "not touched".
    void SetFirmwareButtonVisible(bool visible) override { m_firmwareButton = visible ? 1 : 0; }
    void SetLightSliderMaxima(int brightness, int speed) override { m_maxima = {brightness, speed}; }
    void ClearKeyItems(KeyboardPicture picture) override { m_items[picture].clear(); }
    void SetKeyboardPicture(KeyboardPicture picture, const LayoutRect& placement, const std::string& image,
                            int width, int height) override {
        m_placement[picture] = placement;
        // Only the last picture's image and size are kept, because every picture of one layout is
        // given the same image in the cases below.
        m_image = image;
        m_size = {width, height};
    }
    void AddKeyItem(KeyboardPicture picture, const LayoutKeyItem& item) override {
        m_items[picture].push_back(item);
    }

    std::map<int, bool> m_tabs;
    int m_firmwareButton = -1;
    std::pair<int, int> m_maxima{-1, -1};
    std::map<KeyboardPicture, std::vector<LayoutKeyItem>> m_items;
    std::map<KeyboardPicture, LayoutRect> m_placement;
    std::string m_image;
    std::pair<int, int> m_size;
};

class LayoutFixture : public ::testing::Test {
protected:
    // Registers a single model of type 201 whose layout name "test" points the loader at
    // layouts/test.xml in the temporary folder.
    LayoutFixture() {
        std::filesystem::create_directories(m_folder.Path("layouts"));
        m_keyboards.push_back({});
        m_keyboards[0].m_name = "Test Board";
        m_keyboards[0].m_deviceType = 201;
        m_keyboards[0].m_layoutName = "test";
    }

    // Writes layouts/test.xml and loads it for device type 201.
    bool Load(const std::string& body) {
        // Prefixes the XML declaration with a CRLF ending, so every body is loaded after a
        // Windows-style first line.
        std::ofstream(m_folder.Path("layouts/test.xml")) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                         << body;
        LayoutEnvironment environment;
        environment.m_keyboards = &m_keyboards;
        environment.m_moduleFolder = m_folder.Path();
        // Profile 7 is copied into each light-effect record, as the effects test checks.
        environment.m_currentProfile = 7;
        // Records each database switch the load asks for. A successful load switches to the
        // model's name, and an unknown type switches to an empty name.
        environment.m_switchDatabase = [this](const std::string& name) { m_switched.push_back(name); };
        environment.m_view = &m_view;
        return LoadKeyboardLayout(m_def, 201, environment);
    }

    TempFolder m_folder{"molvane-layout"};
    std::vector<DeviceDescriptor> m_keyboards;
    std::vector<std::string> m_switched;
    RecordingView m_view;
    KeyboardDef m_def;
};

// Catches page flags reset by a layout without "menu", or tabs touched that should keep their state.
TEST_F(LayoutFixture, LayoutWithoutMenuKeepsPageFlagsAndTabs) {
    ASSERT_TRUE(Load("<device.info><function sleep_time=\"1\"/></device.info>"));
    // Without a menu element, the page flags keep 0x7F and no tab is shown or hidden.
    EXPECT_EQ(m_def.m_pageFlags, 0x7Fu);
    EXPECT_TRUE(m_view.m_tabs.empty());
    EXPECT_TRUE(m_def.m_sleepTimeSupported);
    EXPECT_EQ(m_switched, std::vector<std::string>{"Test Board"});
    EXPECT_EQ(m_def.m_keyboardName, "Test Board");
}

// Catches a lighting picture filled, or tab 3 shown, for a model without the lighting page.
TEST_F(LayoutFixture, MenuWithoutLightingHidesTabThreeAndItsPicture) {
    ASSERT_TRUE(Load("<device.info><menu macro=\"1\" light_mode=\"0\"/>"
                     "<Keyboard xpos=\"5\" ypos=\"6\" width=\"100\" height=\"50\" image=\"k.png\"><KeyItems>"
                     "<key code=\"4\" rect=\"1#2#3#4\"/></KeyItems></Keyboard></device.info>"));
    // With macro="1" and light_mode="0", the flags become 0x43, which is bits 0, 1 and 6. These
    // match tabs 1, 2 and 7 being shown, while tab 3 is hidden.
    EXPECT_EQ(m_def.m_pageFlags, 0x43u);
    EXPECT_EQ(m_view.m_tabs, (std::map<int, bool>{{1, true}, {2, true}, {3, false}, {7, true}}));
    EXPECT_EQ(m_view.m_items[KeyboardPicture::KeyAssignment].size(), 1u);
    // The key lands in both the key-assignment picture and the settings picture, but the lighting
    // picture is never filled for this model.
    EXPECT_EQ(m_view.m_items[KeyboardPicture::Settings].size(), 1u);
    EXPECT_EQ(m_view.m_items.count(KeyboardPicture::Lighting), 0u);
    // xpos 5, ypos 6, width 100 and height 50 give left 5, top 6, right 5+100 = 105 and bottom
    // 6+50 = 56.
    EXPECT_EQ(m_view.m_placement[KeyboardPicture::KeyAssignment], (LayoutRect{5, 6, 105, 56}));
    EXPECT_EQ(m_view.m_image, "keyboard/k.png");
}

// Catches the firmware button shown without a file to offer, or the address kept from a previous model.
TEST_F(LayoutFixture, FirmwareButtonNeedsVersionAndFile) {
    // Seeds an address as if left over from an earlier model. A firmware element with no url must
    // clear it.
    m_def.m_firmwareAddress = "https://old.example/";
    ASSERT_TRUE(Load("<device.info><firmware version=\"1.2\" file=\"\"/></device.info>"));
    EXPECT_EQ(m_view.m_firmwareButton, 0);
    EXPECT_EQ(m_def.m_firmwareVersion, "1.2");
    EXPECT_EQ(m_def.m_firmwareAddress, "");
    // With both a version and a file, the button is shown and the url becomes the new address.
    ASSERT_TRUE(Load("<device.info><firmware version=\"1.2\" file=\"fw.bin\" url=\"u\"/></device.info>"));
    EXPECT_EQ(m_view.m_firmwareButton, 1);
    EXPECT_EQ(m_def.m_firmwareAddress, "u");
}

// Catches effect entries built with wrong defaults, a stale effect list, or the slider maxima lost.
TEST_F(LayoutFixture, LightEffectsTakeTheLayoutDefaults) {
    // Five stale effects are seeded. Two info elements must replace them, and the other element
    // inside light must be ignored.
    m_def.m_lightModes.resize(5);
    ASSERT_TRUE(
        Load("<device.info><light rgb_keyboard=\"1\" default_mode=\"3\" default_brightness=\"4\" "
             "default_speed=\"2x\" brightness_max=\"5\" speed_max=\"6\">"
             "<info name=\"3001\" mode=\"4\" attribute=\"17\"/><other/><info name=\"3021\" mode=\"12\" "
             "attribute=\"512\"/></light></device.info>"));
    EXPECT_TRUE(m_def.m_perKeyRgb);
    EXPECT_EQ(m_def.m_defaultLightMode, 3);
    EXPECT_EQ(m_view.m_maxima, std::make_pair(5, 6));
    ASSERT_EQ(m_def.m_lightModes.size(), 2u);
    const LightModeRecord& music = m_def.m_lightModes[1];
    EXPECT_EQ(music.m_name, "3021");
    EXPECT_EQ(music.m_mode, 12);
    EXPECT_EQ(music.m_configFunc, 0x200);
    EXPECT_EQ(music.m_profile, 7);
    EXPECT_EQ(music.m_brightness, 4);
    // default_speed "2x" is read by its leading digits as 2.
    EXPECT_EQ(music.m_speed, 2);
    // Effects that the layout does not describe start coloured (1) with colour value 255, and the
    // direction, colour index, status and light id all start at 0.
    EXPECT_EQ(music.m_colorful, 1);
    EXPECT_EQ(music.m_colorValue, 255);
    EXPECT_EQ(music.m_direction + music.m_colorIndex + music.m_status + music.m_lightId, 0);
}

// Catches duplicate key codes dropped from the pictures, or maps keeping the first value.
TEST_F(LayoutFixture, KeysFillMapsMatrixAndPictures) {
    ASSERT_TRUE(
        Load("<device.info><Keyboard row_count=\"6\" col_count=\"21\"><KeyItems>"
             "<key code=\"0x1E\" name=\"1\" desc=\"one\" key_index=\"3\" light_index=\"9\" row_col=\"2#5\" "
             "rect=\"10#20#30#40\"/>"
             "<key code=\"1e\" name=\"again\" key_index=\"4\" light_index=\"8\" row_col=\"1-15\"/>"
             "<key code=\"AF\" row_col=\"9-01\"/><key name=\"no code\" row_col=\"0-0\"/>"
             "</KeyItems></Keyboard></device.info>"));
    // "0x1E" and "1e" are both code 0x1E. The second key's key_index 4 and light_index 8 overwrite
    // the first key's 3 and 9.
    EXPECT_EQ(m_def.m_keyPositions.at(0x1E), 4);
    EXPECT_EQ(m_def.m_lightPositions.at(0x1E), 8);
    // Code "AF" has no key_index attribute and maps to 0.
    EXPECT_EQ(m_def.m_keyPositions.at(0xAF), 0);
    EXPECT_EQ(m_def.m_keyMatrix[2][5], 0x1E);
    // Both row_col texts of the duplicate code are written into the matrix. "9-01" has row 9 and
    // is therefore left out.
    EXPECT_EQ(m_def.m_keyMatrix[1][15], 0x1E);
    EXPECT_EQ(m_def.m_keyMatrix[0][0], 0); // a key without code has code 0
    EXPECT_EQ(m_def.m_matrixRows, 6);
    const auto& items = m_view.m_items[KeyboardPicture::KeyAssignment];
    // All four items reach the picture, including the duplicate code and the key without a code.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].m_description, "one");
    // "10#20#30#40" gives right 10+30 = 40 and bottom 20+40 = 60.
    EXPECT_EQ(items[0].m_rect, (LayoutRect{10, 20, 40, 60}));
    EXPECT_EQ(items[1].m_name, "again");
    EXPECT_EQ(m_view.m_items[KeyboardPicture::Lighting].size(), 4u);
}

// Catches a failed load that wipes the previous layout, or a database left on the previous model.
TEST_F(LayoutFixture, BrokenOrMissingLayoutKeepsThePreviousState) {
    // This good load leaves flags 0x41 (macro off) and one key position. The two broken loads that
    // follow must leave both unchanged.
    ASSERT_TRUE(Load("<device.info><menu macro=\"0\" light_mode=\"0\"/><Keyboard><KeyItems>"
                     "<key code=\"4\" key_index=\"1\"/></KeyItems></Keyboard></device.info>"));
    // One text is not well-formed, and the other has the wrong root element.
    for (const char* broken : {"<device.info><menu macro=\"1\">", "<layout><menu macro=\"1\"/></layout>"}) {
        EXPECT_FALSE(Load(broken)) << broken;
        EXPECT_EQ(m_def.m_pageFlags, 0x41u);
        EXPECT_EQ(m_def.m_keyPositions.size(), 1u);
    }
    LayoutEnvironment environment;
    environment.m_keyboards = &m_keyboards;
    environment.m_moduleFolder = m_folder.Path();
    environment.m_switchDatabase = [this](const std::string& name) { m_switched.push_back(name); };
    // A type missing from the model list fails. The load still switches the database to an empty
    // name and records type 999, while the key maps from the last good load stay.
    EXPECT_FALSE(LoadKeyboardLayout(m_def, 999, environment));
    EXPECT_EQ(m_switched.back(), "");
    EXPECT_EQ(m_def.m_deviceType, 999);
    EXPECT_EQ(m_def.m_keyPositions.size(), 1u);
}

// Catches row/column texts read from the wrong characters or written outside the 8 x 32 matrix.
TEST(LayoutParsing, RowColAndRect) {
    struct RowColCase {
        const char* text;
        bool ok;
        int row, column;
    };
    // "#", "-" and "_" all separate row from column, and a leading zero in the column is accepted.
    // A row of 8 or more, a column of 32 or more, a non-number, a missing separator and an empty
    // text all fail.
    for (const RowColCase& c : std::initializer_list<RowColCase>{{"2#5", true, 2, 5},
                                                                 {"2-15", true, 2, 15},
                                                                 {"7_31", true, 7, 31},
                                                                 {"0-05", true, 0, 5},
                                                                 {"8-1", false, 0, 0},
                                                                 {"1-32", false, 0, 0},
                                                                 {"x-1", false, 0, 0},
                                                                 {"1-x", false, 0, 0},
                                                                 {"12", false, 0, 0},
                                                                 {"", false, 0, 0}}) {
        int row = -1, column = -1;
        EXPECT_EQ(ParseRowCol(c.text, row, column), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
    struct RectCase {
        const char* text;
        LayoutRect rect;
    };
    // The first two fields are the left and top position, and the last two are added to them as
    // width and height. In "a#2#3#4", "a" reads as 0, so right is 0+3 and bottom is 2+4. Shorter
    // texts do not fail and give the rectangles listed.
    for (const RectCase& c : std::initializer_list<RectCase>{{"10#20#30#40", {10, 20, 40, 60}},
                                                             {"5", {0, 0, 0, 5}},
                                                             {"1#2", {1, 0, 1, 2}},
                                                             {"a#2#3#4", {0, 2, 3, 6}},
                                                             {"", {0, 0, 0, 0}}})
        EXPECT_EQ(ParseKeyRect(c.text), c.rect) << c.text;
}

// Catches a shipped layout with keys outside the picture, shared table positions or colours that do not fit.
TEST(ShippedLayout, EveryKeyFitsPictureTablesAndMatrix) {
    DeviceCatalogue catalogue;
    ASSERT_TRUE(LoadDeviceCatalogue(kDataFolder + "config.xml", catalogue));
    RecordingView view;
    KeyboardDef def;
    LayoutEnvironment environment;
    environment.m_keyboards = &catalogue.m_keyboards;
    environment.m_moduleFolder = kDataFolder;
    environment.m_view = &view;
    ASSERT_TRUE(LoadKeyboardLayout(def, 201, environment));

    EXPECT_EQ(def.m_pageFlags & (kPageMacro | kPageLighting), kPageMacro | kPageLighting);
    const auto& keys = view.m_items[KeyboardPicture::KeyAssignment];
    ASSERT_GE(keys.size(), 105u);
    // The key positions map has one entry per code, so equal sizes mean no two shipped keys share
    // a code.
    EXPECT_EQ(def.m_keyPositions.size(), keys.size()); // no two keys share a code
    // 0xAF is the code that the name table calls FN.
    EXPECT_TRUE(def.m_keyPositions.count(0xAF));
    std::set<int> keyIndexes, lightIndexes;
    int matrixKeys = 0;
    for (const auto& [code, index] : def.m_keyPositions)
        keyIndexes.insert(index);
    for (const auto& [code, index] : def.m_lightPositions) {
        lightIndexes.insert(index);
        // Each light index must stay below 110, and the set sizes that follow require the key and
        // light indexes to be unique per key.
        EXPECT_LT(index, 110) << code;
    }
    EXPECT_EQ(keyIndexes.size(), keys.size());
    EXPECT_EQ(lightIndexes.size(), keys.size());
    for (const LayoutKeyItem& key : keys) {
        EXPECT_FALSE(key.m_name.empty()) << key.m_code;
        EXPECT_GE(key.m_rect.m_left, 0) << key.m_name;
        EXPECT_GE(key.m_rect.m_top, 0) << key.m_name;
        // Each key's rectangle must lie inside the picture size passed to SetKeyboardPicture, and
        // each key must have positive width.
        EXPECT_LE(key.m_rect.m_right, view.m_size.first) << key.m_name;
        EXPECT_LE(key.m_rect.m_bottom, view.m_size.second) << key.m_name;
        EXPECT_LT(key.m_rect.m_left, key.m_rect.m_right) << key.m_name;
    }
    for (int row = 0; row < kKeyMatrixRows; ++row) {
        for (int column = 0; column < kKeyMatrixColumns; ++column) {
            if (def.m_keyMatrix[row][column] == kNoKey) continue;
            ++matrixKeys;
            EXPECT_LT(row, def.m_matrixRows);
            EXPECT_LT(column, def.m_matrixColumns);
        }
    }
    // Each key occupies exactly one matrix cell, and each filled cell lies within the declared
    // rows and columns.
    EXPECT_EQ(matrixKeys, static_cast<int>(keys.size()));
}

// Catches an effect list missing a parameter kind, or an effect name with no text in a language file.
TEST(ShippedLayout, EffectsCoverEveryParameterKindWithNamedTexts) {
    KeyboardDef def;
    // Reads the layout file directly, with profile 1 and no view.
    ASSERT_TRUE(LoadKeyboardLayoutFile(def, kDataFolder + "layouts/mk71.xml", 1, nullptr));
    int kinds = 0;
    bool music = false;
    for (const LightModeRecord& effect : def.m_lightModes) {
        kinds |= effect.m_configFunc;
        music = music || effect.m_configFunc == 0x200;
    }
    // Each bit of 0x1BFF must appear in at least one effect's attribute.
    EXPECT_EQ(kinds & 0x1BFF, 0x1BFF);
    EXPECT_TRUE(music); // the music effect is recognised by its exact attribute

    SetModuleFolder(kDataFolder);
    // Each effect name is a text number that must exist in both language files. The language and
    // module folder are reset afterwards for later tests.
    for (int language : {1033, 2052}) {
        SetCurrentLanguage(language);
        for (const LightModeRecord& effect : def.m_lightModes)
            EXPECT_FALSE(LoadText(std::stoi(effect.m_name)).empty()) << language << " " << effect.m_name;
    }
    SetCurrentLanguage(1033);
    SetModuleFolder("");
}

// Catches a key name table shifted by one or naming usages that have no name.
TEST(KeyTables, KeyNames) {
    // The codes are USB HID keyboard usages. Usages 0x59 to 0x62 reuse the digit names "1" to "0",
    // so a name does not identify a single code. The cases with an empty name, including 0x104 and
    // -1 beyond the table, must come back empty.
    const std::pair<int, const char*> cases[] = {
        {0x04, "A"},         {0x1D, "Z"},    {0x1E, "1"},     {0x26, "9"},    {0x27, "0"},
        {0x2A, "backspace"}, {0x31, "\\"},   {0x35, "~`"},    {0x39, "CAPS"}, {0x3A, "F1"},
        {0x45, "F12"},       {0x48, "PASE"}, {0x4B, "PG UP"}, {0x52, "UP"},   {0x53, "NumLock"},
        {0x58, "Enter"},     {0x59, "1"},    {0x61, "9"},     {0x62, "0"},    {0x63, "."},
        {0x65, "MENU"},      {0xAF, "FN"},   {0xE0, "CTRL"},  {0xE6, "RALT"}, {0x32, ""},
        {0xE7, ""},          {0x03, ""},     {0x64, ""},      {0x104, ""},    {-1, ""},
    };
    for (const auto& [usage, name] : cases)
        EXPECT_EQ(GetKeyName(usage), name) << usage;
}

} // namespace
