// The keymap is walked once at load: for every key and level of the layout group in use, the
// keysyms it gives and the modifiers that select that level. Levels needing anything but Shift and
// AltGr (Level3) are left out, and of several strokes for a keysym the one with fewer modifiers wins.
#include "keys/LayoutTyper.h"

#include "keys/IClipboard.h"
#include "keys/KeyCodeTranslation.h"
#include "keys/VHidev.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// HID keyboard-page usages of Left Shift and Right Alt. Type holds them down around a key whose
// stroke carries kShift or kAltGr.
constexpr int kLeftShiftUsage = 0xE1;
constexpr int kRightAltUsage = 0xE6;
// Example: XKB keycode 38 is evdev code 30. Load subtracts this before EvdevToHidUsage, and skips
// keycodes below 8.
constexpr uint32_t kEvdevOffset = 8; // XKB keycodes are evdev codes plus 8

// XKBLAYOUT and XKBVARIANT of the system's keyboard settings, as Debian-like systems keep them.
void ReadSystemLayout(std::string& layout, std::string& variant) {
    // A missing or unreadable file yields no lines, so layout and variant keep whatever the caller
    // passed in.
    std::ifstream in("/etc/default/keyboard");
    for (std::string line; std::getline(in, line);) {
        // Gives the text after `key=` when the line starts with it, with one pair of surrounding
        // double quotes removed. Any other line gives empty text, so it changes nothing.
        auto value = [&](const char* key) -> std::string {
            const std::string prefix = std::string(key) + "=";
            if (line.rfind(prefix, 0) != 0) return {};
            std::string text = line.substr(prefix.size());
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            return text;
        };
        // Only the first comma-separated entry is kept, and a later line for the same key
        // overrides an earlier one. Example: XKBLAYOUT="us,de" gives "us", and
        // XKBVARIANT=",nodeadkeys" gives an empty variant for that first layout.
        if (std::string v = value("XKBLAYOUT"); !v.empty()) layout = v.substr(0, v.find(','));
        if (std::string v = value("XKBVARIANT"); !v.empty()) variant = v.substr(0, v.find(','));
    }
}

// Decodes UTF-8; invalid bytes give U+FFFD, which no layout types.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte's high bits: 110xxxxx gives 2, 1110xxxx
        // gives 3 and 11110xxx gives 4. Continuation bytes (10xxxxxx) and bytes from 0xF8 up give
        // 0.
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        // A bad lead byte, or a sequence cut off by the end of the string, becomes one U+FFFD.
        // Decoding then resumes at the next byte.
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F keeps 5 bits for two bytes, 0x0F
        // keeps 4 for three, and 0x07 keeps 3 for four.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
            point = (point << 6) | (next & 0x3F);
        }
        // On a bad continuation byte only the lead byte is consumed, so the byte after it is
        // decoded afresh.
        points.push_back(valid ? point : 0xFFFD);
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

// Encodes the code points of a missing run back to UTF-8 for the clipboard paste. Points below
// 0x80 take 1 byte, below 0x800 take 2, below 0x10000 take 3, and the rest take 4.
std::string Utf8Of(const std::vector<char32_t>& points) {
    std::string text;
    for (char32_t p : points) {
        if (p < 0x80) {
            text += static_cast<char>(p);
        } else if (p < 0x800) {
            text += static_cast<char>(0xC0 | (p >> 6));
            text += static_cast<char>(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            text += static_cast<char>(0xE0 | (p >> 12));
            text += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (p & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (p >> 18));
            text += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (p & 0x3F));
        }
    }
    return text;
}

