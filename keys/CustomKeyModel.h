// The assignment dialog without its window: the choices of one function kind and the row that
// Apply stores for the dialog's key and profile.
#pragma once

#include "platform/ServiceOutcome.h"
#include "store/ProfileRecords.h"

#include <string>
#include <vector>

class ProfileDatabase;

// Modifier bits of a key combination (second value of a type 2 row).
enum ModifierBits { MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4, MOD_WIN = 8 };

struct AssignmentChoice {
    int m_value = 0;
    std::string m_text;
};

// What the combination field makes of the keys pressed while it has the focus: modifiers add up,
// any other key completes the combination; a modifier pressed after that starts a new one.
class KeyCombinationCapture {
public:
    // `virtualKey` as the window reports it; false for a key that has no HID usage.
    bool KeyDown(int virtualKey);
    void Clear();
    int Usage() const { return m_usage; }
    int Modifiers() const { return m_modifiers; }
    // The check boxes change the modifiers too.
    void SetModifier(int bit, bool on);
    // ModifierBits of a modifier key; 0 for other keys.
    static int ModifierOf(int virtualKey);

private:
    int m_usage = 0;
    int m_modifiers = 0;
    bool m_complete = false;
};

class CustomKeyModel {
public:
    static constexpr int kMaxPlayTimes = 99;

    CustomKeyModel(ProfileDatabase& database, int keyCode, int profile, KeyFunction kind);

    // The kinds the dialog's type box offers when it opens for `requested`: the macro dialog offers
    // macros only; the function dialog shortcuts first, then every other kind it can store.
    static std::vector<KeyFunction> OfferedKinds(KeyFunction requested);
    // The same dialog for another kind.
    CustomKeyModel WithKind(KeyFunction kind) const { return {*m_db, m_keyCode, m_profile, kind}; }
    KeyFunction Kind() const { return m_kind; }
    int KeyCode() const { return m_keyCode; }

    // Text id of the dialog title and of the function type shown in its type box.
    int TitleText() const;
    // The list of choices for kinds Macro, Mouse, Further, Shortcut and ProfileSwitch (empty for
    // the others), in the order the dialog lists them; the first is preselected.
    const std::vector<AssignmentChoice>& Choices() const { return m_choices; }

    // Stores the choice with value `value` (one of Choices()).
    ServiceOutcome ApplyChoice(int value);
    // How often macro `macroId` plays (1 when it is unknown).
    int MacroPlayTimes(int macroId) const;
    // Stores macro `macroId` for the key and its play times, held to 1 to 99.
    ServiceOutcome ApplyMacro(int macroId, int playTimes);
    // Stores a key combination: HID usage `usage` with ModifierBits `modifiers`.
    ServiceOutcome ApplyCombination(int usage, int modifiers);
    // Stores a program path, web address or text; refused when it is empty.
    ServiceOutcome ApplyText(const std::string& text);

    // "Shift + Ctrl + A": modifiers in the order Shift, Ctrl, Win, Alt, then the key name.
    static std::string CombinationText(int usage, int modifiers);

    // The key id stored by the last successful Apply; 0 before.
    int StoredKeyId() const { return m_storedKeyId; }

private:
    void FillChoices();
    ServiceOutcome Store(KeyFunction type, int value, int value2, const std::string& description);
    ServiceOutcome StoreExtra(const std::string& description, const std::string& parameter);

    ProfileDatabase* m_db; // a pointer, so a dialog can switch its model to another kind
    int m_keyCode;
    int m_profile;
    KeyFunction m_kind;
    std::vector<AssignmentChoice> m_choices;
    int m_storedKeyId = 0;
};
