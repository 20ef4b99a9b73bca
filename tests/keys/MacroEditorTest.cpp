// Macro page rules against a real database file, with recording fed by the recording source.
#include "keys/MacroEditor.h"
#include "keys/KeyAssignmentService.h"
#include "keys/KeyRecorder.h"
#include "platform/TextIds.h"
#include "tests/keys/ServiceTestSupport.h"
#include "tests/store/FullDiskVfs.h"

#include <functional>

namespace {

class MacroEditorTest : public ServiceFixture {
protected:
    // Names are read from the database rather than from the editor, so each check sees what was
    // actually stored, in the order the database returns them.
    std::vector<std::string> StoredNames() {
        std::vector<MacroRecord> macros;
        m_db.LoadMacros(macros);
        std::vector<std::string> names;
        for (const MacroRecord& m : macros)
            names.push_back(m.m_name);
        return names;
    }
    // Events come straight from storage for the given macro id, bypassing whatever list the editor
    // holds in memory.
    std::vector<MacroEventRecord> StoredEvents(int id) {
        std::vector<MacroEventRecord> events;
        m_db.LoadMacroEvents(id, events);
        return events;
    }
    // Key `code` down then up through the recording source, `gapMs` apart.
    void Tap(int usage, int64_t gapMs) {
        // The clock moves before the press and again before the release, so with a gap of 120 the
        // press is stored 120 ms after the previous event and the release 120 ms after the press;
        // the second field of the key marks a release, the third an auto-repeat.
        m_now += gapMs;
        m_editor.Recorder()->OnWindowKey({usage, false, false});
        m_now += gapMs;
        m_editor.Recorder()->OnWindowKey({usage, true, false});
    }

    // Declared before m_editor so it is initialised first; the editor's clock lambda reads it
    // through this, and the starting value of 1000 keeps recorded times away from zero.
    int64_t m_now = 1000;
    // The editor shares the fixture's database and m_arm, and asks the lambda for the current
    // time, so tests control every recorded gap by moving m_now.
    MacroEditor m_editor{m_db, m_arm, [this] { return m_now; }};
};

// Catches default names colliding, and duplicates not named " - 1", " - 2" or missing events.
TEST_F(MacroEditorTest, NewAndDuplicateNames) {
    // The first two macros get the default names "Macro 1" and "Macro 2", and each new macro
    // becomes the selected one.
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    EXPECT_EQ(m_editor.SelectedIndex(), 1);
    m_editor.SelectIndex(0);
    MacroEventRecord event;
    event.m_macroId = m_editor.SelectedMacroId();
    event.m_type = 2;
    event.m_value = 65;
    event.m_delayTime = 40;
    event.m_description = "A";
    // The event goes into the database directly, not through the editor, so the copy has to pick
    // it up from storage.
    m_db.InsertMacroEvent(event);
    m_editor.SelectIndex(0);
    // Both CopyMacro and PasteMacro store a new macro: one copy and one paste leave four names,
    // the two duplicates of "Macro 1" numbered " - 1" and " - 2".
    ASSERT_TRUE(m_editor.CopyMacro().Ok());
    EXPECT_TRUE(m_editor.CanPaste());
    ASSERT_TRUE(m_editor.PasteMacro().Ok());
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Macro 1", "Macro 2", "Macro 1 - 1", "Macro 1 - 2"}));
    // The last item is the pasted duplicate; its single event must carry the original's delay of
    // 40 and description "A".
    const std::vector<MacroEventRecord> copied = StoredEvents(m_editor.Items().back().m_id);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].m_delayTime, 40);
    EXPECT_EQ(copied[0].m_description, "A");
}

