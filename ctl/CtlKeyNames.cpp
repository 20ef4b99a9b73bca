// Key names, aliases and suggestions of molvanectl.
#include "ctl/CtlKeyNames.h"

#include "device/KeyUsageNames.h"
#include "device/KeyboardLayoutView.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// Lowercases ASCII letters only and leaves every other byte as it is, whatever the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Compares ASCII letters without regard to case and without copying; texts of different lengths
// never match.
bool SameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Letters take codes 0x04 to 0x1D and digits 0x1E to 0x27, followed by the fixed table. Each entry
// holds a code, its shown name and its aliases.
std::vector<CtlKeyName> BuildNames() {
    std::vector<CtlKeyName> names;
    for (int i = 0; i < 26; ++i) {
        static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                               "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                               "S", "T", "U", "V", "W", "X", "Y", "Z"};
        names.push_back({0x04 + i, kLetters[i], {}});
    }
    static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    // The digit "0" comes last, at 0x1E + 9 = 0x27.
    for (int i = 0; i < 10; ++i)
        names.push_back({0x1E + i, kDigits[i], {}});
    const std::vector<CtlKeyName> rest = {
        {0x28, "Enter", {"Return"}},
        {0x29, "Esc", {"Escape"}},
        {0x2A, "Backspace", {"BS"}},
        {0x2B, "Tab", {}},
        {0x2C, "Space", {"Spacebar"}},
        {0x2D, "Minus", {"-", "Dash"}},
        {0x2E, "Equal", {"=", "Equals"}},
        {0x2F, "LeftBracket", {"[", "LBracket"}},
        {0x30, "RightBracket", {"]", "RBracket"}},
        {0x31, "Backslash", {"\\"}},
        {0x33, "Semicolon", {";"}},
        {0x34, "Apostrophe", {"'", "Quote"}},
        {0x35, "Grave", {"`", "Backquote", "Tilde"}},
        {0x36, "Comma", {","}},
        {0x37, "Period", {".", "Dot"}},
        {0x38, "Slash", {"/"}},
        {0x39, "CapsLock", {"Caps"}},
        {0x3A, "F1", {}},
        {0x3B, "F2", {}},
        {0x3C, "F3", {}},
        {0x3D, "F4", {}},
        {0x3E, "F5", {}},
        {0x3F, "F6", {}},
        {0x40, "F7", {}},
        {0x41, "F8", {}},
        {0x42, "F9", {}},
        {0x43, "F10", {}},
        {0x44, "F11", {}},
        {0x45, "F12", {}},
        {0x46, "PrintScreen", {"PrtSc", "Print", "SysRq"}},
        {0x47, "ScrollLock", {"ScrLk"}},
        {0x48, "Pause", {"Break"}},
        {0x49, "Insert", {"Ins"}},
        {0x4A, "Home", {}},
        {0x4B, "PageUp", {"PgUp"}},
        {0x4C, "Delete", {"Del"}},
        {0x4D, "End", {}},
        {0x4E, "PageDown", {"PgDn"}},
        {0x4F, "Right", {"RightArrow"}},
        {0x50, "Left", {"LeftArrow"}},
        {0x51, "Down", {"DownArrow"}},
        {0x52, "Up", {"UpArrow"}},
        {0x53, "NumLock", {"Num"}},
        {0x54, "KPDivide", {"KPSlash", "KP/"}},
        {0x55, "KPMultiply", {"KPAsterisk", "KP*"}},
        {0x56, "KPMinus", {"KPSubtract", "KP-"}},
        {0x57, "KPPlus", {"KPAdd", "KP+"}},
        {0x58, "KPEnter", {}},
        {0x59, "KP1", {}},
        {0x5A, "KP2", {}},
        {0x5B, "KP3", {}},
        {0x5C, "KP4", {}},
        {0x5D, "KP5", {}},
        {0x5E, "KP6", {}},
        {0x5F, "KP7", {}},
        {0x60, "KP8", {}},
        {0x61, "KP9", {}},
        {0x62, "KP0", {}},
        {0x63, "KPPeriod", {"KPDot", "KPDecimal", "KP."}},
        {0x65, "Menu", {"Application", "Compose"}},
        {0xAF, "Fn", {}},
        // A bare "Ctrl" is the left one, as on the keyboard where both say so.
        {0xE0, "LCtrl", {"Ctrl", "LeftCtrl", "Control", "LControl"}},
        {0xE1, "LShift", {"Shift", "LeftShift"}},
        {0xE2, "LAlt", {"Alt", "LeftAlt"}},
        {0xE3, "LWin", {"Win", "LeftWin", "Super", "LSuper", "Meta"}},
        {0xE4, "RCtrl", {"RightCtrl", "RControl"}},
        {0xE5, "RShift", {"RightShift"}},
        {0xE6, "RAlt", {"RightAlt", "AltGr"}},
        {0xE7, "RWin", {"RightWin", "RSuper"}},
    };
    names.insert(names.end(), rest.begin(), rest.end());
    // Keeps the list in code order, which listings built on CtlKeyNames follow. Every code appears
    // once, so the unstable sort cannot reorder equal entries.
    std::sort(names.begin(), names.end(),
              [](const CtlKeyName& a, const CtlKeyName& b) { return a.m_code < b.m_code; });
    return names;
}

// Searches the built-in table linearly. It returns nullptr for codes the table skips, such as 0x32
// or 0x64.
const CtlKeyName* NameOf(int code) {
    for (const CtlKeyName& name : CtlKeyNames())
        if (name.m_code == code) return &name;
    return nullptr;
}

} // namespace

