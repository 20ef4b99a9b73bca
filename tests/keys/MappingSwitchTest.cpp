// Switching the software mapping while keys are held, as a focus change does.
#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"

#include "FakeKeyboardNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class NoMacros final : public IMacroSource {
public:
    bool LoadMacro(int, MacroRecord&) override { return false; }
    std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
};

KeyAssignmentRecord Assignment(int keyCode, int usage, int modifiers = 0) {
    KeyAssignmentRecord row;
    row.m_keyCode = keyCode;
    row.m_macroType = KeyFunction::KeyCombination;
    row.m_macroValue = usage;
    row.m_macroValue2 = modifiers;
    return row;
}

class MappingSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        m_device.UseOutput(m_out.WriteFd());
        ASSERT_TRUE(m_playback.InitSoftwarePlayback());
        m_out.ReadAvailable();
    }

    EventPipe m_out;
    VHidev m_device;
    NoMacros m_macros;
    VirtualPacingClock m_clock;
    SoftwarePlayback m_playback{m_device, m_macros, m_clock};
};

constexpr int kF1 = 0x3A, kF2 = 0x3B;
constexpr int kUsageB = 0x05, kUsageC = 0x06;

} // namespace

// Catches a switch that releases held keys (a held Ctrl+C let go when the focus moves), a release
// that follows the new mapping instead of its press, and presses after the switch not using the new one.
TEST_F(MappingSwitch, HeldKeysKeepTheirPressAcrossASwitch) {
    m_playback.ArmSoftwarePlayback({Assignment(kF1, kUsageC, 1)}); // F1 types Ctrl+C
    m_out.ReadAvailable();
    m_playback.OnFilteredKey(kF1, true);
    EXPECT_EVENTS(m_out.ReadAvailable(), {Key(KEY_LEFTCTRL, 1), Syn(), Key(KEY_C, 1), Syn()});

    EXPECT_EQ(m_playback.SwitchSoftwarePlayback({Assignment(kF1, kUsageB), Assignment(kF2, kUsageB)}), 2);
    EXPECT_TRUE(m_out.ReadAvailable().empty()); // nothing let go by the switch itself
    EXPECT_TRUE(m_playback.Filter().IsWithheld(kF2));

    m_playback.OnFilteredKey(kF2, true);
    m_playback.OnFilteredKey(kF1, false); // released where its press went: Ctrl+C, not B
    m_playback.OnFilteredKey(kF2, false);
    m_playback.OnFilteredKey(kF1, true); // a new press takes the new mapping
    m_playback.OnFilteredKey(kF1, false);
    EXPECT_EVENTS(m_out.ReadAvailable(),
                  {Key(KEY_B, 1), Syn(), Key(KEY_C, 0), Syn(), Key(KEY_LEFTCTRL, 0), Syn(), Key(KEY_B, 0),
                   Syn(), Key(KEY_B, 1), Syn(), Key(KEY_B, 0), Syn()});
}

// Catches a key the new mapping lacks producing the old function after the switch, and a release
// after a full re-arm pressing someone else's key up.
TEST_F(MappingSwitch, StalePressAndReleaseDoNothing) {
    m_playback.ArmSoftwarePlayback({Assignment(kF1, kUsageC)});
    m_playback.SwitchSoftwarePlayback({Assignment(kF2, kUsageB)});
    m_out.ReadAvailable();
    m_playback.OnFilteredKey(kF1, true);
    m_playback.OnFilteredKey(kF1, false);
    EXPECT_TRUE(m_out.ReadAvailable().empty());

    m_playback.OnFilteredKey(kF2, true);
    m_playback.ArmSoftwarePlayback({Assignment(kF1, kUsageB), Assignment(kF2, kUsageC)}); // releases all
    m_playback.OnFilteredKey(kF1, true);                                                  // holds B
    m_out.ReadAvailable();
    m_playback.OnFilteredKey(kF2, false); // its B was released by the re-arm: F1's B stays down
    EXPECT_TRUE(m_out.ReadAvailable().empty());
    m_playback.OnFilteredKey(kF1, false);
    EXPECT_EVENTS(m_out.ReadAvailable(), {Key(KEY_B, 0), Syn()});
}