// Catches a deleted macro still being played by keys of any profile, or a selection left on nothing.
TEST_F(MacroEditorTest, DeleteRemovesTheKeysThatPlayItFromEveryProfile) {
    ProfileRecord profile;
    profile.m_name = "P";
    const int p1 = m_db.InsertProfile(profile);
    const int p2 = m_db.InsertProfile(profile);
    KeyAssignmentService keys(m_db, m_arm);
    // With the key page attached, deleting a macro also has to refresh the marks that page shows.
    m_editor.SetKeyPage(&keys);
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    const int doomed = m_editor.Items()[0].m_id;
    // Key 0x3A plays the macro about to be deleted in both profiles, so the deletion has to reach
    // a profile that is not the one shown.
    for (int p : {p1, p2}) {
        KeyAssignmentRecord row;
        row.m_profile = p;
        row.m_keyCode = 0x3A;
        row.m_macroType = KeyFunction::Macro;
        row.m_macroValue = doomed;
        ASSERT_GT(m_db.SaveKeyAssignment(row), 0);
    }
    keys.ShowProfileKeys(p1);
    ASSERT_EQ(keys.Marks().size(), 1u);
    m_editor.SelectIndex(0);
    // The count of arm calls before the delete; it must grow, so removing the key rows is followed
    // by at least one more arm.
    const int arms = m_arm.m_count;
    ASSERT_TRUE(m_editor.DeleteSelectedMacro().Ok());
    std::vector<KeyAssignmentRecord> rows;
    // The two returned counts are summed, so zero means neither profile has a row left.
    EXPECT_EQ(m_db.LoadKeyAssignments(p1, 0, rows) + m_db.LoadKeyAssignments(p2, 0, rows), 0);
    EXPECT_TRUE(keys.Marks().empty());
    EXPECT_GT(m_arm.m_count, arms);
    EXPECT_EQ(m_editor.SelectedIndex(), 0) << "the first item was deleted; the new first is shown";
    EXPECT_TRUE(m_editor.EditingEnabled());
    // Deleting the only remaining macro leaves no selection, and editing is switched off.
    ASSERT_TRUE(m_editor.DeleteSelectedMacro().Ok());
    EXPECT_EQ(m_editor.SelectedIndex(), -1);
    EXPECT_FALSE(m_editor.EditingEnabled());
}

// Catches a refused rename being stored or the old name not shown again.
TEST_F(MacroEditorTest, RenameRules) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    struct Case {
        std::string name;
        int refusal; // 0: accepted
    } cases[] = {{"Combo", 0},
                 {"", TXT_NAME_INVALID},
                 {"  \t", TXT_NAME_INVALID},
                 {"\xE3\x80\x80", TXT_NAME_INVALID}, // an ideographic space only
                 {"BITCH move", TXT_NAME_FORBIDDEN},
                 {"Rotation", 0}};
    for (const Case& c : cases) {
        // Every case renames the same macro in turn, so after "Combo" is accepted the three
        // refusals that follow must leave "Combo" both stored and shown; a zero m_text means the
        // name was accepted.
        const ServiceOutcome outcome = m_editor.EndMacroRename(c.name);
        EXPECT_EQ(outcome.m_text, c.refusal) << c.name;
        if (c.refusal == 0) {
            EXPECT_EQ(StoredNames()[0], c.name);
        } else {
            // After a refusal, the shown name has to be put back to the one in storage rather than
            // keep the refused text.
            EXPECT_EQ(m_editor.Items()[0].m_shownName, StoredNames()[0]);
        }
    }
}

// Catches play times and the fixed pause escaping their bounds, or the field not showing the clamp.
TEST_F(MacroEditorTest, SettingsAreClamped) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    struct Case {
        std::string times;
        int delayType;
        std::string delay;
        int storedTimes;
        std::string shownTimes;
        int storedDelay;
    } cases[] = {
        {"0", 1, "10", 1, "1", 10}, {"", 2, "10", 1, "1", 10},  {"250", 1, "10", 99, "99", 10},
        {"abc", 1, "", 1, "1", 10}, {"7", 3, "25", 7, "7", 25}, {"7", 3, "99999", 7, "7", 31000},
        {"7", 3, "-5", 7, "7", 0},
    };
    for (const Case& c : cases) {
        // The cases run in order on one macro, each saving over the previous one: "0", "" and
        // "abc" store 1 play, "250" stores 99, and under delay type 3 "99999" stores 31000 and
        // "-5" stores 0.
        m_editor.SetPlayTimesField(c.times);
        m_editor.SetDelayType(c.delayType);
        m_editor.SetDelayTimeField(c.delay);
        ASSERT_TRUE(m_editor.SaveMacroSettings().Ok());
        MacroRecord stored;
        ASSERT_TRUE(m_db.LoadMacro(m_editor.SelectedMacroId(), stored));
        EXPECT_EQ(stored.m_playTimes, c.storedTimes) << c.times;
        // The field itself is rewritten with the clamped value, for example "250" reads back as
        // "99".
        EXPECT_EQ(m_editor.PlayTimesField(), c.shownTimes) << c.times;
        EXPECT_EQ(stored.m_delayType, c.delayType);
        EXPECT_EQ(stored.m_delayTime, c.storedDelay) << c.delay;
    }
}

