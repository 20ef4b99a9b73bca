// Macro page logic: list, settings, event list, copy and paste, rename, recording, files.
#include "keys/MacroEditor.h"

#include "keys/ExchangeOutcome.h"
#include "keys/KeyAssignmentService.h"
#include "keys/KeyRecorder.h"
#include "keys/NameRules.h"
#include "keys/NamedItems.h"
#include "platform/LanguageText.h"
#include "platform/NumberText.h"
#include "platform/TextIds.h"
#include "store/MacroExchange.h"
#include "store/ProfileDatabase.h"

#include <algorithm>
#include <chrono>

// Database and arm are held by reference and must outlive the editor. An empty clockMs makes NowMs
// use steady_clock.
MacroEditor::MacroEditor(ProfileDatabase& database, IPlaybackArm& arm, std::function<int64_t()> clockMs)
    : m_db(database), m_arm(arm), m_clockMs(std::move(clockMs)) {}

MacroEditor::~MacroEditor() {
    // A live recorder is detached from the hook before the editor destroys it, so the owner stops
    // feeding it.
    if (m_recorder && m_recorderHook) (void)m_recorderHook(nullptr);
}

// Only differences between two calls are used, by RecordEvent, so the steady clock's arbitrary
// epoch does not matter.
int64_t MacroEditor::NowMs() const {
    if (m_clockMs) return m_clockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MacroEditor::SelectedMacroId() const {
    return SelectedItemId(m_items, m_selected);
}

int MacroEditor::IndexOf(int macroId) const {
    return IndexOfItem(m_items, macroId);
}

void MacroEditor::ApplyLanguage() {
    ShowNamesInLanguage(m_items, NamedList::Macros);
}

void MacroEditor::ClearPage() {
    // Only the lock-guarded event state is cleared; the settings fields keep their text until the
    // next ShowMacro.
    std::lock_guard guard(m_lock);
    m_events.clear();
    m_selectedEvent = -1;
}

void MacroEditor::AppendItem(int id, const std::string& storedName) {
    m_items.push_back({id, storedName, DisplayName(NamedList::Macros, storedName)});
}

// Selection, copy source and page are reset before reloading. With at least one macro the first is
// selected and shown; otherwise editing stays off.
void MacroEditor::LoadMacroList() {
    m_items.clear();
    m_selected = -1;
    m_copySource = 0;
    m_editingEnabled = false;
    ClearPage();
    std::vector<MacroRecord> macros;
    m_db.LoadMacros(macros);
    for (const MacroRecord& macro : macros)
        AppendItem(macro.m_macroId, macro.m_name);
    if (!m_items.empty()) {
        m_selected = 0;
        ShowMacro(m_items[0].m_id);
        m_editingEnabled = true;
    }
}

void MacroEditor::SelectIndex(int index) {
    // An index outside the list, such as -1, deselects and empties the page.
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        m_selected = -1;
        m_editingEnabled = false;
        ClearPage();
        return;
    }
    m_selected = index;
    m_editingEnabled = true;
    ShowMacro(m_items[index].m_id);
}

void MacroEditor::ShowMacro(int macroId) {
    // Fields start from defaults (1 play, recorded delays, 10 ms), so a macro that fails to load,
    // or stores a delay type outside 1..3, still shows valid settings. Showing any macro clears
    // the copy source, so CanPaste is false after a selection change.
    m_playTimesField = std::to_string(1);
    m_delayType = DELAY_RECORDED;
    m_delayTimeField = std::to_string(kDefaultFixedDelay);
    m_copySource = 0;
    MacroRecord macro;
    if (m_db.LoadMacro(macroId, macro)) {
        m_playTimesField = std::to_string(macro.m_playTimes);
        if (macro.m_delayType >= DELAY_RECORDED && macro.m_delayType <= DELAY_FIXED)
            m_delayType = macro.m_delayType;
        if (m_delayType == DELAY_FIXED) m_delayTimeField = std::to_string(macro.m_delayTime);
    }
    // Events are read from the database before the lock is taken, so the read does not hold up the
    // recording thread.
    std::vector<MacroEventRecord> events;
    m_db.LoadMacroEvents(macroId, events);
    std::lock_guard guard(m_lock);
    m_events = std::move(events);
    m_selectedEvent = -1;
}

