// The controller's jobs with no keyboard, and the keys whose function runs in the program.
#include "app/KeyboardController.h"
#include "app/SoftwareRemapping.h"
#include "jobs/JobCodes.h"
#include "jobs/JobQueue.h"
#include "keys/CustomKeyModel.h"
#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "link/ProtocolReports.h"
#include "sim/EmulatorEventSource.h"
#include "sim/KeyboardEmulator.h"
#include "tests/app/ControllerRig.h"
#include "tests/keys/EventPipe.h"
#include "tests/keys/ServiceTestSupport.h"

#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

class NoKeyboardFrontEnd final : public IControllerFrontEnd {
public:
    void OpenWaitDialog() override { ++m_open; }
    void CloseWaitDialog() override { ++m_closed; }
    void JobFinished(int code, JobOutcome outcome) override {
        if (code == JOB_WRITE_PROFILE) m_profileWrite = outcome;
    }
    std::atomic<int> m_open{0}, m_closed{0};
    std::optional<JobOutcome> m_profileWrite;
};

// Catches a profile deletion failing, hanging or leaving the wait dialog open when the keyboard is unplugged.
TEST_F(ServiceFixture, ControllerDeletesAProfileWithNoKeyboardConnected) {
    ControllerRig<NoKeyboardFrontEnd> rig; // the emulator is never plugged
    ASSERT_TRUE(rig.LoadCatalogue());
    rig.controller.LoadPages(LOAD_ALL);
    rig.controller.Start();
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    EXPECT_FALSE(rig.controller.DeviceJobsAllowed());

    ASSERT_EQ(rig.controller.Profiles().Items().size(), 3u);
    const int doomed = rig.controller.Profiles().Items()[1].m_id;
    ASSERT_TRUE(rig.controller.Profiles().DeleteProfile(1).Ok());
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    EXPECT_EQ(rig.frontEnd.m_profileWrite, JobOutcome::Dropped);
    EXPECT_EQ(rig.frontEnd.m_open, 1);
    EXPECT_EQ(rig.frontEnd.m_closed, 1);
    std::string name;
    EXPECT_FALSE(rig.database.GetProfileName(doomed, name));
    EXPECT_TRUE(rig.emulator.State().log.empty());
    rig.controller.Stop();
    rig.database.Close();
}

// Catches a lighting choice made with no keyboard connected (in the window or by molvanectl) never
// reaching the keyboard when it arrives, and the same choice sent again at every later arrival.
TEST_F(ServiceFixture, LightingChosenWithoutKeyboardIsSentWhenItArrives) {
    ControllerRig<NoKeyboardFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    EmulatorEventSource devices(rig.emulator);
    rig.controller.LoadPages(LOAD_ALL);
    rig.controller.Start();
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    ASSERT_FALSE(rig.controller.DeviceJobsAllowed());
    constexpr int kStatic = 4;
    ASSERT_TRUE(rig.controller.Lighting().SelectEffectMode(kStatic).Ok());
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));

    const auto effectReports = [&rig] {
        int count = 0;
        for (const EmulatedReport& report : rig.emulator.State().log)
            count += report.bytes.size() > 1 && report.bytes[1] == 0xF7;
        return count;
    };
    const auto plug = [&] {
        ASSERT_TRUE(rig.emulator.Plug(ConnectionModeCode::Cable));
        rig.controller.Monitor().Dispatch(devices);
        ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
        ASSERT_TRUE(rig.controller.DeviceJobsAllowed());
    };
    plug();
    LightModeRecord effect;
    ASSERT_TRUE(rig.database.LoadLightMode(rig.database.GetSelectedProfile(), kStatic, effect));
    EXPECT_EQ(effect.m_status, 1);
    const Report8 expected = BuildLightEffectFeature(effect, 0);
    const std::optional<std::array<uint8_t, 6>> sent = rig.emulator.State().featureEffect;
    ASSERT_TRUE(sent.has_value()) << "nothing sent on arrival";
    EXPECT_TRUE(std::equal(sent->begin(), sent->end(), expected.begin() + 2));
    EXPECT_EQ(effectReports(), 1);

    rig.emulator.Unplug();
    rig.controller.Monitor().Dispatch(devices);
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    plug();
    EXPECT_EQ(effectReports(), 1) << "the choice was sent already";
    rig.controller.Stop();
    rig.database.Close();
}

