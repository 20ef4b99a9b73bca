// molvanectl's controller (the one `remap` runs) shows the lighting of the profile the focused
// program calls for, as the window's does.
#include "app/KeyboardCtlController.h"
#include "jobs/JobCodes.h"
#include "keys/ProfileService.h"
#include "lighting/LightingService.h"
#include "link/ProtocolReports.h"
#include "platform/Folders.h"
#include "sim/KeyboardEmulator.h"
#include "sim/SimulatedKeyboard.h"
#include "store/ProfileDatabase.h"
#include "tests/platform/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Fields = std::array<uint8_t, 6>;

// Catches the command line's controller switching only the key mapping on a focus change, so the
// keyboard keeps the hand-chosen profile's lighting while another profile is in force.
TEST(FocusLightingCtl, RemapsControllerShowsTheFollowedProfilesLighting) {
    TestFolder folder;
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    std::string error;
    std::unique_ptr<ICtlController> ctl = OpenKeyboardCtlController(ConnectionModeCode::Cable, error);
    ASSERT_TRUE(ctl) << error;
    ProfileDatabase& db = GetProfileDatabase();
    const int hand = ctl->Profiles().CurrentProfile();
    const int other = ctl->Profiles().Items()[1].m_id;
    ASSERT_NE(hand, other);
    // Static for the hand-chosen profile, wave for the other, each as its lighting page stores it.
    std::map<int, Fields> expected;
    for (auto [profile, mode] : std::array<std::pair<int, int>, 2>{{{hand, 4}, {other, 5}}}) {
        ctl->Lighting().SetProfile(profile);
        ASSERT_TRUE(ctl->Lighting().LoadLightPage().Ok());
        ASSERT_TRUE(db.SelectLightMode(profile, mode));
        LightModeRecord record;
        ASSERT_TRUE(db.LoadLightMode(profile, mode, record));
        const Report8 report = BuildLightEffectFeature(record, 0);
        std::copy(report.begin() + 2, report.end(), expected[profile].begin());
    }
    ctl->LoadLightingPage();
    ctl->Start();
    ASSERT_TRUE(ctl->WaitUntilIdle(10s));
    ASSERT_TRUE(ctl->DeviceJobsAllowed());

    for (int follow : {other, 0, other}) {
        SCOPED_TRACE(follow);
        ctl->FollowFocusProfile(follow);
        ASSERT_TRUE(ctl->WaitUntilIdle(10s));
        const std::optional<Fields> shown = SimulatedKeyboard()->State().featureEffect;
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, expected[follow == 0 ? hand : follow]);
    }
    ctl->Stop();
    EXPECT_EQ(SimulatedKeyboard()->State().featureEffect, expected[hand]) << "left at the followed one";
    ctl.reset();
    StopSimulatedKeyboard();
}

} // namespace