void MacroEditor::SetDelayType(int type) {
    // Out-of-range types are ignored and the previous type stays.
    if (type >= DELAY_RECORDED && type <= DELAY_FIXED) m_delayType = type;
}

ServiceOutcome MacroEditor::SaveMacroSettings() {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Ignored();
    // The stored record is loaded first, so fields the page does not edit keep their stored
    // values.
    MacroRecord record;
    if (!m_db.LoadMacro(id, record)) return ServiceOutcome::Failed(m_db.Problem());
    int times = ParseDecimalInt(m_playTimesField);
    // Example: "150" stores 99 and "0" stores 1, and the field is rewritten to show the stored
    // number.
    if (times < 1 || times > kMaxPlayTimes) {
        times = std::clamp(times, 1, kMaxPlayTimes);
        m_playTimesField = std::to_string(times);
    }
    record.m_playTimes = times;
    record.m_delayType = m_delayType;
    // The fixed pause is stored as a pause, so it keeps a pause's bounds.
    record.m_delayTime = m_delayType == DELAY_FIXED
                             ? std::clamp(ParseDecimalInt(m_delayTimeField), 0, kMaxPauseMs)
                             : kDefaultFixedDelay;
    if (m_delayType == DELAY_FIXED) m_delayTimeField = std::to_string(record.m_delayTime);
    if (!m_db.UpdateMacroSettings(record)) return ServiceOutcome::Failed(m_db.Problem());
    // Playback is re-armed only after the database accepted the settings.
    m_arm.ArmSoftwarePlayback();
    return ServiceOutcome::Done();
}

std::string MacroEditor::UniqueName(const std::string& base) const {
    // Uniqueness is checked against shown names, which are the display forms of the stored names.
    std::vector<std::string> shown;
    for (const MacroListItem& item : m_items)
        shown.push_back(item.m_shownName);
    return MakeUniqueName(base, shown);
}

ServiceOutcome MacroEditor::NewMacro() {
    // The localized default name is made unique, then the new macro is appended, selected and
    // shown.
    const std::string name = UniqueName(LoadText(TXT_MACRO));
    const int id = m_db.CreateMacro(name);
    if (id <= 0) return ServiceOutcome::Failed(m_db.Problem());
    AppendItem(id, name);
    m_selected = static_cast<int>(m_items.size()) - 1;
    ShowMacro(id);
    m_editingEnabled = true;
    return ServiceOutcome::Done();
}

ServiceOutcome MacroEditor::DeleteSelectedMacro() {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Ignored();
    if (!m_db.DeleteMacro(id)) return ServiceOutcome::Failed(m_db.Problem());
    const int index = m_selected;
    m_items.erase(m_items.begin() + index);
    // A deleted copy source cannot be pasted any more.
    if (m_copySource == id) m_copySource = 0;
    ClearPage();
    // Deleting a macro can remove key assignments, so the key page of the current profile is
    // redrawn.
    if (m_keys) m_keys->ShowProfileKeys(m_keys->CurrentProfile());
    m_arm.ArmSoftwarePlayback();
    // The item before the deleted one, or the new first item when the first was deleted.
    SelectIndex(m_items.empty() ? -1 : std::max(0, index - 1));
    return ServiceOutcome::Done();
}

ServiceOutcome MacroEditor::Duplicate(int sourceId) {
    MacroRecord source;
    if (sourceId <= 0 || !m_db.LoadMacro(sourceId, source)) return ServiceOutcome::Ignored();
    // The copy is named after the source's stored name plus " -", made unique. It is appended
    // without changing the selection, and a source that no longer loads is ignored.
    const std::string name = UniqueName(source.m_name + " -");
    const int id = m_db.CopyMacro(sourceId, name);
    if (id <= 0) return ServiceOutcome::Failed(m_db.Problem());
    AppendItem(id, name);
    return ServiceOutcome::Done();
}