// The keymap and state the X server types with (what the desktop or setxkbmap set), where there is a
// server; both stay null otherwise.
void ServerKeymap(xkb_context* context, xkb_keymap*& keymap, xkb_state*& state) {
    // Without DISPLAY no connection is tried. Keymap and state then stay null, and Load falls back
    // to named layouts.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) return;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Extension setup answers 1 on success. Any other answer, or a failed connection, leaves the
    // keymap null.
    if (!xcb_connection_has_error(connection) &&
        xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                    nullptr) == 1) {
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device >= 0)
            keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // A keymap whose state could not be built is released, so the caller gets both objects or
        // neither.
        if (keymap != nullptr) state = xkb_x11_state_new_from_device(keymap, connection, device);
        if (keymap != nullptr && state == nullptr) {
            xkb_keymap_unref(keymap);
            keymap = nullptr;
        }
    }
    // The connection is closed on every path, including a connect that failed.
    xcb_disconnect(connection);
}

// The effective index combines the base, latched and locked groups. Without a state it is the
// first group, 0.
xkb_layout_index_t ActiveLayout(xkb_state* state) {
    return state != nullptr ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
}

uint32_t KeysymOf(char32_t point) {
    // Line ends and tabs are keys of their own, not the control characters' keysyms.
    if (point == U'\n' || point == U'\r') return XKB_KEY_Return;
    if (point == U'\t') return XKB_KEY_Tab;
    return xkb_utf32_to_keysym(point);
}

} // namespace

// Picks the keymap source, compiles it and fills m_strokes from it, then releases every xkb
// object. m_strokes is cleared only after a keymap and state exist, so a failed Load keeps the
// previous table and name.
bool LayoutTyper::Load(const std::string& layout, const std::string& variant) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return false;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::string name = layout, variantName = variant;
    // The server is asked only when no layout was given, so an explicit layout always compiles by
    // name.
    if (name.empty()) ServerKeymap(context, keymap, state);
    if (keymap != nullptr) {
        // The server's keymap is used as is. Its group name only feeds m_layout for messages, and
        // the variant is dropped for that reason.
        const char* group = xkb_keymap_layout_get_name(keymap, ActiveLayout(state));
        name = group != nullptr && *group ? group : "the X server's";
        variantName.clear();
    } else {
        if (name.empty()) {
            // XKB_DEFAULT_VARIANT is read only together with XKB_DEFAULT_LAYOUT.
            if (const char* env = std::getenv("XKB_DEFAULT_LAYOUT"); env && *env) {
                name = env;
                if (const char* v = std::getenv("XKB_DEFAULT_VARIANT")) variantName = v;
            } else {
                ReadSystemLayout(name, variantName);
            }
            if (name.empty()) name = "us";
        }
        xkb_rule_names names{};
        names.layout = name.c_str();
        names.variant = variantName.empty() ? nullptr : variantName.c_str();
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // A fresh state has no modifiers, so the key walk uses each key's first group.
        if (keymap != nullptr) state = xkb_state_new(keymap);
    }
    if (keymap == nullptr || state == nullptr) {
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return false;
    }
    // Level3 is taken as the Mod5 bit. When the keymap has no Mod5, kAltGr is never set, and masks
    // holding other bits are dropped by the rest check.
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_index_t level3 = xkb_keymap_mod_get_index(keymap, "Mod5");
    m_strokes.clear();
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        // Keycodes below 8 have no evdev code. A usage of 0 means the key has no HID counterpart,
        // and usages from 0xE0 up are the HID modifier keys.
        const int usage = key >= kEvdevOffset ? EvdevToHidUsage(static_cast<int>(key - kEvdevOffset)) : 0;
        if (usage == 0 || usage >= 0xE0) continue; // keys the virtual keyboard lacks, and modifiers
        // The group the server types with now, as it applies to this key.
        const xkb_layout_index_t group = xkb_state_key_get_layout(state, key);
        if (group == XKB_LAYOUT_INVALID) continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, group);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            // Only levels giving exactly one keysym are used; a level with none or several is
            // skipped.
            if (xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms) != 1) continue;
            xkb_mod_mask_t masks[8];
            // A level can be selected by several masks, and at most 8 are read here. An empty mask
            // means the level needs no modifier.
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, key, group, level, masks, 8);
            for (std::size_t m = 0; m < count; ++m) {
                xkb_mod_mask_t rest = masks[m];
                int modifiers = 0;
                // Example: Shift|Mod5 becomes kShift|kAltGr = 3 with rest 0 and is kept, while
                // Shift|Lock leaves Lock in rest and is dropped.
                if (shift != XKB_MOD_INVALID && (rest & (1u << shift))) {
                    modifiers |= kShift;
                    rest &= ~(1u << shift);
                }
                if (level3 != XKB_MOD_INVALID && (rest & (1u << level3))) {
                    modifiers |= kAltGr;
                    rest &= ~(1u << level3);
                }
                if (rest != 0) continue; // Lock, Ctrl or others: not a level to type with
                // Keys, levels and masks are visited in ascending order, and a stroke is replaced
                // only by one with strictly fewer modifier bits. Example: Shift alone (1 bit)
                // replaces Shift+AltGr (2 bits), while on a tie the lowest keycode and level stay.
                auto found = m_strokes.find(syms[0]);
                if (found == m_strokes.end() ||
                    std::popcount(static_cast<unsigned>(modifiers)) <
                        std::popcount(static_cast<unsigned>(found->second.modifiers)))
                    m_strokes[syms[0]] = Stroke{usage, modifiers};
            }
        }
    }
    // The table holds plain values, so nothing refers to the keymap after these releases.
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    m_layout = variantName.empty() ? name : name + "(" + variantName + ")";
    // m_layout is set even when no stroke was found and Load answers false.
    return !m_strokes.empty();
}