// Catches program-run keys opening the wrong thing, addresses prefixed twice, or a profile-switch
// key not changing the current profile.
TEST_F(ServiceFixture, ControllerRunsProgramKeys) {
    ControllerRig<NoKeyboardFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    rig.controller.LoadPages(LOAD_ALL);
    const int target = rig.controller.Profiles().Items()[2].m_id;
    struct Case {
        KeyFunction kind;
        std::string text; // empty: the profile switch
        std::string opened;
        std::string typed;
    } cases[] = {
        {KeyFunction::WebAddress, "example.org", "http://www.example.org", ""},
        {KeyFunction::WebAddress, "www.example.org/x", "http://www.example.org/x", ""},
        {KeyFunction::WebAddress, "https://example.org", "https://example.org", ""},
        {KeyFunction::Program, "/usr/bin/true", "/usr/bin/true", ""},
        {KeyFunction::Text, "gg wp", "", "gg wp"},
        {KeyFunction::ProfileSwitch, "", "", ""},
    };
    const int profile = rig.controller.Profiles().CurrentProfile();
    for (const Case& c : cases) {
        CustomKeyModel dialog(rig.database, 0x3A, profile, c.kind);
        ASSERT_TRUE((c.text.empty() ? dialog.ApplyChoice(target) : dialog.ApplyText(c.text)).Ok());
        KeyAssignmentRecord row;
        ASSERT_TRUE(rig.database.LoadKeyAssignment(profile, 0, 0x3A, row));
        std::string opened, typed;
        ASSERT_TRUE(rig.controller
                        .RunKeyAction(
                            row.m_macroValue, [&](const std::string& t) { opened = t; },
                            [&](const std::string& t) { typed = t; })
                        .Ok());
        EXPECT_EQ(opened, c.opened) << c.text;
        EXPECT_EQ(typed, c.typed) << c.text;
    }
    EXPECT_EQ(rig.controller.Profiles().CurrentProfile(), target);
    EXPECT_EQ(rig.database.GetSelectedProfile(), target);
    rig.database.Close();
}

class PageThreadFrontEnd final : public IControllerFrontEnd {
public:
    void RunOnPageThread(std::function<void()> task) override {
        ++m_pageTasks;
        task();
    }
    std::atomic<int> m_pageTasks{0};
};

class NoMacros final : public IMacroSource {
public:
    bool LoadMacro(int, MacroRecord&) override { return false; }
    std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
};