ServiceOutcome MacroEditor::CopyMacro() {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Ignored();
    // Copy remembers the source and duplicates it at once; each PasteMacro makes one more
    // duplicate of that source.
    m_copySource = id;
    return Duplicate(id);
}

ServiceOutcome MacroEditor::PasteMacro() {
    return Duplicate(m_copySource);
}

ServiceOutcome MacroEditor::EndMacroRename(const std::string& text) {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Ignored();
    MacroListItem& item = m_items[m_selected];
    const bool blank = IsBlankName(text);
    // On refusal or failure the shown name is rebuilt from the stored name, undoing the text typed
    // in place.
    if (blank || ContainsForbiddenWord(text)) {
        item.m_shownName = DisplayName(NamedList::Macros, item.m_storedName);
        return ServiceOutcome::Refused(TXT_RENAME, blank ? TXT_NAME_INVALID : TXT_NAME_FORBIDDEN);
    }
    if (!m_db.RenameMacro(id, text)) {
        item.m_shownName = DisplayName(NamedList::Macros, item.m_storedName);
        return ServiceOutcome::Failed(m_db.Problem());
    }
    // On success the raw text becomes the stored name, and the shown name is its display form.
    item.m_storedName = text;
    item.m_shownName = DisplayName(NamedList::Macros, text);
    return ServiceOutcome::Done();
}

std::vector<MacroEventRecord> MacroEditor::Events() const {
    // A copy is returned so callers can read it without the lock while recording appends.
    std::lock_guard guard(m_lock);
    return m_events;
}

// Example: with 5 events and shown 3, m_total is 5, m_lastShownDelay is event 2's pause, and
// m_added holds events 3 and 4. A `shown` past the end returns only m_total, which tells the view
// to reload.
MacroEventTail MacroEditor::EventsAfter(size_t shown) const {
    std::lock_guard guard(m_lock);
    MacroEventTail tail;
    tail.m_total = m_events.size();
    if (shown > m_events.size()) return tail;
    if (shown > 0) tail.m_lastShownDelay = m_events[shown - 1].m_delayTime;
    tail.m_added.assign(m_events.begin() + static_cast<ptrdiff_t>(shown), m_events.end());
    return tail;
}

int MacroEditor::EventDelay(int index) const {
    std::lock_guard guard(m_lock);
    return index >= 0 && index < static_cast<int>(m_events.size()) ? m_events[index].m_delayTime : 0;
}

int MacroEditor::SelectedEvent() const {
    std::lock_guard guard(m_lock);
    return m_selectedEvent;
}

void MacroEditor::SelectEvent(int index) {
    std::lock_guard guard(m_lock);
    // Any out-of-range index clears the selection to -1.
    m_selectedEvent = index >= 0 && index < static_cast<int>(m_events.size()) ? index : -1;
}

ServiceOutcome MacroEditor::MoveEventUp() {
    {
        std::lock_guard guard(m_lock);
        const int i = m_selectedEvent;
        // Index 0 cannot move up; the selection follows the moved event.
        if (i <= 0 || i >= static_cast<int>(m_events.size())) return ServiceOutcome::Ignored();
        std::swap(m_events[i], m_events[i - 1]);
        m_selectedEvent = i - 1;
    }
    // The save runs after the lock is released, because SaveEventList takes the non-recursive
    // mutex again through Events.
    return SaveEventList();
}

ServiceOutcome MacroEditor::MoveEventDown() {
    {
        std::lock_guard guard(m_lock);
        const int i = m_selectedEvent;
        if (i < 0 || i + 1 >= static_cast<int>(m_events.size())) return ServiceOutcome::Ignored();
        std::swap(m_events[i], m_events[i + 1]);
        m_selectedEvent = i + 1;
    }
    return SaveEventList();
}