// Catches the delays of each recording type being put on the wrong event or left unbounded.
TEST_F(MacroEditorTest, RecordingDelaysByType) {
    struct Case {
        int delayType;
        std::string fixed;
        int64_t gap;
        std::vector<int> delays; // of the four events of two taps
    } cases[] = {
        {DELAY_RECORDED, "10", 120, {120, 120, 120, 0}},
        {DELAY_RECORDED, "10", 60000, {31000, 31000, 31000, 0}},
        {DELAY_NONE, "10", 120, {0, 0, 0, 0}},
        {DELAY_FIXED, "25", 120, {25, 25, 25, 0}},
    };
    for (const Case& c : cases) {
        // Each case records into a fresh macro, so the four events checked are only those of that
        // case.
        ASSERT_TRUE(m_editor.NewMacro().Ok());
        m_editor.SetDelayType(c.delayType);
        m_editor.SetDelayTimeField(c.fixed);
        // The delay type and fixed pause are set before the recording starts, so the recorder
        // works under that case's type.
        ASSERT_TRUE(m_editor.StartRecording().Ok());
        ASSERT_NE(m_editor.Recorder(), nullptr);
        Tap(0x04, c.gap); // A
        Tap(0x05, c.gap); // B
        ASSERT_TRUE(m_editor.StopRecording().Ok());
        const std::vector<MacroEventRecord> events = StoredEvents(m_editor.SelectedMacroId());
        ASSERT_EQ(events.size(), 4u);
        std::vector<int> delays;
        for (const MacroEventRecord& e : events)
            delays.push_back(e.m_delayTime);
        // A delay is the pause after its event: with a recorded gap of 120 the first three events
        // get 120 and the last gets 0, a 60000 gap is cut to 31000, and a fixed pause of 25
        // likewise leaves the last event at 0.
        EXPECT_EQ(delays, c.delays) << "delay type " << c.delayType << ", gap " << c.gap;
        EXPECT_EQ(events[0].m_type, MacroEditor::kEventPressed);
        EXPECT_EQ(events[1].m_type, MacroEditor::kEventReleased);
        // Usage 0x04 is stored with the value 'A' and the description "A".
        EXPECT_EQ(events[0].m_value, 'A');
        EXPECT_EQ(events[0].m_description, "A");
        EXPECT_EQ(events[3].m_recordIndex, 3);
    }
}

// Catches a second recording with a fixed pause not giving the old last event its pause, and
// auto-repeats or mouse input being recorded.
TEST_F(MacroEditorTest, RecordingAppendsToExistingEvents) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    m_editor.SetDelayType(DELAY_NONE);
    ASSERT_TRUE(m_editor.StartRecording().Ok());
    // Tap stores A down and up, the press of 0x05 adds one event, and its auto-repeat and the
    // mouse button add none, which gives three events.
    Tap(0x04, 50);
    m_editor.Recorder()->OnWindowKey({0x05, false, false});
    m_editor.Recorder()->OnWindowKey({0x05, false, true}); // auto-repeat
    m_editor.RecordEvent(DecodeWindowMouseButton(WindowMouseButton::Left, false));
    ASSERT_TRUE(m_editor.StopRecording().Ok());
    EXPECT_EQ(StoredEvents(m_editor.SelectedMacroId()).size(), 3u);

    m_editor.SetDelayType(DELAY_FIXED);
    m_editor.SetDelayTimeField("25");
    ASSERT_TRUE(m_editor.StartRecording().Ok());
    EXPECT_EQ(m_editor.Mode(), RecordingMode::Recording);
    EXPECT_FALSE(m_editor.EditingEnabled());
    // Only B's release is recorded this time; B's press, the old last event, sits at index 2 and
    // now has an event after it.
    m_editor.Recorder()->OnWindowKey({0x05, true, false});
    ASSERT_TRUE(m_editor.StopRecording().Ok());
    EXPECT_EQ(m_editor.Mode(), RecordingMode::Off);
    const std::vector<MacroEventRecord> events = StoredEvents(m_editor.SelectedMacroId());
    ASSERT_EQ(events.size(), 4u);
    // Worked through: index 1 keeps 0 from the first recording with no pauses, index 2 gains the
    // fixed 25 because the new release follows it, and the new last event has 0.
    EXPECT_EQ(events[1].m_delayTime, 0);
    EXPECT_EQ(events[2].m_delayTime, 25);
    EXPECT_EQ(events[3].m_delayTime, 0);
}