// Catches pressed program keys being dropped, carried out on the filter's thread, opening the wrong
// target or running on release, and a profile-switch key not selecting its profile or not re-arming.
TEST_F(ServiceFixture, PressedProgramKeysRunOnTheWorker) {
    ControllerRig<PageThreadFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    rig.controller.LoadPages(LOAD_ALL);
    const int profile = rig.controller.Profiles().CurrentProfile();
    const int target = rig.controller.Profiles().Items()[2].m_id;
    ASSERT_NE(profile, target);
    ASSERT_TRUE(
        CustomKeyModel(rig.database, 0x3A, profile, KeyFunction::Program).ApplyText("/usr/bin/true").Ok());
    ASSERT_TRUE(
        CustomKeyModel(rig.database, 0x3B, profile, KeyFunction::WebAddress).ApplyText("example.org").Ok());
    ASSERT_TRUE(
        CustomKeyModel(rig.database, 0x3C, profile, KeyFunction::ProfileSwitch).ApplyChoice(target).Ok());

    VHidev device; // never opened: these keys need no virtual device
    NoMacros macros;
    SoftwarePlayback playback(device, macros, rig.clock);
    rig.controller.SetPlayback(&playback);
    std::mutex lock;
    std::vector<std::string> opened;
    bool openedOnFilterThread = false;
    const std::thread::id filterThread = std::this_thread::get_id();
    rig.controller.SetKeyActionFunctions(
        [&](const std::string& what) {
            std::lock_guard guard(lock);
            opened.push_back(what);
            openedOnFilterThread |= std::this_thread::get_id() == filterThread;
        },
        nullptr);
    rig.controller.ArmSoftwarePlayback();
    rig.controller.Start();
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    const int arms = rig.controller.ArmCount();

    for (int key : {0x3A, 0x3B}) {
        playback.OnFilteredKey(key, true);
        playback.OnFilteredKey(key, false);
    }
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(opened, (std::vector<std::string>{"/usr/bin/true", "http://www.example.org"}));
        EXPECT_FALSE(openedOnFilterThread);
    }

    playback.OnFilteredKey(0x3C, true);
    playback.OnFilteredKey(0x3C, false);
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    EXPECT_EQ(rig.frontEnd.m_pageTasks, 1);
    EXPECT_EQ(rig.controller.Profiles().CurrentProfile(), target);
    EXPECT_EQ(rig.database.GetSelectedProfile(), target);
    EXPECT_EQ(rig.controller.ArmCount(), arms + 1);
    // The filter now holds the target profile's keys, which assign nothing.
    playback.OnFilteredKey(0x3A, true);
    ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(opened.size(), 2u);
    }
    rig.controller.Stop();
    rig.controller.SetPlayback(nullptr);
    rig.database.Close();
}