ServiceOutcome MacroEditor::DeleteEvent() {
    {
        std::lock_guard guard(m_lock);
        const int i = m_selectedEvent;
        if (i < 0 || i >= static_cast<int>(m_events.size())) return ServiceOutcome::Ignored();
        m_events.erase(m_events.begin() + i);
        // The event that moved into the deleted slot is selected; deleting the last event clears
        // the selection.
        m_selectedEvent = i < static_cast<int>(m_events.size()) ? i : -1;
    }
    return SaveEventList();
}

ServiceOutcome MacroEditor::SetEventDelay(int index, int milliseconds) {
    {
        std::lock_guard guard(m_lock);
        if (index < 0 || index >= static_cast<int>(m_events.size())) return ServiceOutcome::Ignored();
        m_events[index].m_delayTime = std::clamp(milliseconds, 0, kMaxPauseMs);
    }
    return SaveEventList();
}

ServiceOutcome MacroEditor::AppendEvents(int pause, const std::vector<MacroEventRecord>& events) {
    if (SelectedMacroId() <= 0) return ServiceOutcome::Ignored();
    {
        std::lock_guard guard(m_lock);
        if (m_mode == RecordingMode::Recording) return ServiceOutcome::Ignored();
        if (pause != 0) {
            // A pause needs an event to carry it, so a nonzero pause on an empty list is ignored
            // even when events would be appended.
            if (m_events.empty()) return ServiceOutcome::Ignored();
            // The sum is taken in 64 bits so it cannot overflow. Example: a last pause of 30000
            // plus 2000 gives 32000, and the whole append is refused with the list untouched.
            const int64_t total = int64_t{m_events.back().m_delayTime} + pause;
            if (total < 0 || total > kMaxPauseMs) return ServiceOutcome::Ignored();
            m_events.back().m_delayTime = static_cast<int>(total);
        }
        m_events.insert(m_events.end(), events.begin(), events.end());
    }
    return SaveEventList();
}

bool MacroEditor::StoredMacro(int macroId, MacroRecord& record, std::vector<MacroEventRecord>& events) const {
    // Reads the database, not the working copy; events are loaded only once the record exists.
    if (!m_db.LoadMacro(macroId, record)) return false;
    m_db.LoadMacroEvents(macroId, events);
    return true;
}

ServiceOutcome MacroEditor::SaveEventList() {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Ignored();
    // Works on a copy: record ids are zeroed and indices renumbered 0..n-1, so the stored order
    // matches the list. The working copy itself keeps its old fields.
    std::vector<MacroEventRecord> list = Events();
    for (size_t n = 0; n < list.size(); ++n) {
        list[n].m_recordId = 0;
        list[n].m_macroId = id;
        list[n].m_recordIndex = static_cast<int>(n);
    }
    if (!m_db.ReplaceMacroEvents(id, list)) {
        // The stored list is unchanged: show it again rather than an edit that was not saved.
        std::vector<MacroEventRecord> stored;
        m_db.LoadMacroEvents(id, stored);
        std::lock_guard guard(m_lock);
        m_events = std::move(stored);
        // A selection past the reloaded list's end is cleared.
        if (m_selectedEvent >= static_cast<int>(m_events.size())) m_selectedEvent = -1;
        return ServiceOutcome::Failed(m_db.Problem());
    }
    // Playback is re-armed only after a successful write.
    m_arm.ArmSoftwarePlayback();
    return ServiceOutcome::Done();
}

