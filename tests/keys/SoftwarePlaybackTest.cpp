// Software playback: the action of each assignment type, macros from the store, the key path end to end.
#include "keys/SoftwarePlayback.h"
#include "keys/IMacroSource.h"
#include "keys/KeyRecorder.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"

#include "FakeKeyboardNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace {

class FakeMacros final : public IMacroSource {
public:
    bool LoadMacro(int macroId, MacroRecord& record) override {
        auto found = m_macros.find(macroId);
        if (found == m_macros.end()) return false;
        record = found->second;
        return true;
    }
    std::vector<MacroEventRecord> LoadMacroEvents(int macroId) override { return m_events[macroId]; }

    std::map<int, MacroRecord> m_macros;
    std::map<int, std::vector<MacroEventRecord>> m_events;
};

KeyAssignmentRecord Assignment(int keyCode, KeyFunction type, int value, int value2 = 0) {
    KeyAssignmentRecord row;
    row.m_keyCode = keyCode;
    row.m_macroType = type;
    row.m_macroValue = value;
    row.m_macroValue2 = value2;
    return row;
}

MacroEventRecord MacroEvent(int type, int virtualKey, int delay) {
    MacroEventRecord event;
    event.m_type = type;
    event.m_value = virtualKey;
    event.m_delayTime = delay;
    return event;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device.UseOutput(m_out.WriteFd());
        m_playback.SetMacroQueue([this](int id) { m_queued.push_back(id); });
        m_playback.SetActionQueue([this](KeyFunction type, int id) {
            m_actions.push_back({static_cast<int>(type), id});
        });
        ASSERT_TRUE(m_playback.InitSoftwarePlayback());
        m_out.ReadAvailable();
    }

    EventPipe m_out;
    VHidev m_device;
    FakeMacros m_macros;
    VirtualPacingClock m_clock;
    SoftwarePlayback m_playback{m_device, m_macros, m_clock};
    std::vector<int> m_queued;
    std::vector<std::pair<int, int>> m_actions;
};

} // namespace