// Catches the desktop opener being handed a scheme-less address (which it takes for a missing file),
// or a program path given to the opener instead of being run.
TEST_F(ServiceFixture, DefaultOpenerRunsProgramsAndOpensAddresses) {
    ControllerRig<NoKeyboardFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    rig.controller.LoadPages(LOAD_ALL);
    const int profile = rig.controller.Profiles().CurrentProfile();
    const std::string log = m_folder.Path("opened.txt");
    const std::string opener =
        m_folder.Write("bin/xdg-open", "#!/bin/sh\necho \"opener $1\" >> '" + log + "'\n");
    const std::string program = m_folder.Write("tool.sh", "#!/bin/sh\necho program >> '" + log + "'\n");
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (m_folder.Path("bin") + ":" + oldPath).c_str(), 1);
    struct Case {
        KeyFunction kind;
        std::string text;
        std::string logged;
    } cases[] = {
        {KeyFunction::WebAddress, "example.org", "opener http://www.example.org\n"},
        {KeyFunction::WebAddress, "https://example.org", "opener https://example.org\n"},
        {KeyFunction::Program, program, "program\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(log);
        ASSERT_TRUE(CustomKeyModel(rig.database, 0x3A, profile, c.kind).ApplyText(c.text).Ok());
        KeyAssignmentRecord row;
        ASSERT_TRUE(rig.database.LoadKeyAssignment(profile, 0, 0x3A, row));
        rig.controller.CarryOutKeyAction(QueuedKeyAction{c.kind, row.m_macroValue});
        // The started program runs apart from us: wait for its line.
        for (int i = 0; i < 500 && TestFolder::Read(log).empty(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(TestFolder::Read(log), c.logged);
    }
    setenv("PATH", oldPath.c_str(), 1);
    rig.database.Close();
}

// Catches an address key (as an imported profile brings it, past the dialog's check) that starts a
// local program because its path holds "www." or "://", or hands the opener a local file: only a web
// or mail address reaches the opener, and nothing else runs.
TEST_F(ServiceFixture, AddressKeysNeverStartLocalPrograms) {
    ControllerRig<NoKeyboardFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    rig.controller.LoadPages(LOAD_ALL);
    const int profile = rig.controller.Profiles().CurrentProfile();
    const std::string log = m_folder.Path("opened.txt");
    const std::string opener =
        m_folder.Write("bin/xdg-open", "#!/bin/sh\necho \"opener $1\" >> '" + log + "'\n");
    const std::string tool = m_folder.Write("www.tool/x://y", "#!/bin/sh\necho program >> '" + log + "'\n");
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (m_folder.Path("bin") + ":" + oldPath).c_str(), 1);
    const struct {
        std::string address;
        std::string logged;
    } cases[] = {
        {tool, ""},
        {"file://" + tool, ""},
        {"mailto:someone@example.org", "opener mailto:someone@example.org\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::filesystem::remove(log);
        // Stored as an import stores it: the description is the whole address.
        const int extraId =
            rig.database.InsertKeyExtra(c.address, "", static_cast<int>(KeyFunction::WebAddress));
        ASSERT_GT(extraId, 0);
        std::string opened;
        const ServiceOutcome outcome = rig.controller.RunKeyAction(
            extraId, [&](const std::string& t) { opened = t; }, nullptr);
        EXPECT_EQ(outcome.Ok(), !c.logged.empty()) << outcome.m_reason;
        rig.controller.CarryOutKeyAction(QueuedKeyAction{KeyFunction::WebAddress, extraId});
        for (int i = 0; i < 100 && TestFolder::Read(log).empty(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(TestFolder::Read(log), c.logged);
        // The dialog (and so molvanectl) refuses to store it in the first place.
        EXPECT_EQ(
            CustomKeyModel(rig.database, 0x3A, profile, KeyFunction::WebAddress).ApplyText(c.address).Ok(),
            !c.logged.empty());
    }
    setenv("PATH", oldPath.c_str(), 1);
    rig.database.Close();
}

} // namespace

// Catches a window whose key filter is never armed, keeps the old profile's keys after a switch,
// types texts with nothing, or leaves virtual keys down when it quits.
TEST_F(ServiceFixture, WindowRemappingFollowsProfilesAndReleasesOnQuit) {
    ControllerRig<NoKeyboardFrontEnd> rig;
    ASSERT_TRUE(rig.LoadCatalogue());
    EventPipe out;
    VHidev::Instance().UseOutput(out.WriteFd());
    {
        SoftwareRemapping remapping(rig.controller);
        ASSERT_TRUE(remapping.Init());
        rig.controller.LoadPages(LOAD_ALL);
        const int profile = rig.controller.Profiles().CurrentProfile();
        const int other = rig.controller.Profiles().Items()[2].m_id;
        ASSERT_TRUE(CustomKeyModel(rig.database, 0x3A, profile, KeyFunction::Program)
                        .ApplyText("/usr/bin/true")
                        .Ok());
        rig.controller.ArmSoftwarePlayback(); // what the key page does after a change
        EXPECT_TRUE(remapping.Playback().Filter().IsWithheld(0x3A));
        ASSERT_TRUE(rig.controller.Profiles().SwitchToProfile(other).Ok());
        EXPECT_FALSE(remapping.Playback().Filter().IsWithheld(0x3A)) << "the old profile's keys stay armed";

        // A "type a text" key types through the virtual keyboard by the layout.
        setenv("XKB_DEFAULT_LAYOUT", "us", 1);
        ASSERT_TRUE(CustomKeyModel(rig.database, 0x3B, other, KeyFunction::Text).ApplyText("Hi").Ok());
        rig.controller.ArmSoftwarePlayback();
        rig.controller.Start();
        ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
        out.ReadAvailable();
        remapping.Playback().OnFilteredKey(0x3B, true);
        ASSERT_TRUE(rig.controller.WaitUntilIdle(10s));
        EXPECT_EVENTS(out.ReadAvailable(),
                      {Key(KEY_LEFTSHIFT, 1), Syn(), Key(KEY_H, 1), Syn(), Key(KEY_H, 0), Syn(),
                       Key(KEY_LEFTSHIFT, 0), Syn(), Key(KEY_I, 1), Syn(), Key(KEY_I, 0), Syn()});
        unsetenv("XKB_DEFAULT_LAYOUT");

        VHidev::Instance().SetKeyboardUsage(0x04, true); // a key an assignment holds down
        remapping.Stop();
        EXPECT_EVENTS(out.ReadAvailable(), {Key(KEY_A, 1), Syn(), Key(KEY_A, 0), Syn()});
        rig.controller.Stop();
    }
    VHidev::Instance().UseOutput(-1);
    rig.database.Close();
}