ServiceOutcome MacroEditor::StartRecording() {
    if (SelectedMacroId() <= 0) return ServiceOutcome::Ignored();
    {
        std::lock_guard guard(m_lock);
        // Delay type and fixed pause are captured at start, so edits to the fields during
        // recording do not change the pauses. The fixed pause is clamped as SaveMacroSettings
        // does.
        m_recordDelayType = m_delayType;
        m_recordFixedDelay = m_delayType == DELAY_FIXED
                                 ? std::clamp(ParseDecimalInt(m_delayTimeField), 0, kMaxPauseMs)
                                 : kDefaultFixedDelay;
        m_hasPrevious = false;
        m_mode = RecordingMode::Recording;
    }
    m_editingEnabled = false;
    // An earlier recorder is detached from the hook before it is replaced.
    if (m_recorder && m_recorderHook) (void)m_recorderHook(nullptr);
    // The callback runs on the delivering thread. RecordEvent locks and unlocks by itself, so the
    // listener runs without the lock and may call EventsAfter.
    m_recorder = std::make_unique<KeyRecorder>([this](const CapturedInputEvent& event) {
        RecordEvent(event);
        if (m_recordListener) m_recordListener();
    });
    // With no hook, or a hook answering false, window keys feed the recorder through OnWindowKey.
    m_windowKeys = !(m_recorderHook && m_recorderHook(m_recorder.get()));
    return ServiceOutcome::Done();
}

void MacroEditor::RecordEvent(const CapturedInputEvent& event) {
    if (event.kind != CaptureKind::Keyboard) return;
    const int64_t now = NowMs();
    std::lock_guard guard(m_lock);
    if (m_mode != RecordingMode::Recording) return;
    // Example under recorded delays: the first event has elapsed 0, and events at 1000 and 1250 ms
    // give the earlier one a 250 ms pause. A gap above 31000 ms, or a clock going back, records
    // 31000.
    int64_t elapsed = 0;
    if (m_hasPrevious) {
        elapsed = now - m_previousEventMs;
        if (elapsed < 0 || elapsed > kMaxPauseMs) elapsed = kMaxPauseMs;
    }
    m_previousEventMs = now;
    m_hasPrevious = true;
    int pause = 0;
    if (m_recordDelayType == DELAY_FIXED)
        pause = m_recordFixedDelay;
    else if (m_recordDelayType == DELAY_RECORDED)
        pause = static_cast<int>(elapsed);
    // Each pause is written onto the previous event when the next one arrives, so the last
    // recorded event keeps the pause it was created with. A zero pause, as under DELAY_NONE,
    // leaves the previous event unchanged.
    if (pause != 0 && !m_events.empty()) m_events.back().m_delayTime = pause;
    MacroEventRecord record;
    record.m_type = event.released ? kEventReleased : kEventPressed;
    record.m_value = event.code;
    record.m_description = event.name;
    m_events.push_back(record);
}

ServiceOutcome MacroEditor::StopRecording() {
    // The recorder is detached and destroyed before the save, so no event arrives while the list
    // is written. The mode stays Recording until after the save.
    if (m_recorderHook) (void)m_recorderHook(nullptr);
    m_recorder.reset();
    ServiceOutcome saved = SaveEventList();
    {
        std::lock_guard guard(m_lock);
        m_mode = RecordingMode::Off;
        m_hasPrevious = false;
    }
    // Editing is re-enabled only when a macro is selected.
    m_editingEnabled = SelectedMacroId() > 0;
    return saved;
}

RecordingMode MacroEditor::Mode() const {
    std::lock_guard guard(m_lock);
    return m_mode;
}

bool MacroEditor::OnWindowKey(const WindowKeyEvent& event) {
    // Mode() releases the lock before dispatching, which OnCaptureInput needs because it locks
    // again.
    switch (Mode()) {
    case RecordingMode::Recording:
        if (!m_windowKeys || !m_recorder) return false;
        m_recorder->OnWindowKey(event);
        return true;
    case RecordingMode::SingleKeyCapture:
        // Only presses are captured, but releases are still reported as taken, so the window
        // ignores them too.
        if (!event.released) OnCaptureInput(DecodeWindowKey(event));
        return true;
    default:
        return false;
    }
}

