// Keyboard page logic: marks, key clicks, the context menu, the picker and the stored assignment.
#include "keys/KeyAssignmentService.h"

#include "keys/NameRules.h"
#include "platform/LanguageText.h"
#include "platform/TextIds.h"
#include "store/ProfileDatabase.h"

KeyAssignmentService::KeyAssignmentService(ProfileDatabase& database, IPlaybackArm& arm)
    : m_db(database), m_arm(arm) {}

// Delegates to IsCountedFunction; CountCountedAssignments uses it to decide which rows count
// toward kCountedLimit.
bool KeyAssignmentService::IsCounted(KeyFunction type) {
    return IsCountedFunction(type);
}

// Gives the text id for the title of a key's tooltip. Any type not listed gives 0, which
// ShowProfileKeys and SaveAndShowAssignment take to mean the mark gets no tip text.
int KeyAssignmentService::TipTitle(KeyFunction type) {
    switch (type) {
    case KeyFunction::Disabled:
        return TXT_DISABLE_KEY;
    case KeyFunction::KeyCombination:
    case KeyFunction::ExtendedKey:
        return TXT_TIP_KEY_REMAP;
    case KeyFunction::Macro:
        return TXT_MACRO_FUNCTION;
    case KeyFunction::Mouse:
        return TXT_MOUSE_FUNCTION;
    case KeyFunction::Further:
        return TXT_MULTIMEDIA_FUNCTION;
    case KeyFunction::Shortcut:
        return TXT_SHORTCUT_FUNCTION;
    case KeyFunction::Program:
        return TXT_RUN_PROGRAM;
    case KeyFunction::WebAddress:
        return TXT_OPEN_WEBSITE;
    case KeyFunction::Text:
        return TXT_TYPE_TEXT;
    default:
        return 0;
    }
}

// A macro shows its stored macro's display name, or the saved description when the macro cannot be
// loaded. A mouse function shows the text whose value matches. A shortcut's text id is
// kShortcutTextBase plus the value, e.g. value 3 gives kShortcutTextBase + 3.
std::string KeyAssignmentService::DisplayDescription(const KeyAssignmentRecord& row) const {
    switch (row.m_macroType) {
    case KeyFunction::Macro: {
        MacroRecord macro;
        if (m_db.LoadMacro(row.m_macroValue, macro)) return DisplayName(NamedList::Macros, macro.m_name);
        return row.m_macroDesc;
    }
    case KeyFunction::Mouse:
        for (const MouseButtonText& mouse : kMouseButtonTexts)
            if (mouse.value == row.m_macroValue) return LoadText(mouse.text);
        return row.m_macroDesc;
    case KeyFunction::Shortcut:
        return LoadText(kShortcutTextBase + row.m_macroValue);
    default:
        return row.m_macroDesc;
    }
}

// For a Program assignment, the extra row's parameter is shown when it loads and is not empty.
// Everything else falls back to DisplayDescription.
std::string KeyAssignmentService::FullDescription(const KeyAssignmentRecord& row) const {
    std::string description, parameter;
    int type = 0;
    if (row.m_macroType == KeyFunction::Program &&
        m_db.LoadKeyExtra(row.m_macroValue, description, parameter, type) && !parameter.empty())
        return parameter;
    return DisplayDescription(row);
}

std::vector<KeyAssignmentRecord> KeyAssignmentService::StoredAssignments() const {
    std::vector<KeyAssignmentRecord> rows;
    // Always reads layer 0, whatever m_layer holds.
    m_db.LoadKeyAssignments(m_profile, 0, rows);
    return rows;
}

CustomKeyModel KeyAssignmentService::AssignmentDialog(int keyCode, KeyFunction kind) const {
    return CustomKeyModel(m_db, keyCode, m_profile, kind);
}

void KeyAssignmentService::ShowProfileKeys(int profile) {
    m_profile = profile;
    // The picker check and marks are cleared before reloading, so a key whose assignment was
    // removed loses its mark. Marks are keyed by key code, so a later row for the same key
    // replaces an earlier one.
    SetPickerCheck(0, 0, 0);
    m_marks.clear();
    std::vector<KeyAssignmentRecord> rows;
    m_db.LoadKeyAssignments(profile, m_layer, rows);
    for (const KeyAssignmentRecord& row : rows) {
        KeyMark mark{row.m_keyCode, TipTitle(row.m_macroType), {}, row.m_macroType};
        if (mark.m_tipTitle != 0) mark.m_tipText = DisplayDescription(row);
        m_marks[row.m_keyCode] = mark;
    }
}

ServiceOutcome KeyAssignmentService::RefuseUnassignable() {
    m_selectedKey = -1;
    return ServiceOutcome::Refused(TXT_KEY_ASSIGNMENT_TITLE, TXT_KEY_NOT_ASSIGNABLE);
}

ServiceOutcome KeyAssignmentService::ClickKey(int keyCode) {
    // Both keys are set before any check, so a refused or ignored click still changes the current
    // key. The picker check is updated only for KeyCombination rows; for other keys it keeps its
    // previous value.
    m_currentKey = keyCode;
    m_selectedKey = keyCode;
    if (keyCode < 1) return ServiceOutcome::Ignored();
    if (keyCode == kUnassignableKey) return RefuseUnassignable();
    KeyAssignmentRecord row;
    if (m_db.LoadKeyAssignment(m_profile, m_layer, keyCode, row) &&
        row.m_macroType == KeyFunction::KeyCombination)
        SetPickerCheck(row.m_macroValue, row.m_macroValue2, row.m_macroValue3);
    return ServiceOutcome::Done();
}

