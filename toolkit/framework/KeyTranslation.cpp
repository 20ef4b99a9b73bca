// Key codes of the window system to virtual-key codes and set-1 scan codes.
#include "TavikUI/KeyTranslation.h"

#include "TavikUI/Messages.h"

#include <array>
#include <cstdint>

namespace TavikUI {

namespace {

constexpr int kNoCharacter = 1 << 30; // SDL marks key codes of keys without a character with this bit

// Virtual-key code, set-1 scan code, and whether the scan code carries the extended (E0) prefix.
struct Position {
    unsigned vk;
    unsigned scan;
    bool extended;
};

// By USB usage (SDL scan code): the key at that position on a US layout.
Position FromPosition(int usage) {
    // Indexed by usage minus 4, one entry for each letter from A to Z.
    static constexpr unsigned kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    static constexpr unsigned kF13Scan[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                              0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    static constexpr unsigned kKeypadScan[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    // Letters occupy usages 4..29; usage 4 gives 'A' with kLetterScan[0].
    if (usage >= 4 && usage <= 29)
        return {'A' + static_cast<unsigned>(usage - 4), kLetterScan[usage - 4], false};
    // Digits 1..9 occupy usages 30..38 with consecutive scan codes: usage 30 gives '1' and 0x02,
    // usage 38 gives '9' and 0x0A. '0' (usage 39) is in the switch below.
    if (usage >= 30 && usage <= 38)
        return {'1' + static_cast<unsigned>(usage - 30), 0x02u + (usage - 30), false};
    // F1..F10 occupy usages 58..67 from scan 0x3B, so usage 67 gives F10 with 0x44; F11 and F12
    // have separate scan codes and are handled in the switch.
    if (usage >= 58 && usage <= 67)
        return {VK_F1 + static_cast<unsigned>(usage - 58), 0x3Bu + (usage - 58), false};
    // F13..F24 occupy usages 104..115; their scan codes come from the twelve-entry kF13Scan.
    if (usage >= 104 && usage <= 115)
        return {VK_F13 + static_cast<unsigned>(usage - 104), kF13Scan[usage - 104], false};
    // Keypad 1..9 occupy usages 89..97; keypad 0 comes after them at 98 and is handled in the
    // switch.
    if (usage >= 89 && usage <= 97)
        return {VK_NUMPAD0 + 1 + static_cast<unsigned>(usage - 89), kKeypadScan[usage - 89], false};
    switch (usage) {
    case 39:
        return {'0', 0x0B, false};
    case 40:
        return {VK_RETURN, 0x1C, false};
    case 41:
        return {VK_ESCAPE, 0x01, false};
    case 42:
        return {VK_BACK, 0x0E, false};
    case 43:
        return {VK_TAB, 0x0F, false};
    case 44:
        return {VK_SPACE, 0x39, false};
    case 45:
        return {VK_OEM_MINUS, 0x0C, false};
    case 46:
        return {VK_OEM_PLUS, 0x0D, false};
    case 47:
        return {VK_OEM_4, 0x1A, false};
    case 48:
        return {VK_OEM_6, 0x1B, false};
    case 49:
        return {VK_OEM_5, 0x2B, false};
    // Usage 50 yields the same key as 49, so the reverse lookup gives 49 for scan 0x2B.
    case 50:
        return {VK_OEM_5, 0x2B, false};
    case 51:
        return {VK_OEM_1, 0x27, false};
    case 52:
        return {VK_OEM_7, 0x28, false};
    case 53:
        return {VK_OEM_3, 0x29, false};
    case 54:
        return {VK_OEM_COMMA, 0x33, false};
    case 55:
        return {VK_OEM_PERIOD, 0x34, false};
    case 56:
        return {VK_OEM_2, 0x35, false};
    case 57:
        return {VK_CAPITAL, 0x3A, false};
    case 68:
        // The function key after the tenth, whose scan code does not follow 0x44.
        return {VK_F1 + 10, 0x57, false};
    case 69:
        return {VK_F12, 0x58, false};
    case 70:
        return {VK_SNAPSHOT, 0x37, true};
    // Scroll Lock.
    case 71:
        return {VK_SCROLL, 0x46, false};
    case 72:
        // Pause shares scan 0x45 with Num Lock (usage 83) but is not extended, so the two fall
        // into different halves of the reverse table.
        return {VK_PAUSE, 0x45, false};
    case 73:
        return {VK_INSERT, 0x52, true};
    case 74:
        return {VK_HOME, 0x47, true};
    case 75:
        return {VK_PRIOR, 0x49, true};
    case 76:
        return {VK_DELETE, 0x53, true};
    case 77:
        return {VK_END, 0x4F, true};
    case 78:
        return {VK_NEXT, 0x51, true};
    case 79:
        return {VK_RIGHT, 0x4D, true};
    case 80:
        return {VK_LEFT, 0x4B, true};
    case 81:
        return {VK_DOWN, 0x50, true};
    case 82:
        return {VK_UP, 0x48, true};
    case 83:
        return {VK_NUMLOCK, 0x45, true};
    case 84:
        return {VK_DIVIDE, 0x35, true};
    case 85:
        return {VK_MULTIPLY, 0x37, false};
    case 86:
        return {VK_SUBTRACT, 0x4A, false};
    case 87:
        return {VK_ADD, 0x4E, false};
    case 88:
        // Keypad Enter has Return's scan code with the extended flag.
        return {VK_RETURN, 0x1C, true};
    case 98:
        return {VK_NUMPAD0, 0x52, false};
    case 99:
        return {VK_DECIMAL, 0x53, false};
    case 100:
        return {VK_OEM_102, 0x56, false};
    case 101:
        return {VK_APPS, 0x5D, true};
    case 103:
        return {0, 0x59, false}; // keypad '=' has no virtual-key code
    case 127:
        // Mute also appears at 262 with the same scan code; the reverse lookup gives 127.
        return {VK_VOLUME_MUTE, 0x20, true};
    case 128:
        return {VK_VOLUME_UP, 0x30, true};
    case 129:
        return {VK_VOLUME_DOWN, 0x2E, true};
    case 224:
        return {VK_CONTROL, 0x1D, false};
    case 225:
        return {VK_SHIFT, 0x2A, false};
    case 226:
        return {VK_MENU, 0x38, false};
    case 227:
        return {VK_LWIN, 0x5B, true};
    case 228:
        return {VK_CONTROL, 0x1D, true};
    case 229:
        return {VK_SHIFT, 0x36, false};
    case 230:
        return {VK_MENU, 0x38, true};
    case 231:
        return {VK_RWIN, 0x5C, true};
    // Media and browser keys SDL numbers beyond the keyboard page.
    case 258:
        return {VK_MEDIA_NEXT_TRACK, 0x19, true};
    case 259:
        return {VK_MEDIA_PREV_TRACK, 0x10, true};
    case 260:
        return {VK_MEDIA_STOP, 0x24, true};
    case 261:
        return {VK_MEDIA_PLAY_PAUSE, 0x22, true};
    case 262:
        return {VK_VOLUME_MUTE, 0x20, true};
    case 263:
        return {VK_LAUNCH_MEDIA_SELECT, 0x6D, true};
    case 264:
        return {VK_BROWSER_HOME, 0x32, true};
    case 265:
        return {VK_LAUNCH_MAIL, 0x6C, true};
    case 266:
        return {VK_LAUNCH_APP2, 0x21, true};
    case 267:
        return {VK_LAUNCH_APP1, 0x6B, true};
    case 268:
        return {VK_BROWSER_SEARCH, 0x65, true};
    case 269:
        // A second usage for browser home; the reverse lookup gives 264 for scan 0x32.
        return {VK_BROWSER_HOME, 0x32, true};
    case 270:
        return {VK_BROWSER_BACK, 0x6A, true};
    case 271:
        return {VK_BROWSER_FORWARD, 0x69, true};
    case 272:
        return {VK_BROWSER_STOP, 0x68, true};
    case 273:
        return {VK_BROWSER_REFRESH, 0x67, true};
    case 274:
        return {VK_BROWSER_FAVORITES, 0x66, true};
    default:
        // An unknown usage has no virtual key and scan code 0, which UsageOfScanCode skips.
        return {0, 0, false};
    }
}

// The virtual-key code a layout gives a key by its character, where the character decides it.
unsigned FromCharacter(int sym) {
    // Only lowercase letters are mapped; any other character not listed gives 0, leaving the
    // position's code in use.
    if (sym >= 'a' && sym <= 'z') return 'A' + static_cast<unsigned>(sym - 'a');
    if (sym >= '0' && sym <= '9') return static_cast<unsigned>(sym);
    switch (sym) {
    case ';':
        return VK_OEM_1;
    case '=':
        return VK_OEM_PLUS;
    case ',':
        return VK_OEM_COMMA;
    case '-':
        return VK_OEM_MINUS;
    case '.':
        return VK_OEM_PERIOD;
    case '/':
        return VK_OEM_2;
    case '`':
        return VK_OEM_3;
    case '[':
        return VK_OEM_4;
    case '\\':
        return VK_OEM_5;
    case ']':
        return VK_OEM_6;
    case '\'':
        return VK_OEM_7;
    default:
        return 0;
    }
}

} // namespace

// The scan code and extended flag always come from the key's position; only the virtual-key code
// may come from the character.
KeyStroke TranslateKey(int sym, int scancode) {
    const Position pos = FromPosition(scancode);
    KeyStroke k;
    k.scan = pos.scan;
    k.extended = pos.extended;
    // A character exists only for a positive code without the no-character bit.
    const bool has_character = sym > 0 && !(sym & kNoCharacter);
    const unsigned by_character = has_character ? FromCharacter(sym) : 0;
    // A Latin letter, digit or punctuation follows the layout (AZERTY's A is where QWERTY has Q); anything
    // else keeps the code of its position.
    k.vk = by_character ? by_character : pos.vk;
    // A character is recorded only when neither lookup found a virtual key, and only for printable
    // code points (not below 0x20, not DEL, not above 0x10FFFF).
    if (!k.vk && has_character && sym >= 0x20 && sym != 0x7F && sym <= 0x10FFFF)
        k.character = static_cast<wchar_t>(sym);
    return k;
}

// Returns 0 for a scan code of 256 or more, or for one that no usage produces.
int UsageOfScanCode(unsigned scan, bool extended) {
    // The inverse of the position table (SDL scan codes, which are the usages up to the media keys); where
    // two share a scan code the lower one stands for both.
    static const auto table = [] {
        std::array<std::array<uint16_t, 256>, 2> t{};
        // Usages are walked downwards so a lower usage overwrites a higher one with the same scan
        // code and flag.
        for (int usage = 300; usage > 0; --usage) {
            const Position pos = FromPosition(usage);
            if (pos.scan > 0 && pos.scan < 256)
                t[pos.extended ? 1 : 0][pos.scan] = static_cast<uint16_t>(usage);
        }
        return t;
    }();
    return scan < 256 ? table[extended ? 1 : 0][scan] : 0;
}

} // namespace TavikUI