// Catches a view that follows a recording by its new events drifting from the list: a pause set on
// an already shown event missed, an event skipped or shown twice, or a shrunk list not reported.
TEST_F(MacroEditorTest, RecordingViewFollowsByNewEvents) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    m_editor.SetDelayType(DELAY_RECORDED);
    ASSERT_TRUE(m_editor.StartRecording().Ok());
    std::vector<MacroEventRecord> shown;
    for (int usage = 0x04; usage < 0x0A; ++usage) {
        // The gaps grow with the usage (14, 15, ... ms), so each stored delay shows which tap it
        // belongs to.
        Tap(usage, 10 + usage);
        if (usage % 2 == 0) continue; // the view catches up on two taps at once
        // The view catches up only after odd usages and takes four new events each time; m_total
        // has to equal what was already shown plus what was added.
        MacroEventTail tail = m_editor.EventsAfter(shown.size());
        ASSERT_EQ(tail.m_total, shown.size() + tail.m_added.size());
        // Under recorded delays, the last event shown gets its pause only when the next event
        // arrives: B's release is shown with 0, and the press of 0x06 after a 22 ms gap turns it
        // into 22, which the view takes from m_lastShownDelay.
        if (!shown.empty()) shown.back().m_delayTime = tail.m_lastShownDelay;
        shown.insert(shown.end(), tail.m_added.begin(), tail.m_added.end());
    }
    const std::vector<MacroEventRecord> events = m_editor.Events();
    ASSERT_EQ(shown.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(shown[i].m_value, events[i].m_value) << i;
        EXPECT_EQ(shown[i].m_delayTime, events[i].m_delayTime) << i;
        // EventDelay(i) has to agree with the stored list event by event.
        EXPECT_EQ(m_editor.EventDelay(static_cast<int>(i)), events[i].m_delayTime) << i;
    }
    ASSERT_TRUE(m_editor.StopRecording().Ok());
    // Asking from past the end gives the real total and no events instead of failing, and
    // EventDelay past the end gives 0.
    const MacroEventTail beyond = m_editor.EventsAfter(events.size() + 3);
    EXPECT_EQ(beyond.m_total, events.size());
    EXPECT_TRUE(beyond.m_added.empty());
    EXPECT_EQ(m_editor.EventDelay(static_cast<int>(events.size())), 0);
}

// Catches single-key capture taking mouse input or nameless keys, or staying on after its field.
TEST_F(MacroEditorTest, SingleKeyCaptureKeepsTheLastNamedKey) {
    m_editor.StartKeyCapture();
    EXPECT_EQ(m_editor.Mode(), RecordingMode::SingleKeyCapture);
    // The A key is taken; the right mouse button and a keyboard event with an empty name are then
    // ignored, so the field still shows "A" with code 'A'.
    m_editor.OnCaptureInput(DecodeWindowKey({0x04, false, false}));
    m_editor.OnCaptureInput(DecodeWindowMouseButton(WindowMouseButton::Right, false));
    m_editor.OnCaptureInput(CapturedInputEvent{CaptureKind::Keyboard, false, 7, ""});
    EXPECT_EQ(m_editor.KeyField(), "A");
    EXPECT_EQ(m_editor.KeyFieldCode(), 'A');
    m_editor.StopKeyCapture();
    EXPECT_EQ(m_editor.Mode(), RecordingMode::Off);
    // Once capture has stopped, a new key leaves the field as it was.
    m_editor.OnCaptureInput(DecodeWindowKey({0x05, false, false}));
    EXPECT_EQ(m_editor.KeyField(), "A");
}