// Accepts decimal, or hex after 0x or 0X, and the whole text must be consumed. "12a" fails, and so
// does "0x", which is too short to count as hex, so from_chars reads "0" and stops at the x. Empty
// text and overflow also give nothing.
std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    if (first == last) return std::nullopt;
    auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Built once on first use, because a function-local static is initialised only once.
const std::vector<CtlKeyName>& CtlKeyNames() {
    static const std::vector<CtlKeyName> names = BuildNames();
    return names;
}

// Tries the built-in names and aliases first, then the layout labels, then GetKeyName for 1 to
// 255, and last a bare number. So "1" resolves to 0x1E even when a keypad label also reads "1",
// and "0x2C" reaches the number step and gives 44.
std::optional<int> KeyUsageByName(const std::string& text, const std::vector<LayoutKey>& layout) {
    for (const CtlKeyName& name : CtlKeyNames()) {
        if (SameName(text, name.m_name)) return name.m_code;
        for (const char* alias : name.m_aliases)
            if (SameName(text, alias)) return name.m_code;
    }
    for (const LayoutKey& key : layout)
        if (SameName(text, key.m_name)) return key.m_code;
    for (int usage = 1; usage < 256; ++usage)
        if (const std::string name = GetKeyName(usage); !name.empty() && SameName(text, name)) return usage;
    if (std::optional<int> number = ParseNumber(text); number && *number > 0 && *number < 256) return number;
    return std::nullopt;
}

// Tries the built-in name, then the layout label, then GetKeyName, and falls back to the decimal
// code. For example, 0x32 with no label and no name shows as "50".
std::string KeyDisplayName(int code, const std::vector<LayoutKey>& layout) {
    if (const CtlKeyName* name = NameOf(code)) return name->m_name;
    for (const LayoutKey& key : layout)
        if (key.m_code == code) return key.m_name;
    const std::string name = GetKeyName(code);
    return name.empty() ? std::to_string(code) : name;
}

// Collects the other spellings that resolve back to code, leaving out the shown name and any
// case-insensitive duplicates.
std::vector<std::string> KeyAliases(int code, const std::vector<LayoutKey>& layout) {
    std::vector<std::string> aliases;
    const std::string shown = KeyDisplayName(code, layout);
    auto add = [&](const std::string& alias) {
        if (SameName(alias, shown)) return;
        for (const std::string& known : aliases)
            if (SameName(alias, known)) return;
        // A label that names another key first (the keypad's "1") is not an alias of this one.
        if (KeyUsageByName(alias, layout) != code) return;
        aliases.push_back(alias);
    };
    if (const CtlKeyName* name = NameOf(code))
        for (const char* alias : name->m_aliases)
            add(alias);
    for (const LayoutKey& key : layout)
        if (key.m_code == code) add(key.m_name);
    return aliases;
}

// d[i][j] is the distance between the first i letters of x and the first j letters of y, so the
// table holds (|x|+1)·(|y|+1) entries.
int EditDistance(const std::string& a, const std::string& b) {
    // Insertions, deletions, substitutions and swaps of neighbours ("mosue") each count one.
    const std::string x = Lower(a), y = Lower(b);
    std::vector<std::vector<int>> d(x.size() + 1, std::vector<int>(y.size() + 1));
    for (size_t i = 0; i <= x.size(); ++i)
        d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= y.size(); ++j)
        d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= x.size(); ++i)
        for (size_t j = 1; j <= y.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one step taken from two rows back. For "mosue" against
            // "mouse", the swap at "su"/"us" gives a total of 1 instead of 2.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[x.size()][y.size()];
}

std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates) {
    // A third of the word may be wrong, at least one letter: "esacpe" finds "Escape", "zz" finds nothing.
    const int limit = std::max(1, static_cast<int>(word.size()) / 3);
    std::vector<std::pair<int, std::string>> near;
    for (const std::string& candidate : candidates) {
        // Each step changes the length by one at most: a name whose length is too far off is never
        // near, and skipping it spares a long argument the whole table of distances.
        const size_t gap =
            word.size() > candidate.size() ? word.size() - candidate.size() : candidate.size() - word.size();
        if (gap > static_cast<size_t>(limit)) continue;
        const int distance = EditDistance(word, candidate);
        if (distance > limit) continue;
        // Of several spellings that differ only in case, the first one in candidate order is kept.
        if (std::none_of(near.begin(), near.end(),
                         [&](const auto& n) { return SameName(n.second, candidate); }))
            near.emplace_back(distance, candidate);
    }
    // The stable sort keeps candidates at equal distance in the order they were given.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only the nearest: "porfiles" is one step from "profiles" and two from "profile".
    std::vector<std::string> names;
    // Keeps at most three names, all at the smallest distance found.
    for (size_t i = 0; i < near.size() && i < 3 && near[i].first == near[0].first; ++i)
        names.push_back(near[i].second);
    return names;
}

// Builds " (did you mean A?)", " (did you mean A or B?)" or " (did you mean A, B or C?)". It gives
// empty text when nothing is near, so callers can always append the result.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::vector<std::string> names = ClosestNames(word, candidates);
    if (names.empty()) return {};
    std::string text = " (did you mean ";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text + "?)";
}

// Lists the built-in names, each followed by its aliases, and then the layout labels. Duplicates
// may occur; ClosestNames drops them when suggesting.
std::vector<std::string> AllKeyNames(const std::vector<LayoutKey>& layout) {
    std::vector<std::string> names;
    for (const CtlKeyName& name : CtlKeyNames()) {
        names.push_back(name.m_name);
        names.insert(names.end(), name.m_aliases.begin(), name.m_aliases.end());
    }
    for (const LayoutKey& key : layout)
        names.push_back(key.m_name);
    return names;
}
