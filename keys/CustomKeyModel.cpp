// Choices and stored rows of the assignment dialog's function kinds.
#include "keys/CustomKeyModel.h"

#include "device/KeyUsageNames.h"
#include "keys/KeyCodeTranslation.h"
#include "keys/NameRules.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"
#include "platform/WebAddress.h"
#include "store/ProfileDatabase.h"

#include <algorithm>
#include <filesystem>

// The cases see the code after NormaliseVirtualKey, not the raw code the window reported.
int KeyCombinationCapture::ModifierOf(int virtualKey) {
    switch (NormaliseVirtualKey(virtualKey)) {
    case 0xA0: // left and right Shift
    case 0xA1:
        return MOD_SHIFT;
    case 0xA2: // Ctrl
    case 0xA3:
        return MOD_CTRL;
    case 0xA4: // Alt
    case 0xA5:
        return MOD_ALT;
    case 0x5B: // the Windows keys
    case 0x5C:
        return MOD_WIN;
    default:
        return 0;
    }
}

bool KeyCombinationCapture::KeyDown(int virtualKey) {
    // A modifier pressed after a completed combination clears it first. Pressing Ctrl, then A,
    // then Shift leaves Shift alone, with no key.
    if (const int bit = ModifierOf(virtualKey)) {
        if (m_complete) Clear();
        m_modifiers |= bit;
        return true;
    }
    // The virtual key is turned into an evdev code and then into a HID usage. A key with no usage
    // comes out as 0 or less and is refused below.
    const int usage = EvdevToHidUsage(VirtualKeyToEvdev(NormaliseVirtualKey(virtualKey)));
    // The modifier usages themselves and the keys past the basic table make no combination key.
    if (usage <= 0 || usage >= 0xE0) return false;
    // A second non-modifier key replaces the first one and keeps the modifiers gathered so far.
    m_usage = usage;
    m_complete = true;
    return true;
}

void KeyCombinationCapture::Clear() {
    m_usage = 0;
    m_modifiers = 0;
    m_complete = false;
}

void KeyCombinationCapture::SetModifier(int bit, bool on) {
    // The key and the completed flag stay as they are, so ticking a box after the key keeps the
    // combination.
    m_modifiers = on ? (m_modifiers | bit) : (m_modifiers & ~bit);
}

CustomKeyModel::CustomKeyModel(ProfileDatabase& database, int keyCode, int profile, KeyFunction kind)
    : m_db(&database), m_keyCode(keyCode), m_profile(profile), m_kind(kind) {
    // The choices are read from the database once, here. WithKind builds a new model, which fills
    // its own list.
    FillChoices();
}

std::vector<KeyFunction> CustomKeyModel::OfferedKinds(KeyFunction requested) {
    // Macro is only ever offered alone. The function dialog's list of eight kinds never contains
    // it.
    if (requested == KeyFunction::Macro) return {KeyFunction::Macro};
    return {KeyFunction::Shortcut, KeyFunction::KeyCombination, KeyFunction::Mouse,
            KeyFunction::Further,  KeyFunction::Program,        KeyFunction::WebAddress,
            KeyFunction::Text,     KeyFunction::ProfileSwitch};
}

int CustomKeyModel::MacroPlayTimes(int macroId) const {
    int times = 0;
    // An unknown macro or a stored count below 1 gives 1. A stored 120 gives 99.
    if (!m_db->GetMacroPlayTimes(macroId, times) || times < 1) return 1;
    return std::min(times, kMaxPlayTimes);
}

ServiceOutcome CustomKeyModel::ApplyMacro(int macroId, int playTimes) {
    // The key row is stored through ApplyChoice before the play times are written. A refused or
    // ignored choice therefore leaves the macro's play times as they were.
    if (m_kind != KeyFunction::Macro) return ServiceOutcome::Ignored();
    ServiceOutcome outcome = ApplyChoice(macroId);
    if (!outcome.Ok()) return outcome;
    MacroRecord macro;
    if (!m_db->LoadMacro(macroId, macro)) return ServiceOutcome::Failed();
    // The value is held to 1..99: 0 becomes 1 and 150 becomes 99.
    macro.m_playTimes = std::clamp(playTimes, 1, kMaxPlayTimes);
    return m_db->UpdateMacroSettings(macro) ? ServiceOutcome::Done() : ServiceOutcome::Failed();
}