// Catches event-list edits at the ends misbehaving, or an edit not written back.
TEST_F(MacroEditorTest, EventListEditing) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    const int id = m_editor.SelectedMacroId();
    std::vector<MacroEventRecord> seed;
    // Three events A, B and C are stored in order with record indexes 0 to 2; each step below
    // checks the order as stored.
    for (int i = 0; i < 3; ++i) {
        MacroEventRecord e;
        e.m_macroId = id;
        e.m_type = 2;
        e.m_recordIndex = i;
        e.m_value = 'A' + i;
        e.m_description = std::string(1, static_cast<char>('A' + i));
        seed.push_back(e);
    }
    ASSERT_TRUE(m_db.SaveMacroEvents(seed));
    m_editor.SelectIndex(0);
    auto order = [&] {
        std::string s;
        for (const MacroEventRecord& e : StoredEvents(id))
            s += e.m_description;
        return s;
    };
    m_editor.SelectEvent(0);
    // The first event has nothing above it, so moving it up is ignored rather than failing; moving
    // it down gives "BAC" and the selection follows A to index 1.
    EXPECT_EQ(m_editor.MoveEventUp().m_kind, OutcomeKind::Ignored);
    ASSERT_TRUE(m_editor.MoveEventDown().Ok());
    EXPECT_EQ(order(), "BAC");
    EXPECT_EQ(m_editor.SelectedEvent(), 1);
    m_editor.SelectEvent(2);
    EXPECT_EQ(m_editor.MoveEventDown().m_kind, OutcomeKind::Ignored);
    EXPECT_EQ(order(), "BAC");
    // The selection is still on index 2 (C) when the delay is set on index 0, so the delete that
    // follows removes C.
    ASSERT_TRUE(m_editor.SetEventDelay(0, 40000).Ok());
    EXPECT_EQ(StoredEvents(id)[0].m_delayTime, MacroEditor::kMaxPauseMs);
    ASSERT_TRUE(m_editor.DeleteEvent().Ok());
    EXPECT_EQ(order(), "BA");
    EXPECT_EQ(m_editor.SelectedEvent(), -1) << "deleting the last event leaves no selection";
    m_editor.SelectEvent(0);
    // Deleting B at index 0 leaves A alone, renumbered to record index 0, and the selection stays
    // on index 0.
    ASSERT_TRUE(m_editor.DeleteEvent().Ok());
    EXPECT_EQ(order(), "A");
    EXPECT_EQ(StoredEvents(id)[0].m_recordIndex, 0);
    EXPECT_EQ(m_editor.SelectedEvent(), 0);
}

// Catches an event edit or a copy on a full disk that loses the stored events, reports success, or
// leaves the page showing a list that was not saved.
TEST_F(MacroEditorTest, EditsOnAFullDiskFailAndKeepTheStoredEvents) {
    FullDiskVfs disk;
    // The database is closed and opened again after the disk object exists.
    m_db.Close();
    ASSERT_TRUE(m_db.Open(GetUserDataFolder(), "TestBoard"));
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    const int id = m_editor.SelectedMacroId();
    std::vector<MacroEventRecord> seed(3);
    for (int i = 0; i < 3; ++i) {
        seed[i].m_macroId = id;
        seed[i].m_type = 2;
        seed[i].m_recordIndex = i;
        seed[i].m_description = std::string(1, static_cast<char>('A' + i));
    }
    ASSERT_TRUE(m_db.SaveMacroEvents(seed));
    // Each edit starts with event 1 (B) selected, which has a neighbour on both sides, so moving
    // up and moving down would both succeed if the writes were allowed.
    const std::vector<std::pair<const char*, std::function<ServiceOutcome()>>> edits = {
        {"move up", [&] { return m_editor.MoveEventUp(); }},
        {"move down", [&] { return m_editor.MoveEventDown(); }},
        {"delete", [&] { return m_editor.DeleteEvent(); }},
        {"delay", [&] { return m_editor.SetEventDelay(1, 500); }},
        {"copy", [&] { return m_editor.CopyMacro(); }},
    };
    auto order = [](const std::vector<MacroEventRecord>& list) {
        std::string s;
        for (const MacroEventRecord& e : list)
            s += e.m_description + std::to_string(e.m_delayTime);
        return s;
    };
    for (const auto& [name, edit] : edits) {
        m_editor.SelectIndex(0);
        m_editor.SelectEvent(1);
        disk.Allow(0);
        // Every edit runs between the two Allow calls and must report Failed, not Ignored or Done.
        EXPECT_EQ(edit().m_kind, OutcomeKind::Failed) << name;
        disk.Allow(-1);
        // Both the stored list and the editor's own list must still read "A0B0C0", and the single
        // name shows that a failed copy left no second macro.
        EXPECT_EQ(order(StoredEvents(id)), "A0B0C0") << name;
        EXPECT_EQ(order(m_editor.Events()), "A0B0C0") << name;
        EXPECT_EQ(StoredNames().size(), 1u) << name;
    }
}

