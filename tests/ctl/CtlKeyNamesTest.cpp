// molvanectl's key names: aliases, case, the main block before the keypad, left and right
// modifiers apart, and the closest names for a misspelt one.
#include "ctl/CtlKeyNames.h"
#include "device/KeyboardLayoutView.h"

#include <gtest/gtest.h>

namespace {

// The picture's labels that several keys share, as the shipped layout has them.
const std::vector<LayoutKey> kLayout = {
    {0x29, "Esc", "Escape"},     {0x1E, "1", "1 and !"},          {0x59, "1", "Keypad 1 and End"},
    {0x28, "Enter", "Enter"},    {0x58, "Enter", "Keypad Enter"}, {0x2D, "- _", "Minus"},
    {0x56, "-", "Keypad minus"}, {0xE0, "Ctrl", "Left Ctrl"},     {0xE4, "Ctrl", "Right Ctrl"},
    {0x2E, "= +", "Equals"},     {0x35, "~ `", "Grave"},          {0x39, "Caps", "Caps Lock"},
};

} // namespace

// Catches an alias or spelling that finds no key or the wrong one, a keypad key taken for the main
// block's (or the reverse), and case mattering.
TEST(CtlKeyNames, NamesAliasesAndLabelsFindTheirKey) {
    const struct {
        const char* name;
        std::optional<int> code;
    } cases[] = {
        {"CapsLock", 0x39},
        {"capslock", 0x39},
        {"Caps", 0x39},
        {"Escape", 0x29},
        {"ESC", 0x29},
        {"Insert", 0x49},
        {"Delete", 0x4C},
        {"PageUp", 0x4B},
        {"pagedown", 0x4E},
        {"Equal", 0x2E},
        {"=", 0x2E},
        {"= +", 0x2E},
        {"LeftBracket", 0x2F},
        {"[", 0x2F},
        {"Grave", 0x35},
        {"`", 0x35},
        {"~ `", 0x35},
        {"LCtrl", 0xE0},
        {"rctrl", 0xE4},
        {"Ctrl", 0xE0},
        {"LShift", 0xE1},
        {"RShift", 0xE5},
        {"KP1", 0x59},
        {"kp9", 0x61},
        {"KPEnter", 0x58},
        {"KPMinus", 0x56},
        {"1", 0x1E},
        {"Enter", 0x28},
        {"-", 0x2D},
        {".", 0x37},
        {"/", 0x38},
        {"0x3A", 0x3A},
        {"58", 58},
        {"Nope", std::nullopt},
        {"0x100", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyUsageByName(c.name, kLayout), c.code) << c.name;
}

// Catches output that names both Ctrl keys alike, or a keypad key by the main block's label, and
// an alias list offering a label that finds another key.
TEST(CtlKeyNames, OutputNamesTellKeysApart) {
    const struct {
        int code;
        const char* name;
    } shown[] = {{0xE0, "LCtrl"}, {0xE4, "RCtrl"},   {0x59, "KP1"},
                 {0x1E, "1"},     {0x58, "KPEnter"}, {0x29, "Esc"}};
    for (const auto& c : shown)
        EXPECT_EQ(KeyDisplayName(c.code, kLayout), c.name) << c.code;
    const std::vector<std::string> keypadOne = KeyAliases(0x59, kLayout);
    EXPECT_EQ(std::count(keypadOne.begin(), keypadOne.end(), "1"), 0);
    const std::vector<std::string> escape = KeyAliases(0x29, kLayout);
    EXPECT_NE(std::find(escape.begin(), escape.end(), "Escape"), escape.end());
    for (const CtlKeyName& name : CtlKeyNames())
        EXPECT_EQ(KeyUsageByName(name.m_name, kLayout), name.m_code) << name.m_name << " is not unique";
}

// Catches suggestions that miss a swapped or dropped letter, offer far-off names, or ignore case, and
// a long argument measured against every name in full (a minute and a half for 128 KiB against the
// key names).
TEST(CtlKeyNames, DidYouMeanOffersTheClosestNames) {
    const std::vector<std::string> commands = {"devices", "profiles", "profile", "keys",
                                               "key",     "macros",   "macro"};
    const struct {
        std::string word;
        std::vector<std::string> closest;
    } cases[] = {
        {"porfiles", {"profiles"}}, {"PROFILS", {"profiles", "profile"}},
        {"macor", {"macro"}},       {"zzz", {}},
        {"devcies", {"devices"}},   {"profiles" + std::string(128 * 1024, 's'), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosestNames(c.word, commands), c.closest) << c.word;
    EXPECT_EQ(DidYouMean("Escpe", AllKeyNames(kLayout)), " (did you mean Escape?)");
    EXPECT_EQ(DidYouMean("qqqq", AllKeyNames(kLayout)), "");
    EXPECT_EQ(DidYouMean("Escape" + std::string(128 * 1024, 'e'), AllKeyNames(kLayout)), "");
}