ServiceOutcome MacroEditor::InsertKeyEvents(bool before) {
    const int id = SelectedMacroId();
    // Nothing is inserted until a key capture has filled the key field with a name and a positive
    // code.
    if (id <= 0 || m_keyFieldCode <= 0 || m_keyField.empty()) return ServiceOutcome::Ignored();
    {
        std::lock_guard guard(m_lock);
        if (m_mode == RecordingMode::Recording) return ServiceOutcome::Ignored();
        const int count = static_cast<int>(m_events.size());
        // Example: with selection 2 and before false, the press goes to 3, the release to 4, and 3
        // becomes selected. With no selection and before true, they go to 0 and 1.
        int at = m_selectedEvent < 0 ? (before ? 0 : count) : m_selectedEvent + (before ? 0 : 1);
        MacroEventRecord press;
        press.m_macroId = id;
        press.m_type = kEventPressed;
        press.m_value = m_keyFieldCode;
        press.m_description = m_keyField;
        MacroEventRecord release = press;
        release.m_type = kEventReleased;
        m_events.insert(m_events.begin() + at, {press, release});
        m_selectedEvent = at;
    }
    return SaveEventList();
}

ServiceOutcome MacroEditor::InsertDelay(bool before, int milliseconds) {
    if (SelectedMacroId() <= 0 || milliseconds <= 0) return ServiceOutcome::Ignored();
    {
        std::lock_guard guard(m_lock);
        if (m_mode == RecordingMode::Recording) return ServiceOutcome::Ignored();
        const int count = static_cast<int>(m_events.size());
        // The pause belongs to the event it follows.
        const int owner =
            m_selectedEvent < 0 ? (before ? -1 : count - 1) : m_selectedEvent - (before ? 1 : 0);
        if (owner < 0 || owner >= count) return ServiceOutcome::Ignored();
        int& pause = m_events[owner].m_delayTime;
        // The sum is clamped in 64 bits, so 30000 + 5000 gives 31000.
        pause = static_cast<int>(std::clamp<int64_t>(int64_t{pause} + milliseconds, 0, kMaxPauseMs));
    }
    return SaveEventList();
}

void MacroEditor::StartKeyCapture() {
    std::lock_guard guard(m_lock);
    // Refused while recording. Clearing the field sets the code to 0, which keeps InsertKeyEvents
    // ignored until a named keyboard event arrives.
    if (m_mode == RecordingMode::Recording) return;
    m_keyField.clear();
    m_keyFieldCode = 0;
    m_mode = RecordingMode::SingleKeyCapture;
}

void MacroEditor::OnCaptureInput(const CapturedInputEvent& event) {
    std::lock_guard guard(m_lock);
    if (m_mode != RecordingMode::SingleKeyCapture || event.kind != CaptureKind::Keyboard ||
        event.name.empty())
        return;
    // A later key overwrites an earlier one, so the field holds the last key pressed.
    m_keyField = event.name;
    m_keyFieldCode = event.code;
}

void MacroEditor::StopKeyCapture() {
    std::lock_guard guard(m_lock);
    if (m_mode == RecordingMode::SingleKeyCapture) m_mode = RecordingMode::Off;
}

ServiceOutcome MacroEditor::ImportMacro(const std::string& path) {
    const MacroImportResult result = ::ImportMacro(m_db, path);
    // A failed status becomes an outcome with the import title; a success is appended without
    // being selected.
    if (result.m_status != ExchangeStatus::Done)
        return ExchangeOutcome(result.m_status, TXT_IMPORT_MACRO_TITLE);
    AppendItem(result.m_macroId, result.m_name);
    if (m_selected < 0) m_editingEnabled = false;
    return ServiceOutcome::Done();
}

ServiceOutcome MacroEditor::ExportSelectedMacro(const std::string& path) {
    const int id = SelectedMacroId();
    if (id <= 0) return ServiceOutcome::Refused(TXT_EXPORT_MACRO_TITLE, TXT_SELECT_MACRO_FIRST);
    return ExchangeOutcome(::ExportMacro(m_db, id, path), TXT_EXPORT_MACRO_TITLE);
}

void MacroEditor::AppendCreated(const std::vector<MacroRecord>& macros) {
    // Each append selects and shows the new item, so after the loop the last one is selected; an
    // empty vector changes nothing.
    for (const MacroRecord& macro : macros) {
        AppendItem(macro.m_macroId, macro.m_name);
        SelectIndex(static_cast<int>(m_items.size()) - 1);
    }
}
