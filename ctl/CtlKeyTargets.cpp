// Key names and assignment targets of molvanectl.
#include "ctl/CtlKeyTargets.h"

#include "ctl/CtlKeyNames.h"

#include "device/KeyUsageNames.h"
#include "device/KeyboardLayoutView.h"
#include "keys/CustomKeyModel.h"

#include <cctype>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<int> UsageByName(const std::string& name, const std::vector<LayoutKey>& layout, bool) {
    return KeyUsageByName(name, layout);
}

std::optional<KeyTarget> ParseCombination(const std::string& combination,
                                          const std::vector<LayoutKey>& layout, std::string& error) {
    static const std::pair<const char*, int> kModifiers[] = {
        {"ctrl", MOD_CTRL}, {"shift", MOD_SHIFT}, {"alt", MOD_ALT}, {"win", MOD_WIN}, {"super", MOD_WIN}};
    KeyTarget target;
    target.m_function = KeyFunction::KeyCombination;
    size_t start = 0;
    for (;;) {
        const size_t plus = combination.find('+', start);
        const std::string part =
            combination.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // The last part is the key; a '+' key itself is written as the last character.
        if (plus == std::string::npos || plus + 1 == combination.size()) {
            const std::string keyName = plus == std::string::npos ? part : part + "+";
            std::optional<int> usage = UsageByName(keyName, layout, true);
            if (!usage) {
                error = "unknown key \"" + keyName + "\" in the combination" +
                        DidYouMean(keyName, AllKeyNames(layout)) +
                        "; molvanectl keys --all lists the key names";
                return std::nullopt;
            }
            target.m_value = *usage;
            return target;
        }
        bool known = false;
        for (const auto& [name, bit] : kModifiers)
            if (Lower(part) == name) {
                target.m_modifiers |= bit;
                known = true;
            }
        if (!known) {
            error = "unknown modifier \"" + part + "\" (ctrl, shift, alt, win)";
            return std::nullopt;
        }
        start = plus + 1;
    }
}

std::optional<int> MouseValue(const std::string& name) {
    static const std::pair<const char*, int> kButtons[] = {
        {"left", 1}, {"right", 3}, {"middle", 2}, {"4", 8}, {"5", 7}};
    for (const auto& [button, value] : kButtons)
        if (Lower(name) == button) return value;
    return std::nullopt;
}

} // namespace

bool LooksLikeAddress(const std::string& text) {
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]))) {
        bool scheme = true;
        for (size_t i = 1; i < colon; ++i) {
            const char c = text[i];
            scheme =
                scheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        }
        if (scheme && colon + 1 < text.size()) return true;
    }
    // A host name: labels of letters, digits and '-' joined by dots, at least two of them.
    const std::string host = text.substr(0, text.find_first_of("/?#"));
    const size_t port = host.find(':');
    const std::string name = host.substr(0, port);
    if (name.empty() || name.find('.') == std::string::npos || name.front() == '.' || name.back() == '.' ||
        name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

std::optional<int> ParseKeyCode(const std::string& text, const std::vector<LayoutKey>& layout) {
    return UsageByName(text, layout, true);
}

const std::vector<std::pair<std::string, int>>& MediaNames() {
    static const std::vector<std::pair<std::string, int>> names = {
        {"computer", 249}, {"calculator", 242}, {"email", 240},   {"player", 232},     {"playpause", 238},
        {"stop", 236},     {"previous", 237},   {"next", 239},    {"volumedown", 233}, {"volumeup", 234},
        {"mute", 235},     {"home", 241},       {"refresh", 246}, {"webstop", 245},    {"back", 243},
        {"forward", 244},  {"favorites", 248},  {"search", 247},
    };
    return names;
}

std::optional<KeyTarget> ParseKeyTarget(const std::string& text, const std::vector<LayoutKey>& layout,
                                        std::string& error) {
    KeyTarget target;
    if (text == "disable" || text == "default") {
        target.m_function = text == "disable" ? KeyFunction::Disabled : KeyFunction::Default;
        return target;
    }
    const size_t colon = text.find(':');
    const std::string kind = colon == std::string::npos ? text : text.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    target.m_text = value;
    auto number = [&](KeyFunction function, int low, int high) -> std::optional<KeyTarget> {
        std::optional<int> n = ParseNumber(value);
        if (!n || *n < low || *n > high) {
            error = kind + ": takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return std::nullopt;
        }
        target.m_function = function;
        target.m_value = *n;
        return target;
    };
    if (kind == "key") {
        std::optional<int> usage = UsageByName(value, layout, true);
        if (!usage || *usage >= 232) {
            error = "unknown key \"" + value + "\"" + DidYouMean(value, AllKeyNames(layout)) +
                    "; molvanectl keys --all lists the key names";
            return std::nullopt;
        }
        target.m_function = KeyFunction::KeyCombination;
        target.m_picked = true;
        target.m_value = *usage;
        return target;
    }
    if (kind == "combo") return ParseCombination(value, layout, error);
    if (kind == "media") {
        for (const auto& [name, code] : MediaNames())
            if (Lower(value) == name) {
                target.m_function = KeyFunction::KeyCombination;
                target.m_picked = true;
                target.m_value = code;
                return target;
            }
        std::vector<std::string> names;
        for (const auto& [name, code] : MediaNames())
            names.push_back(name);
        error = "unknown media key \"" + value + "\"" + DidYouMean(value, names) +
                "; molvanectl media lists them";
        return std::nullopt;
    }
    if (kind == "mouse") {
        if (std::optional<int> button = MouseValue(value)) {
            target.m_function = KeyFunction::Mouse;
            target.m_value = *button;
            return target;
        }
        error = "mouse: takes left, right, middle, 4 or 5";
        return std::nullopt;
    }
    if (kind == "shortcut") return number(KeyFunction::Shortcut, 1, 15);
    if (kind == "function") return number(KeyFunction::Further, 1, 7);
    if (kind == "macro" || kind == "profile") {
        if (value.empty()) {
            error = kind + ": needs an id or a name after the colon";
            return std::nullopt;
        }
        // A name is looked up by the caller, which knows the macros and profiles.
        target.m_function = kind == "macro" ? KeyFunction::Macro : KeyFunction::ProfileSwitch;
        const std::optional<int> id = ParseNumber(value);
        target.m_value = id && *id > 0 ? *id : 0;
        return target;
    }
    if (kind == "run" || kind == "url" || kind == "text") {
        if (colon == std::string::npos || value.empty()) {
            error = kind + ": needs something after the colon";
            return std::nullopt;
        }
        if (kind == "url" && !LooksLikeAddress(value)) {
            error =
                "url:" + value + ": not an address: give a scheme (https://...) or a host name (example.org)";
            return std::nullopt;
        }
        target.m_function = kind == "run"   ? KeyFunction::Program
                            : kind == "url" ? KeyFunction::WebAddress
                                            : KeyFunction::Text;
        return target;
    }
    error = "unknown target \"" + text + "\"" +
            DidYouMean(kind, {"key", "combo", "media", "mouse", "shortcut", "function", "macro", "run", "url",
                              "text", "profile", "disable", "default"}) +
            "; molvanectl key --help lists the targets";
    return std::nullopt;
}
