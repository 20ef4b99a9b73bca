// The macro page: the macro list, the selected macro's settings and event list, insertion,
// recording. A view over MacroEditor; what it cannot do itself (message boxes, file choosers,
// menus, the tab strip) it asks of the window through IPageHost.
#pragma once

#include "keys/CapturedInputEvent.h"
#include "platform/ServiceOutcome.h"

#include "TavikUI/Geometry.h"

#include <string>

namespace TavikUI {
class CRadioButton;
class CRecordList;
class DListBox;
class MButton;
class MComboBox;
class MEdit;
class MPanel;
class MText;
} // namespace TavikUI
class IPageHost;
class MacroEditor;

enum MacroPageId : unsigned {
    ID_MACRO_LIST_GROUND = 204,
    ID_EVENT_LIST_GROUND = 205,
    ID_MACRO_LIST_LABEL = 206,
    ID_MACRO_LIST = 207,
    ID_INSERT_LABEL = 208,
    ID_INSERT_WHERE = 209,
    ID_ENTRY_KEY = 210,
    ID_ENTRY_DELAY = 212,
    ID_KEY_FIELD = 213,
    ID_NUMBER_FIELD = 214,
    ID_INSERT_EVENT = 216,
    ID_NEW_MACRO = 217,
    ID_DELETE_MACRO = 218,
    ID_COPY_MACRO = 219,
    ID_IMPORT_MACRO = 220,
    ID_EXPORT_MACRO = 221,
    ID_RENAME_MACRO = 222,
    ID_PLAY_TIMES = 223,
    ID_PLAY_TIMES_LABEL = 224,
    ID_DELAY_RECORDED = 225,
    ID_DELAY_NONE = 226,
    ID_DELAY_FIXED = 227,
    ID_FIXED_DELAY = 228,
    ID_FIXED_DELAY_UNIT = 229,
    ID_START_RECORDING = 230,
    ID_STOP_RECORDING = 231,
    ID_MACRO_BACKGROUND = 232,
    ID_EVENTS_LABEL = 233,
    ID_EVENT_UP = 235,
    ID_EVENT_DOWN = 236,
    ID_EVENT_DELETE = 237,
    ID_RECORDING_NOTE = 238,
    ID_COLUMN_EVENT = 239,
    ID_COLUMN_ACTION = 240,
    ID_COLUMN_DELAY = 241,
    ID_EVENT_LIST = 242,
    ID_SAVE_EVENTS = 243,
};

// Commands of the macro list's menu, posted to the window as kMacroMenuMessage with the command.
enum MacroMenuCommand : unsigned { MENU_PASTE_MACRO = 610 };
inline constexpr unsigned kMacroMenuMessage = 1827;

class MacroPage {
public:
    MacroPage(TavikUI::MPanel& page, MacroEditor& editor, IPageHost& host);

    void Build();
    // Places the controls inside `area`, the page's rectangle in window pixels.
    void Layout(TavikUI::CRect area);
    // Captions and the macro names in the current language.
    void ApplyTexts();
    // Shows what the editor holds now (after a device load or a profile import).
    void Reload();

    bool Owns(unsigned id) const { return id >= ID_MACRO_LIST_LABEL && id <= ID_SAVE_EVENTS; }
    // A notification of one of this page's controls; true when handled.
    bool OnNotify(unsigned id, unsigned code, unsigned wparam, long lparam);
    void OnMenuCommand(unsigned command);
    // A key message of the window (WM_KEYDOWN, WM_KEYUP and their system forms, WM_CHAR): true when
    // the page took it for a recording or the key field's capture.
    bool OnWindowKey(unsigned msg, unsigned wparam, long lparam);
    // New events from the recording source (any thread posts this to the UI thread).
    void ShowRecordedEvents();

    // Commands of the screenshot script and the end-to-end test: "click ID" presses a control as a
    // click would, "select INDEX" picks a macro, "event INDEX" an event, "type TEXT" sends the keys of
    // letters and digits to the window, "state FILE" writes what the page shows (mode, macros, selected
    // macro's events).
    void OnAutomation(const std::string& command);

    TavikUI::CRecordList* EventList() const { return m_events; }
    TavikUI::DListBox* MacroList() const { return m_list; }

private:
    // Deletes the selected macro once the user agreed to a question naming the keys that play it.
    void DeleteAfterAsking();
    void ShowSelected();
    void ShowSettings();
    void LoadEvents();
    void FillList();
    void EnableEditing();
    void ShowEntryKind(bool key);
    void Run(const ServiceOutcome& outcome);
    void AfterEventEdit(const ServiceOutcome& outcome);
    void SaveSettings();
    void StartRecording();
    void StopRecording();
    void Import();
    void Export();
    void Insert();

    TavikUI::MPanel& m_page;
    MacroEditor& m_editor;
    IPageHost& m_host;
    TavikUI::DListBox* m_list = nullptr;
    TavikUI::CRecordList* m_events = nullptr;
    TavikUI::MComboBox* m_where = nullptr;
    TavikUI::CRadioButton* m_entryKey = nullptr;
    TavikUI::CRadioButton* m_entryDelay = nullptr;
    TavikUI::MEdit* m_keyField = nullptr;
    TavikUI::MEdit* m_numberField = nullptr;
    TavikUI::MEdit* m_playTimes = nullptr;
    TavikUI::CRadioButton* m_delayRadios[3] = {};
    TavikUI::MEdit* m_fixedDelay = nullptr;
    TavikUI::MButton* m_start = nullptr;
    TavikUI::MButton* m_stop = nullptr;
    TavikUI::MText* m_note = nullptr;
};