// Catches imported macros being selected or exported ones losing settings.
TEST_F(MacroEditorTest, MacroFiles) {
    // Exporting with nothing selected is refused with TXT_SELECT_MACRO_FIRST.
    EXPECT_EQ(m_editor.ExportSelectedMacro(m_folder.Path("none.xml")).m_text, TXT_SELECT_MACRO_FIRST);
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    m_editor.SetPlayTimesField("5");
    ASSERT_TRUE(m_editor.SaveMacroSettings().Ok());
    const std::string file = m_folder.Path("Spin.v2.xml");
    ASSERT_TRUE(m_editor.ExportSelectedMacro(file).Ok());
    ASSERT_TRUE(m_editor.ImportMacro(file).Ok());
    ASSERT_EQ(m_editor.Items().size(), 2u);
    // The file "Spin.v2.xml" is imported under the stored name "Spin".
    EXPECT_EQ(m_editor.Items()[1].m_storedName, "Spin");
    // Importing adds the macro at index 1 but leaves the selection on index 0.
    EXPECT_EQ(m_editor.SelectedIndex(), 0);
    MacroRecord imported;
    ASSERT_TRUE(m_db.LoadMacro(m_editor.Items()[1].m_id, imported));
    // The play count of 5 saved before the export comes back with the import.
    EXPECT_EQ(imported.m_playTimes, 5);
}

} // namespace

// Catches window keys being recorded while the keyboard's nodes feed the recorder (each key twice),
// or dropped when they are the only source, and a view not told about recorded events.
TEST_F(MacroEditorTest, WindowKeysRecordOnlyWithoutInputNodes) {
    for (bool nodesReadable : {false, true}) {
        std::vector<KeyRecorder*> hooked;
        // The hook is called with the recorder when recording starts and with nullptr when it
        // stops; its return value tells the editor whether the keyboard's nodes can be read.
        m_editor.SetRecorderHook([&](KeyRecorder* recorder) {
            hooked.push_back(recorder);
            return nodesReadable;
        });
        int told = 0;
        m_editor.SetRecordListener([&] { ++told; });
        ASSERT_TRUE(m_editor.NewMacro().Ok());
        // False means the window key was not taken, since no recording is running.
        EXPECT_FALSE(m_editor.OnWindowKey({0x04, false, false})) << "not recording yet";
        ASSERT_TRUE(m_editor.StartRecording().Ok());
        EXPECT_EQ(m_editor.RecordsWindowKeys(), !nodesReadable);
        // Window keys are taken only when the nodes cannot be read; otherwise the same key would
        // also come in from the nodes.
        EXPECT_EQ(m_editor.OnWindowKey({0x04, false, false}), !nodesReadable);
        EXPECT_EQ(m_editor.OnWindowKey({0x04, true, false}), !nodesReadable);
        // A key from a node is recorded in both rounds, so one event is expected with readable
        // nodes and three without them, and the listener is called once per stored event.
        m_editor.Recorder()->OnRecordedKey(48, 1); // B from a grabbed node
        ASSERT_TRUE(m_editor.StopRecording().Ok());
        EXPECT_FALSE(m_editor.RecordsWindowKeys());
        ASSERT_EQ(hooked.size(), 2u);
        EXPECT_NE(hooked[0], nullptr);
        EXPECT_EQ(hooked[1], nullptr) << "the capture must end with the recording";
        const size_t expected = nodesReadable ? 1u : 3u;
        EXPECT_EQ(StoredEvents(m_editor.SelectedMacroId()).size(), expected);
        EXPECT_EQ(told, static_cast<int>(expected));
    }
    // Both lambdas refer to locals of the loop body that no longer exist here; clearing them keeps
    // the editor from calling them afterwards.
    m_editor.SetRecorderHook(nullptr);
    m_editor.SetRecordListener(nullptr);
}