bool LayoutTyper::Lookup(char32_t codePoint, Stroke& stroke) const {
    // The code point goes through KeysymOf first, so '\n' and '\r' both find the Return key's
    // stroke.
    const auto found = m_strokes.find(KeysymOf(codePoint));
    if (found == m_strokes.end()) return false;
    stroke = found->second;
    return true;
}

LayoutTyper::Result LayoutTyper::Type(const std::string& utf8, VHidev& device, PacingClock& clock,
                                      IClipboard* clipboard) const {
    // Code points are handled in text order. A found stroke is pressed at once, while unfound ones
    // gather into a run that is pasted or dropped before the next typed character and at the end,
    // so output keeps the text's order.
    Result result;
    std::vector<char32_t> missing;
    auto flushMissing = [&] {
        if (missing.empty()) return;
        const int count = static_cast<int>(missing.size());
        // A whole run is counted together: when TypeText fails, every character of the run is
        // counted as skipped.
        if (clipboard != nullptr && device.TypeText(Utf8Of(missing), *clipboard, clock)) {
            result.pasted += count;
        } else {
            // The warning prints once per Type call, on the first skipped run.
            if (result.skipped == 0)
                std::fprintf(stderr,
                             "Molvane: the keyboard layout %s cannot type some characters of a text; "
                             "they are left out\n",
                             m_layout.c_str());
            result.skipped += count;
        }
        missing.clear();
    };
    for (char32_t point : CodePoints(utf8)) {
        Stroke stroke;
        if (!Lookup(point, stroke)) {
            missing.push_back(point);
            continue;
        }
        flushMissing();
        // Modifiers go down before the key and come up after it in reverse order. Example: for
        // kShift|kAltGr that is Shift, Right Alt, key down, key up, Right Alt up, Shift up.
        if (stroke.modifiers & kShift) device.SetKeyboardUsage(kLeftShiftUsage, true);
        if (stroke.modifiers & kAltGr) device.SetKeyboardUsage(kRightAltUsage, true);
        device.SetKeyboardUsage(stroke.usage, true);
        device.SetKeyboardUsage(stroke.usage, false);
        if (stroke.modifiers & kAltGr) device.SetKeyboardUsage(kRightAltUsage, false);
        if (stroke.modifiers & kShift) device.SetKeyboardUsage(kLeftShiftUsage, false);
        ++result.typed;
    }
    flushMissing();
    return result;
}