ServiceOutcome KeyAssignmentService::MenuCommand(int command) {
    if (m_currentKey == kUnassignableKey) return RefuseUnassignable();
    switch (command) {
    case KEY_MENU_DEFAULT: {
        // Saving an empty record resets the key to its default; the save's result is not checked
        // here.
        SaveAndShowAssignment(KeyAssignmentRecord{});
        SetPickerCheck(0, 0, 0);
        return ServiceOutcome::Done();
    }
    case KEY_MENU_DISABLE: {
        KeyAssignmentRecord row;
        row.m_macroType = KeyFunction::Disabled;
        row.m_macroValue = 1;
        row.m_macroDesc = LoadText(TXT_DISABLE_KEY);
        if (SaveAndShowAssignment(row) < 1) return ServiceOutcome::Failed(m_db.Problem());
        SetPickerCheck(0, 0, 0);
        // The disabling stays stored even past the limit; the user is only told.
        if (CountCountedAssignments() > kCountedLimit)
            return ServiceOutcome::Warned(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT);
        return ServiceOutcome::Done();
    }
    case KEY_MENU_MACRO:
    case KEY_MENU_FUNCTION:
        if (m_currentKey < 1) return ServiceOutcome::Ignored();
        // The current key is left out of the count, so a key that already holds a counted function
        // can be reassigned at the limit. For example, with kCountedLimit counted rows stored, one
        // of them on this key, the count is one below the limit and the command goes ahead.
        if (CountCountedAssignments(m_currentKey) >= kCountedLimit)
            return ServiceOutcome::Refused(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT);
        return ServiceOutcome::Done();
    default:
        return ServiceOutcome::Ignored();
    }
}

ServiceOutcome KeyAssignmentService::PickerChoice(const std::optional<PickerItem>& chosen) {
    if (m_currentKey == kUnassignableKey) return RefuseUnassignable();
    // The limit is checked before the empty choice, so a dismissed picker at the limit still
    // reports the refusal.
    if (CountCountedAssignments(m_currentKey) >= kCountedLimit)
        return ServiceOutcome::Refused(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT);
    if (!chosen) return ServiceOutcome::Ignored();
    KeyAssignmentRecord row;
    row.m_macroType =
        chosen->m_value < kExtendedKeyValue ? KeyFunction::KeyCombination : KeyFunction::ExtendedKey;
    row.m_macroValue = chosen->m_value;
    row.m_macroValue2 = chosen->m_value2;
    row.m_macroValue3 = chosen->m_value3;
    row.m_macroDesc = chosen->m_description;
    return SaveAndShowAssignment(row) > 0 ? ServiceOutcome::Done() : ServiceOutcome::Failed(m_db.Problem());
}

// Profile, key and layer are stamped from the service's state. A failed save (id below 1) drops
// the key's mark, selection and picker check; a successful one replaces the mark. Playback is
// armed in both cases.
int KeyAssignmentService::SaveAndShowAssignment(KeyAssignmentRecord row) {
    row.m_profile = m_profile;
    row.m_keyCode = m_currentKey;
    row.m_fnLayer = m_layer;
    const int id = m_db.SaveKeyAssignment(row);
    if (id < 1) {
        m_marks.erase(row.m_keyCode);
        m_selectedKey = -1;
        SetPickerCheck(0, 0, 0);
    } else {
        KeyMark mark{row.m_keyCode, TipTitle(row.m_macroType), {}, row.m_macroType};
        // A disabled key gets a tooltip title but no tip text.
        if (row.m_macroType != KeyFunction::Disabled && mark.m_tipTitle != 0)
            mark.m_tipText = row.m_macroDesc;
        m_marks[row.m_keyCode] = mark;
        if (row.m_macroType == KeyFunction::KeyCombination || row.m_macroType == KeyFunction::ExtendedKey)
            SetPickerCheck(row.m_macroValue, row.m_macroValue2, row.m_macroValue3);
    }
    m_arm.ArmSoftwarePlayback();
    return id;
}

void KeyAssignmentService::AssignmentDialogApplied() {
    ShowProfileKeys(m_profile);
    m_arm.ArmSoftwarePlayback();
}

// An exceptKey of 0 counts every counted row of the current profile and layer.
int KeyAssignmentService::CountCountedAssignments(int exceptKey) const {
    std::vector<KeyAssignmentRecord> rows;
    m_db.LoadKeyAssignments(m_profile, m_layer, rows);
    int count = 0;
    for (const KeyAssignmentRecord& row : rows)
        if (IsCounted(row.m_macroType) && (exceptKey == 0 || row.m_keyCode != exceptKey)) ++count;
    return count;
}

void KeyAssignmentService::SetPickerCheck(int value, int value2, int value3) {
    // The description is left empty.
    m_pickerCheck = PickerItem{value, value2, value3, {}};
}
