// Types a text through the virtual keyboard by the active keyboard layout: each character's key
// is looked up in the XKB keymap and pressed with the Shift or AltGr it needs. Characters the
// layout cannot produce are pasted through the clipboard where there is one, else skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IClipboard;
class PacingClock;
class VHidev;

class LayoutTyper {
public:
    struct Stroke {
        int usage = 0;     // HID keyboard usage of the key
        int modifiers = 0; // HID modifier usages to hold: bit 1 Shift (0xE1), bit 2 AltGr (0xE6)
    };
    struct Result {
        int typed = 0;   // characters pressed as keys
        int pasted = 0;  // characters that went through the clipboard
        int skipped = 0; // characters nothing could produce
    };
    static constexpr int kShift = 1;
    static constexpr int kAltGr = 2;

    // Compiles the keymap of `layout` and `variant` (XKB names such as "de" and "nodeadkeys"). An
    // empty layout takes the X server's keymap and its active group where there is a server (DISPLAY),
    // else XKB_DEFAULT_LAYOUT (and XKB_DEFAULT_VARIANT), then the system's keyboard settings
    // (/etc/default/keyboard), then "us". False when no keymap could be built.
    bool Load(const std::string& layout = {}, const std::string& variant = {});
    const std::string& LayoutName() const { return m_layout; }
    // The key and modifiers that produce `codePoint`; false when the layout has none.
    bool Lookup(char32_t codePoint, Stroke& stroke) const;
    // Presses every character's key on `device`; runs the layout lacks are pasted through
    // `clipboard` (null: skipped, with one warning on standard error per text).
    Result Type(const std::string& utf8, VHidev& device, PacingClock& clock, IClipboard* clipboard) const;

private:
    std::map<uint32_t, Stroke> m_strokes; // by keysym, the simplest stroke of each
    std::string m_layout;
};
