// Switching the software mapping while keys are held, as a focus change does.
#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"

#include "FakeKeyboardNode.h"

#include <gtest/gtest.h>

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