int CustomKeyModel::TitleText() const {
    switch (m_kind) {
    case KeyFunction::KeyCombination:
        return TXT_KEY_COMBINATION;
    case KeyFunction::Macro:
        return TXT_MACRO_FUNCTION;
    case KeyFunction::Mouse:
        return TXT_MOUSE_FUNCTION;
    case KeyFunction::Further:
        return TXT_MULTIMEDIA_FUNCTION;
    case KeyFunction::Program:
        return TXT_RUN_PROGRAM;
    case KeyFunction::WebAddress:
        return TXT_OPEN_WEBSITE;
    case KeyFunction::Text:
        return TXT_TYPE_TEXT;
    case KeyFunction::ProfileSwitch:
        return TXT_SWITCH_PROFILE;
    default:
        // Shortcut and any kind not listed above share the shortcut title.
        return TXT_SHORTCUT_FUNCTION;
    }
}

void CustomKeyModel::FillChoices() {
    switch (m_kind) {
    case KeyFunction::Macro: {
        std::vector<MacroRecord> macros;
        m_db->LoadMacros(macros);
        for (const MacroRecord& macro : macros)
            m_choices.push_back({macro.m_macroId, DisplayName(NamedList::Macros, macro.m_name)});
        break;
    }
    case KeyFunction::Shortcut:
        // The values run from 1 to kShortcutFunctionCount, and value i shows text id
        // kShortcutTextBase + i.
        for (int i = 1; i <= kShortcutFunctionCount; ++i)
            m_choices.push_back({i, LoadText(kShortcutTextBase + i)});
        break;
    case KeyFunction::Mouse:
        for (const MouseButtonText& mouse : kMouseButtonTexts)
            m_choices.push_back({mouse.value, LoadText(mouse.text)});
        break;
    case KeyFunction::Further:
        // Value 1 shows the text TXT_MEDIA_PLAY_PAUSE, and each later value shows the next text
        // id.
        for (int i = 1; i <= kFurtherFunctionCount; ++i)
            m_choices.push_back({i, LoadText(TXT_MEDIA_PLAY_PAUSE + i - 1)});
        break;
    case KeyFunction::ProfileSwitch: {
        std::vector<ProfileRecord> profiles;
        m_db->LoadProfiles(profiles);
        for (const ProfileRecord& profile : profiles)
            m_choices.push_back({profile.m_profileId, DisplayName(NamedList::Profiles, profile.m_name)});
        break;
    }
    default:
        break;
    }
}

ServiceOutcome CustomKeyModel::Store(KeyFunction type, int value, int value2,
                                     const std::string& description) {
    KeyAssignmentRecord row;
    row.m_profile = m_profile;
    row.m_keyCode = m_keyCode;
    row.m_fnLayer = 0;
    row.m_macroType = type;
    row.m_macroValue = value;
    row.m_macroValue2 = value2;
    row.m_macroDesc = description;
    // Every row goes to function layer 0. The id returned is above 0 on success, and it is kept as
    // StoredKeyId.
    m_storedKeyId = m_db->SaveKeyAssignment(row);
    return m_storedKeyId > 0 ? ServiceOutcome::Done() : ServiceOutcome::Failed(m_db->Problem());
}

