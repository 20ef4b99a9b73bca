// molvanectl's macro recording on fd-based keyboard nodes, against what the window's recorder builds
// from the same keys.
#include "ctl/MacroRecording.h"
#include "keys/KeyRecorder.h"
#include "keys/MacroEditor.h"
#include "tests/keys/FakeKeyboardNode.h"
#include "tests/keys/ServiceTestSupport.h"

#include <thread>

namespace {

using KeyScript = std::vector<std::pair<int, int>>; // evdev code, value

// The stored events of a macro, as "type value name pause" lines.
std::vector<std::string> Described(ProfileDatabase& db, int macroId) {
    std::vector<MacroEventRecord> events;
    db.LoadMacroEvents(macroId, events);
    std::vector<std::string> lines;
    for (const MacroEventRecord& e : events)
        lines.push_back(std::to_string(e.m_type) + " " + std::to_string(e.m_value) + " " + e.m_description +
                        " " + std::to_string(e.m_delayTime));
    return lines;
}

// A new macro with `delayType` (and `fixedMs` for fixed pauses), left selected.
int NewMacro(MacroEditor& editor, int delayType, const std::string& fixedMs) {
    if (!editor.NewMacro().Ok()) return 0;
    editor.SetDelayType(delayType);
    editor.SetDelayTimeField(fixedMs);
    return editor.SaveMacroSettings().Ok() ? editor.SelectedMacroId() : 0;
}

} // namespace

// Catches recorded events, pauses or delay types that differ from the window's recording of the
// same keys, the stop key recorded, a time limit that does not end the recording, and events the
// macro had lost.
TEST_F(ServiceFixture, MacroRecordBuildsTheEventsTheWindowWould) {
    const KeyScript typed = {{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 2}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}};
    const struct {
        int delayType;
        const char* fixedMs;
        bool timeLimit; // ended by --for instead of the stop key
    } cases[] = {
        {DELAY_RECORDED, "10", false},
        {DELAY_NONE, "10", false},
        {DELAY_FIXED, "40", true},
    };
    for (const auto& c : cases) {
        int64_t now = 0;
        MacroEditor editor(m_db, m_arm, [&now] { return now += 25; }); // 25 ms between events
        editor.LoadMacroList();

        // The window: its key filter's recording sink hands each key to the editor's recorder.
        const int window = NewMacro(editor, c.delayType, c.fixedMs);
        ASSERT_GT(window, 0);
        ASSERT_TRUE(editor.StartRecording().Ok());
        for (const auto& [code, value] : typed)
            editor.Recorder()->OnRecordedKey(code, value);
        ASSERT_TRUE(editor.StopRecording().Ok());

        // The command line, on a keyboard node made of pipes, into a macro that has an event already.
        const int command = NewMacro(editor, c.delayType, c.fixedMs);
        ASSERT_GT(command, 0);
        ASSERT_TRUE(editor.StartRecording().Ok());
        editor.Recorder()->OnRecordedKey(KEY_B, 1);
        ASSERT_TRUE(editor.StopRecording().Ok());
        EventPipe in, out;
        auto script = std::make_shared<NodeScript>();
        std::vector<std::unique_ptr<IKeyboardNode>> nodes;
        nodes.push_back(std::make_unique<FakeKeyboardNode>(in.ReadFd(), out.WriteFd(), script));
        std::thread keyboard([&] {
            if (!script->WaitFor([&] { return !script->grabs.empty(); })) return;
            for (const auto& [code, value] : typed)
                in.Write({Key(code, value), Syn()});
            if (!c.timeLimit) in.Write({Key(KEY_PAUSE, 1), Syn(), Key(KEY_PAUSE, 0), Syn()});
        });
        MacroRecordingLimits limits;
        if (c.timeLimit) limits.duration = std::chrono::milliseconds(1500);
        const auto started = std::chrono::steady_clock::now();
        const ServiceOutcome outcome = RecordMacro(editor, std::move(nodes), limits);
        keyboard.join();
        ASSERT_TRUE(outcome.Ok()) << c.delayType;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_TRUE(script->WaitFor([&] { return script->closed; })) << "the keyboard was given back";

        std::vector<std::string> expected = Described(m_db, window);
        std::vector<std::string> got = Described(m_db, command);
        ASSERT_FALSE(got.empty()) << c.delayType;
        EXPECT_EQ(got.front().substr(0, 5), "2 66 ") << "the event the macro had stays first";
        got.erase(got.begin());
        EXPECT_EQ(got, expected) << "delay type " << c.delayType;
        EXPECT_EQ(expected.size(), 4u) << "press and release of each key, no repeat, no stop key";
    }
}

// Catches a recording with nothing to read from that waits forever or claims to have recorded.
TEST_F(ServiceFixture, MacroRecordWithoutNodesRecordsNothing) {
    MacroEditor editor(m_db, m_arm);
    editor.LoadMacroList();
    ASSERT_GT(NewMacro(editor, DELAY_RECORDED, "10"), 0);
    EXPECT_EQ(RecordMacro(editor, {}, MacroRecordingLimits{}).m_kind, OutcomeKind::Ignored);
    EXPECT_EQ(editor.Mode(), RecordingMode::Off);
}