// Catches a switch that swaps the filter's table and the mapping one after the other: a key pressed
// in between is withheld by the old table yet unknown to the new mapping and vanishes, or its press
// and release come out on different sides. Every press of F1 must come out whole, either as F1
// itself (the mapping without it) or as B (the mapping with it), byte for byte.
TEST_F(MappingSwitch, KeysPressedDuringSwitchesComeOutWholeUnderOneMapping) {
    EventPipe keys, clone;
    auto script = std::make_shared<NodeScript>();
    std::vector<std::unique_ptr<IKeyboardNode>> nodes;
    nodes.push_back(std::make_unique<FakeKeyboardNode>(keys.ReadFd(), clone.WriteFd(), script));
    const std::vector<KeyAssignmentRecord> withF1 = {Assignment(kF1, kUsageB)};
    const std::vector<KeyAssignmentRecord> withoutF1 = {Assignment(kF2, kUsageC)};
    m_playback.ArmSoftwarePlayback(withF1);
    ASSERT_TRUE(m_playback.AttachKeyboard(std::move(nodes)));
    ASSERT_TRUE(script->WaitFor([&] { return !script->grabs.empty(); }));
    m_out.ReadAvailable();

    std::atomic<bool> stop{false};
    std::thread switches([&] {
        // Uneven pauses between switches, so the presses meet both mappings and the moments between.
        unsigned pause = 1;
        for (int i = 0; !stop.load(); ++i) {
            m_playback.SwitchSoftwarePlayback(i % 2 ? withF1 : withoutF1);
            pause = pause * 1103515245u + 12345u;
            for (volatile unsigned spin = (pause >> 16) % 2000; spin > 0;)
                spin = spin - 1;
            std::this_thread::yield();
        }
    });
    // Fed in rounds small enough for the pipes, each read back before the next: a press that
    // vanished leaves its round short.
    std::vector<input_event> passed, played;
    constexpr int kRounds = 100, kPressesPerRound = 50;
    bool whole = true;
    for (int round = 0; round < kRounds && whole; ++round) {
        std::vector<input_event> feed;
        for (int i = 0; i < kPressesPerRound; ++i)
            feed.insert(feed.end(), {Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn()});
        keys.Write(feed);
        const std::size_t expected = static_cast<std::size_t>(4 * kPressesPerRound * (round + 1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (passed.size() + played.size() < expected && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{clone.ReadFd(), POLLIN, 0}, {m_out.ReadFd(), POLLIN, 0}};
            ::poll(fds, 2, 20);
            for (const input_event& e : clone.ReadAvailable())
                passed.push_back(e);
            for (const input_event& e : m_out.ReadAvailable())
                played.push_back(e);
        }
        whole = passed.size() + played.size() == expected;
    }
    stop = true;
    switches.join();
    m_playback.DisarmFilter();

    EXPECT_TRUE(whole) << "a round came out short: " << passed.size() + played.size() << " events";
    const auto repeated = [](std::vector<input_event> block, std::size_t times) {
        std::vector<input_event> all;
        for (std::size_t i = 0; i < times; ++i)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    };
    EXPECT_EVENTS(passed, repeated({Key(KEY_F1, 1), Syn(), Key(KEY_F1, 0), Syn()}, passed.size() / 4));
    EXPECT_EVENTS(played, repeated({Key(KEY_B, 1), Syn(), Key(KEY_B, 0), Syn()}, played.size() / 4));
    // Both mappings really met the keys, or the switches never raced them.
    EXPECT_GT(passed.size(), 0u);
    EXPECT_GT(played.size(), 0u);
}