ServiceOutcome CustomKeyModel::ApplyChoice(int value) {
    const AssignmentChoice* choice = nullptr;
    // There is no break, so when two choices share a value the last one wins. A value not in the
    // list gives Ignored.
    for (const AssignmentChoice& c : m_choices)
        if (c.m_value == value) choice = &c;
    if (choice == nullptr) return ServiceOutcome::Ignored();
    if (m_kind == KeyFunction::Macro) {
        std::vector<MacroEventRecord> events;
        // A macro with no events can't be assigned, and the user is told why.
        if (m_db->LoadMacroEvents(value, events) == 0)
            return ServiceOutcome::Refused(TXT_MACRO_FUNCTION, TXT_MACRO_HAS_NO_EVENTS);
    }
    if (m_kind == KeyFunction::ProfileSwitch) {
        std::string stored;
        // A profile deleted meanwhile is stored nameless; the key then switches to nothing.
        (void)m_db->GetProfileName(value, stored);
        // A profile switch is stored as an extra row. Its description is the profile's name and
        // its parameter is the profile id in decimal, so profile 3 stores "3".
        return StoreExtra(stored, std::to_string(value));
    }
    // Mouse, Further and Shortcut rows store the choice value itself, with the shown text as the
    // description.
    return Store(m_kind, value, 0, choice->m_text);
}

std::string CustomKeyModel::CombinationText(int usage, int modifiers) {
    static constexpr struct {
        int bit;
        const char* name;
    } kOrder[] = {{MOD_SHIFT, "Shift"}, {MOD_CTRL, "Ctrl"}, {MOD_WIN, "Win"}, {MOD_ALT, "Alt"}};
    std::string prefix;
    for (const auto& modifier : kOrder)
        if (modifiers & modifier.bit) prefix += (prefix.empty() ? "" : " + ") + std::string(modifier.name);
    const std::string key = GetKeyName(usage);
    return prefix.empty() ? key : prefix + " + " + key;
}

ServiceOutcome CustomKeyModel::ApplyCombination(int usage, int modifiers) {
    if (m_kind != KeyFunction::KeyCombination) return ServiceOutcome::Ignored();
    // Only usages from 1 to 231 are accepted.
    if (usage <= 0 || usage >= 232) return ServiceOutcome::Refused(TXT_KEY_COMBINATION, TXT_FILL_IN_FIRST);
    // Only the four modifier bits are stored, so 0x13 is stored as 3 (Ctrl and Shift). The text
    // tests those same bits, so it matches what is stored.
    return Store(KeyFunction::KeyCombination, usage, modifiers & (MOD_CTRL | MOD_SHIFT | MOD_ALT | MOD_WIN),
                 CombinationText(usage, modifiers));
}

ServiceOutcome CustomKeyModel::ApplyText(const std::string& text) {
    if (m_kind != KeyFunction::Program && m_kind != KeyFunction::WebAddress && m_kind != KeyFunction::Text)
        return ServiceOutcome::Ignored();
    if (text.empty()) return ServiceOutcome::Refused(TitleText(), TXT_FILL_IN_FIRST);
    if (m_kind == KeyFunction::Program) {
        // "/usr/bin/gimp" gets the label "gimp". A path whose filename part is empty falls back to
        // the whole text. The full path always goes into the parameter.
        std::string label = std::filesystem::path(text).filename().string();
        return StoreExtra(label.empty() ? text : label, text);
    }
    // Only the web-address kind is checked with AddressKeyUrl.
    if (m_kind == KeyFunction::WebAddress && !AddressKeyUrl(text))
        return ServiceOutcome::Refused(TitleText(), TXT_NOT_A_WEB_ADDRESS);
    // Typed text is stored as the description, with an empty parameter.
    return StoreExtra(text, "");
}

ServiceOutcome CustomKeyModel::StoreExtra(const std::string& description, const std::string& parameter) {
    // The extra row is tagged with the kind's number. The key row then points at it through its
    // id, stored as the key's value.
    const int extraId = m_db->InsertKeyExtra(description, parameter, static_cast<int>(m_kind));
    if (extraId <= 0) return ServiceOutcome::Failed(m_db->Problem());
    return Store(m_kind, extraId, 0, description);
}