// Catches two held assignments sharing an output key or modifier undoing each other: releasing
// one must leave what the other still holds down.
TEST_F(PlaybackTest, SharedOutputKeysAreReleasedByTheirLastHolder) {
    struct Case {
        const char* what;
        KeyAssignmentRecord second;
        std::vector<input_event> expected;
    } cases[] = {
        {"Ctrl+C and Ctrl+V share Ctrl",
         Assignment(0x3C, KeyFunction::KeyCombination, 0x19, 1),
         {Key(KEY_LEFTCTRL, 1), Syn(), Key(KEY_C, 1), Syn(), Key(KEY_V, 1), Syn(), Key(KEY_C, 0), Syn(),
          Key(KEY_V, 0), Syn(), Key(KEY_LEFTCTRL, 0), Syn()}},
        {"Ctrl+C and C share C",
         Assignment(0x3C, KeyFunction::KeyCombination, 0x06),
         {Key(KEY_LEFTCTRL, 1), Syn(), Key(KEY_C, 1), Syn(), Key(KEY_LEFTCTRL, 0), Syn(), Key(KEY_C, 0),
          Syn()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_playback.ArmSoftwarePlayback({Assignment(0x3B, KeyFunction::KeyCombination, 0x06, 1), c.second});
        m_out.ReadAvailable();
        m_playback.OnFilteredKey(0x3B, true);
        m_playback.OnFilteredKey(0x3C, true);
        m_playback.OnFilteredKey(0x3B, false);
        m_playback.OnFilteredKey(0x3C, false);
        EXPECT_EVENTS(m_out.ReadAvailable(), c.expected);
    }
}

// Catches a wrong action for an assignment type: every press and release as the table says.
TEST_F(PlaybackTest, EachAssignmentTypeProducesItsFunction) {
    struct Case {
        const char* what;
        KeyFunction type;
        int value;
        std::vector<input_event> onPress;
        std::vector<input_event> onRelease;
        int modifiers = 0;
    } cases[] = {
        {"key", KeyFunction::KeyCombination, 0x05, {Key(KEY_B, 1), Syn()}, {Key(KEY_B, 0), Syn()}},
        {"combination Ctrl+Shift+B",
         KeyFunction::KeyCombination,
         0x05,
         {Key(KEY_LEFTCTRL, 1), Syn(), Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_B, 1), Syn()},
         {Key(KEY_B, 0), Syn(), Key(KEY_LEFTSHIFT, 0), Syn(), Key(KEY_LEFTCTRL, 0), Syn()},
         1 | 2},
        {"combination Alt+Win+B",
         KeyFunction::KeyCombination,
         0x05,
         {Key(KEY_LEFTALT, 1), Syn(), Key(KEY_LEFTMETA, 1), Syn(), Key(KEY_B, 1), Syn()},
         {Key(KEY_B, 0), Syn(), Key(KEY_LEFTMETA, 0), Syn(), Key(KEY_LEFTALT, 0), Syn()},
         4 | 8},
        {"media key",
         KeyFunction::KeyCombination,
         233,
         {Key(KEY_VOLUMEDOWN, 1), Syn()},
         {Key(KEY_VOLUMEDOWN, 0), Syn()}},
        {"key value out of range", KeyFunction::KeyCombination, 250, {}, {}},
        {"mouse right", KeyFunction::Mouse, 3, {Key(BTN_RIGHT, 1), Syn()}, {Key(BTN_RIGHT, 0), Syn()}},
        {"mouse fifth", KeyFunction::Mouse, 7, {Key(BTN_EXTRA, 1), Syn()}, {Key(BTN_EXTRA, 0), Syn()}},
        {"mouse value 4", KeyFunction::Mouse, 4, {}, {}},
        {"shortcut Ctrl+C",
         KeyFunction::Shortcut,
         2,
         {Key(KEY_LEFTCTRL, 1), Syn(), Key(KEY_C, 1), Syn(), Key(KEY_C, 0), Syn(), Key(KEY_LEFTCTRL, 0),
          Syn()},
         {}},
        {"macro", KeyFunction::Macro, 9, {}, {}},
        {"disabled key", KeyFunction::Disabled, 1, {}, {}},
        {"further play/pause",
         KeyFunction::Further,
         1,
         {Key(KEY_PLAYPAUSE, 1), Syn()},
         {Key(KEY_PLAYPAUSE, 0), Syn()}},
        {"further stop", KeyFunction::Further, 2, {Key(KEY_STOPCD, 1), Syn()}, {Key(KEY_STOPCD, 0), Syn()}},
        {"further next track",
         KeyFunction::Further,
         4,
         {Key(KEY_NEXTSONG, 1), Syn()},
         {Key(KEY_NEXTSONG, 0), Syn()}},
        {"further mute", KeyFunction::Further, 7, {Key(KEY_MUTE, 1), Syn()}, {Key(KEY_MUTE, 0), Syn()}},
        {"further value 0", KeyFunction::Further, 0, {}, {}},
        {"further value 8", KeyFunction::Further, 8, {}, {}},
        {"program", KeyFunction::Program, 21, {}, {}},
        {"web address", KeyFunction::WebAddress, 22, {}, {}},
        {"text", KeyFunction::Text, 23, {}, {}},
        {"profile switch", KeyFunction::ProfileSwitch, 24, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_playback.ArmSoftwarePlayback({Assignment(0x3A, c.type, c.value, c.modifiers)});
        m_playback.OnFilteredKey(0x3A, true);
        EXPECT_EVENTS(m_out.ReadAvailable(), c.onPress);
        m_playback.OnFilteredKey(0x3A, false);
        EXPECT_EVENTS(m_out.ReadAvailable(), c.onRelease);
    }
    EXPECT_EQ(m_queued, std::vector<int>{9}); // on press only
    const std::vector<std::pair<int, int>> actions = {{8, 21}, {9, 22}, {10, 23}, {11, 24}};
    EXPECT_EQ(m_actions, actions);        // on press only, with the extra record id
    m_playback.OnFilteredKey(0x3B, true); // no assignment
    EXPECT_EVENTS(m_out.ReadAvailable(), {});
}

// Catches macros played with the wrong keys (virtual-key codes not converted), wrong press or
// release by record type, or a missing macro played anyway.
TEST_F(PlaybackTest, PlayMacroConvertsStoredEvents) {
    MacroRecord macro;
    macro.m_macroId = 4;
    macro.m_playTimes = 1;
    m_macros.m_macros[4] = macro;
    m_macros.m_events[4] = {MacroEvent(2, 160, 0), MacroEvent(2, 65, 30), MacroEvent(3, 65, 0),
                            MacroEvent(3, 160, 0), MacroEvent(2, 173, 0), MacroEvent(3, 173, 0)};
    auto before = m_clock.Now();
    m_playback.PlayMacro(4);
    EXPECT_EVENTS(m_out.ReadAvailable(),
                  {Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_A, 1), Syn(), Key(KEY_A, 0), Syn(),
                   Key(KEY_LEFTSHIFT, 0), Syn(), Key(KEY_MUTE, 1), Syn(), Key(KEY_MUTE, 0), Syn()});
    EXPECT_EQ(m_clock.Now() - before, std::chrono::milliseconds(5 + 30 + 5 + 5 + 5 + 5));

    m_playback.PlayMacro(5);
    EXPECT_EVENTS(m_out.ReadAvailable(), {});
}

// Catches keys that record but replay nothing or another key: each is pressed and released on the
// grabbed keyboard, stored as the recorder gives it, and played back from the store.
TEST_F(PlaybackTest, RecordedKeysReplayAsTheKeysRecorded) {
    MacroRecord macro;
    macro.m_macroId = 7;
    macro.m_playTimes = 1;
    m_macros.m_macros[7] = macro;
    auto recordAndPlay = [&](int evdevCode) {
        std::vector<MacroEventRecord>& events = m_macros.m_events[7];
        events.clear();
        KeyRecorder recorder([&](const CapturedInputEvent& e) {
            events.push_back(MacroEvent(e.released ? 3 : 2, e.code, 0));
        });
        recorder.OnRecordedKey(evdevCode, 1);
        recorder.OnRecordedKey(evdevCode, 2);
        recorder.OnRecordedKey(evdevCode, 0);
        if (events.empty()) return std::optional<std::vector<input_event>>();
        m_playback.PlayMacro(7);
        return std::optional<std::vector<input_event>>(m_out.ReadAvailable());
    };
    const int named[] = {KEY_SLEEP,  KEY_PRINT, KEY_HANGEUL, KEY_HANJA, KEY_HELP,
                         KEY_SELECT, KEY_SYSRQ, KEY_A,       KEY_MUTE,  KEY_KPENTER};
    for (int code : named) {
        SCOPED_TRACE("evdev " + std::to_string(code));
        const auto played = recordAndPlay(code);
        ASSERT_TRUE(played.has_value()) << "the key records nothing";
        EXPECT_EVENTS(*played, {Key(code, 1), Syn(), Key(code, 0), Syn()});
    }
    // Every other key that records at all.
    for (int code = 1; code < KEY_CNT; ++code)
        if (const auto played = recordAndPlay(code)) {
            SCOPED_TRACE("evdev " + std::to_string(code));
            EXPECT_EVENTS(*played, {Key(code, 1), Syn(), Key(code, 0), Syn()});
        }
}

// Catches a table beyond 256 rows, or rows past the limit still acting.
TEST_F(PlaybackTest, ArmTakesAtMost256Rows) {
    std::vector<KeyAssignmentRecord> rows;
    for (int i = 0; i < 260; ++i)
        rows.push_back(Assignment(i < 256 ? 0x10 : 0x3A, KeyFunction::KeyCombination, 0x04));
    EXPECT_EQ(m_playback.ArmSoftwarePlayback(rows), 256);
    EXPECT_FALSE(m_playback.Filter().IsWithheld(0x3A));
    m_playback.OnFilteredKey(0x3A, true);
    EXPECT_EVENTS(m_out.ReadAvailable(), {});
}

// Catches a break anywhere on the road from a grabbed key to the virtual device's output.
TEST_F(PlaybackTest, WithheldKeyBecomesItsAssignmentEndToEnd) {
    EventPipe keyboard;
    EventPipe clone;
    auto script = std::make_shared<NodeScript>();
    m_playback.ArmSoftwarePlayback({Assignment(0x3A, KeyFunction::KeyCombination, 0x1D)}); // F1 types Z
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    nodes.push_back(std::make_unique<FakeKeyboardNode>(keyboard.ReadFd(), clone.WriteFd(), script));
    ASSERT_TRUE(m_playback.AttachKeyboard(std::move(nodes)));
    ASSERT_TRUE(script->WaitFor([&] { return !script->grabs.empty(); })); // earlier events were the system's

    keyboard.Write({Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn(), Key(KEY_F2, 1), Syn()});
    EXPECT_EVENTS(m_out.ReadCount(4), {Key(KEY_Z, 1), Syn(), Key(KEY_Z, 0), Syn()});
    EXPECT_EVENTS(clone.ReadCount(2), {Key(KEY_F2, 1), Syn()});

    m_playback.DisarmFilter();
    EXPECT_EVENTS(clone.ReadAvailable(), {Key(KEY_F2, 0), Syn()});
    EXPECT_FALSE(m_playback.Filter().IsWithheld(0x3A));
}

// Catches the keyboard being grabbed without a virtual device, which would swallow every assigned key.
TEST(SoftwarePlaybackWithoutDevice, LeavesTheKeyboardAlone) {
    VHidev device; // never opened: no output
    class : public IMacroSource {
        bool LoadMacro(int, MacroRecord&) override { return false; }
        std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
    } macros;
    VirtualPacingClock clock;
    SoftwarePlayback playback(device, macros, clock);
    EventPipe keyboard, clone;
    auto script = std::make_shared<NodeScript>();
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    nodes.push_back(std::make_unique<FakeKeyboardNode>(keyboard.ReadFd(), clone.WriteFd(), script));
    EXPECT_FALSE(playback.AttachKeyboard(std::move(nodes)));
    EXPECT_FALSE(playback.Filter().IsRunning());
    EXPECT_TRUE(script->grabs.empty());
}

// Ways playback is told to stop: the stop command itself, a re-arm (profile switch or changed
// assignments) and letting go of the keyboard (quit).
struct MacroCancelWay {
    const char* name;
    void (*cancel)(SoftwarePlayback&);
};

class MacroCancelTest : public ::testing::TestWithParam<MacroCancelWay> {};

// Catches a long macro that keeps its keys down and holds the worker for its whole length after
// stop, quit or a profile switch, and queued macros that start after the cancel.
TEST_P(MacroCancelTest, EndsAtOnceAndReleasesItsKeys) {
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    FakeMacros macros;
    MacroRecord macro;
    macro.m_macroId = 1;
    macro.m_playTimes = 3;
    macros.m_macros[1] = macro;
    macros.m_events[1] = {MacroEvent(2, 65, 60000), MacroEvent(3, 65, 0)}; // A held a minute, thrice
    SteadyPacingClock clock;
    SoftwarePlayback playback(device, macros, clock);
    int cleared = 0;
    playback.SetMacroQueue([](int) {}, [&] { ++cleared; });
    ASSERT_TRUE(playback.InitSoftwarePlayback());
    out.ReadAvailable();

    bool completed = true;
    std::thread worker([&] { completed = playback.PlayMacro(1); });
    ASSERT_EQ(out.ReadCount(2).size(), 2u); // A went down
    const auto start = std::chrono::steady_clock::now();
    GetParam().cancel(playback);
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(completed);
    EXPECT_EVENTS(out.ReadAvailable(), {Key(KEY_A, 0), Syn()});
    EXPECT_GE(cleared, 1) << "queued macros survive the cancel";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MacroCancelTest,
    ::testing::Values(MacroCancelWay{"Stop", [](SoftwarePlayback& p) { p.CancelMacros(); }},
                      MacroCancelWay{"Rearm", [](SoftwarePlayback& p) { (void)p.ArmSoftwarePlayback({}); }},
                      MacroCancelWay{"Disarm", [](SoftwarePlayback& p) { p.DisarmFilter(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Catches a macro that types on after the keyboard that started it was unplugged (into whatever has
// the focus by then, its key held), and one stopped when another keyboard goes.
TEST(SoftwarePlaybackUnplug, UnpluggingTheMacrosKeyboardStopsItAndReleasesItsKeys) {
    EventPipe out;
    VHidev device;
    device.UseOutput(out.WriteFd());
    FakeMacros macros;
    MacroRecord macro;
    macro.m_macroId = 1;
    macro.m_playTimes = 3;
    macros.m_macros[1] = macro;
    macros.m_events[1] = {MacroEvent(2, 65, 60000), MacroEvent(3, 65, 0)}; // A held a minute, thrice
    SteadyPacingClock clock;
    SoftwarePlayback playback(device, macros, clock);
    std::atomic<int> queued{0};
    playback.SetMacroQueue([&](int) { ++queued; });
    ASSERT_TRUE(playback.InitSoftwarePlayback());
    playback.ArmSoftwarePlayback({Assignment(0x3A, KeyFunction::Macro, 1)}); // F1 plays the macro
    out.ReadAvailable();

    auto source = std::make_unique<FakeNodeSource>();
    FakeNodeSource* udev = source.get();
    EventPipe keyboard, clone, other, otherClone;
    auto script = std::make_shared<NodeScript>();
    auto otherScript = std::make_shared<NodeScript>();
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    nodes.push_back(
        std::make_unique<FakeKeyboardNode>(keyboard.ReadFd(), clone.WriteFd(), script, -1, "event3"));
    nodes.push_back(
        std::make_unique<FakeKeyboardNode>(other.ReadFd(), otherClone.WriteFd(), otherScript, -1, "event4"));
    ASSERT_TRUE(playback.AttachKeyboard(std::move(nodes), std::move(source)));
    ASSERT_TRUE(script->WaitFor([&] { return playback.Filter().GrabbedCount() == 2; }));

    keyboard.Write({Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn()});
    ASSERT_TRUE(script->WaitFor([&] { return queued == 1; }));
    std::atomic<bool> done{false};
    bool completed = true;
    std::thread worker([&] {
        completed = playback.PlayMacro(1); // as the worker takes it from the queue
        done = true;
    });
    EXPECT_EVENTS(out.ReadCount(2), {Key(KEY_A, 1), Syn()});

    udev->Remove("event4"); // another keyboard: the macro plays on
    ASSERT_TRUE(otherScript->WaitFor([&] { return otherScript->closed; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    udev->Remove("event3");
    const bool stopped = script->WaitFor([&] { return done.load(); });
    EXPECT_TRUE(stopped) << "the macro plays on after its keyboard went";
    if (!stopped) playback.CancelMacros();
    worker.join();
    EXPECT_FALSE(completed);
    EXPECT_EVENTS(out.ReadAvailable(), {Key(KEY_A, 0), Syn()});
    playback.DisarmFilter();
}
