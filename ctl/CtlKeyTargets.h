// molvanectl's names for keys and for what a key can be assigned to.
#pragma once

#include "ctl/CtlKeyNames.h"
#include "store/ProfileRecords.h"

#include <optional>
#include <string>
#include <vector>

struct LayoutKey;

// A parsed TARGET of "molvanectl key KEY TARGET".
struct KeyTarget {
    // What the key will do; Default and Disabled are the key menu's, the rest the assignment dialog's.
    KeyFunction m_function = KeyFunction::Default;
    // A choice of the key picker (a plain key or a media key) instead of the assignment dialog.
    bool m_picked = false;
    int m_value =
        0; // usage, media code, mouse value, shortcut or function number, macro or profile id (0: by name)
    int m_modifiers = 0; // ModifierBits of a combination
    std::string m_text;  // program path, address or text; the macro's or profile's name or id
};

// True for an address with a scheme ("https://x", "mailto:a@b") or that starts with a host name
// ("example.org/page").
bool LooksLikeAddress(const std::string& text);
// A key by the keyboard picture's name (any case), a key name of the HID key table, or its code.
std::optional<int> ParseKeyCode(const std::string& text, const std::vector<LayoutKey>& layout);
// "key:NAME", "combo:ctrl+shift+NAME", "media:NAME", "mouse:left", ...; nothing with `error` set
// when the target is not understood.
std::optional<KeyTarget> ParseKeyTarget(const std::string& text, const std::vector<LayoutKey>& layout,
                                        std::string& error);
// The media names "media:" takes, with their codes, in the picker's order.
const std::vector<std::pair<std::string, int>>& MediaNames();