// Catches the key field's capture letting keys through to the field or taking a key's release.
TEST_F(MacroEditorTest, WindowKeysFillTheKeyFieldDuringCapture) {
    m_editor.StartKeyCapture();
    // During key capture the press and the release are both taken, but only the press fills the
    // field: Escape gives "Esc" with code 27, and the release of 0x04 does not turn the field into
    // "A".
    EXPECT_TRUE(m_editor.OnWindowKey({0x29, false, false})); // Escape
    EXPECT_TRUE(m_editor.OnWindowKey({0x04, true, false}));
    EXPECT_EQ(m_editor.KeyField(), "Esc");
    EXPECT_EQ(m_editor.KeyFieldCode(), 27);
    m_editor.StopKeyCapture();
    EXPECT_FALSE(m_editor.OnWindowKey({0x05, false, false}));
}

// Catches inserted keys landing on the wrong side of the selection, a pause added to the wrong
// event or past the limit, and inserts that are not saved.
TEST_F(MacroEditorTest, InsertKeysAndPauses) {
    ASSERT_TRUE(m_editor.NewMacro().Ok());
    const int id = m_editor.SelectedMacroId();
    // Resets the macro to A down (type 2) and A up (type 3), each with a delay of 100, and selects
    // the macro again before every case.
    auto seed = [&] {
        std::vector<MacroEventRecord> events;
        for (int i = 0; i < 2; ++i) {
            MacroEventRecord e;
            e.m_macroId = id;
            e.m_type = 2 + i;
            e.m_recordIndex = i;
            e.m_value = 'A';
            e.m_delayTime = 100;
            e.m_description = "A";
            events.push_back(e);
        }
        ASSERT_TRUE(m_db.ReplaceMacroEvents(id, events));
        m_editor.SelectIndex(0);
    };
    auto shape = [&] {
        std::string s;
        for (const MacroEventRecord& e : StoredEvents(id))
            s += e.m_description + (e.m_type == 2 ? "v" : "^") + std::to_string(e.m_delayTime) + " ";
        return s;
    };
    // Captures B into the key field; InsertKeyEvents inserts that key as a down and up pair, each
    // with a delay of 0.
    m_editor.StartKeyCapture();
    m_editor.OnCaptureInput(DecodeWindowKey({0x05, false, false}));
    m_editor.StopKeyCapture();
    struct Case {
        int selected;
        bool before;
        const char* shape;
        int selectedAfter;
    } keyCases[] = {
        {0, true, "Bv0 B^0 Av100 A^100 ", 0},
        {0, false, "Av100 Bv0 B^0 A^100 ", 1},
        {-1, false, "Av100 A^100 Bv0 B^0 ", 2},
        {-1, true, "Bv0 B^0 Av100 A^100 ", 0},
    };
    // Before index 0 and before with no selection both insert at the front, after index 0 puts the
    // pair between A's down and up and selects the new press at index 1, and after with no
    // selection appends the pair.
    for (const Case& c : keyCases) {
        seed();
        m_editor.SelectEvent(c.selected);
        ASSERT_TRUE(m_editor.InsertKeyEvents(c.before).Ok());
        EXPECT_EQ(shape(), c.shape) << c.selected << " " << c.before;
        EXPECT_EQ(m_editor.SelectedEvent(), c.selectedAfter);
    }
    struct DelayCase {
        int selected;
        bool before;
        int ms;
        const char* shape;
        OutcomeKind outcome;
    } delayCases[] = {
        {1, true, 50, "Av150 A^100 ", OutcomeKind::Done},
        {0, false, 50, "Av150 A^100 ", OutcomeKind::Done},
        {-1, false, 40000, "Av100 A^31000 ", OutcomeKind::Done},
        {0, true, 50, "Av100 A^100 ", OutcomeKind::Ignored}, // nothing before the first event
        {0, false, 0, "Av100 A^100 ", OutcomeKind::Ignored},
    };
    for (const DelayCase& c : delayCases) {
        seed();
        m_editor.SelectEvent(c.selected);
        // The pause is added to the event just before the insertion point: before index 1 and
        // after index 0 both turn event 0's 100 into 150, and 40000 added to the last event is cut
        // to 31000.
        EXPECT_EQ(m_editor.InsertDelay(c.before, c.ms).m_kind, c.outcome);
        EXPECT_EQ(shape(), c.shape) << c.selected << " " << c.before << " " << c.ms;
    }
}
