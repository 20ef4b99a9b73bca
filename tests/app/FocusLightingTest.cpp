// The lighting of the profile the focused program calls for, on the emulated keyboard and a real
// database file: what reaches the keyboard, from which thread, how a burst of focus changes ends,
// and that nothing but the effect command is written.
#include "app/KeyboardController.h"
#include "jobs/JobCodes.h"
#include "keys/FocusProfileSwitcher.h"
#include "link/ProtocolReports.h"
#include "sim/EmulatorEventSource.h"
#include "store/ProgramList.h"
#include "tests/app/ControllerRig.h"
#include "tests/keys/ServiceTestSupport.h"

#include <atomic>
#include <functional>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class WindowFrontEnd final : public IControllerFrontEnd {
public:
    void OpenWaitDialog() override { ++m_waitDialogs; }
    void EnableWindow(bool enabled) override { m_disabled += enabled ? 0 : 1; }
    void JobFinished(int code, JobOutcome) override { m_follows += code == JOB_FOLLOW_LIGHTING ? 1 : 0; }
    std::atomic<int> m_waitDialogs{0}, m_disabled{0}, m_follows{0};
};

// Effect modes of the shipped layout.
constexpr int kStatic = 4, kWave = 5, kCustom = 11, kMusic = 12;

FocusedProgram Program(const std::string& name) {
    FocusedProgram program;
    program.m_exePath = "/usr/bin/" + name;
    program.m_windowClass = name;
    program.m_pid = 4242;
    return program;
}

// Holds the worker inside a job until released, so what the focus changes queue meanwhile waits.
class HeldWorker {
public:
    explicit HeldWorker(KeyboardController& controller) {
        std::shared_future<void> released = m_release.get_future().share();
        controller.SetJobHandler(JOB_CHECK_SOFTWARE, [this, released] {
            m_entered.set_value();
            released.wait();
            return true;
        });
        controller.QueueJob(JOB_CHECK_SOFTWARE);
        m_entered.get_future().wait();
    }
    void Release() { m_release.set_value(); }

private:
    std::promise<void> m_entered, m_release;
};

class FocusLighting : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ASSERT_TRUE(m_rig.LoadCatalogue());
        m_rig.controller.LoadPages(LOAD_ALL);
        const auto& items = m_rig.controller.Profiles().Items();
        ASSERT_EQ(items.size(), 3u);
        m_hand = m_rig.controller.Profiles().CurrentProfile();
        ASSERT_EQ(m_hand, items[0].m_id);
        ProfileDatabase& db = m_rig.database;
        // alpha and beta differ from the hand-chosen profile and from each other; gamma's effect
        // is alpha's; plain never had its lighting page open; tune shows the music effect.
        const int alpha = items[1].m_id, beta = items[2].m_id;
        const int gamma = AddProfile("Gamma"), plain = AddProfile("Plain"), tune = AddProfile("Tune");
        const std::pair<int, const char*> programs[] = {
            {alpha, "alpha"}, {beta, "beta"}, {gamma, "gamma"}, {plain, "plain"}, {tune, "tune"}};
        for (const auto& [profile, program] : programs)
            ASSERT_TRUE(db.SetProfileApp(profile, FormatProgramList({program})));
        m_handEffect = GiveEffect(m_hand, kStatic, [](LightModeRecord& r) { r.m_colorValue = 0x00FF00; });
        m_alphaEffect = GiveEffect(alpha, kWave, [](LightModeRecord& r) { r.m_brightness = 2; });
        m_betaEffect = GiveEffect(beta, kCustom, nullptr);
        ASSERT_EQ(GiveEffect(gamma, kWave, [](LightModeRecord& r) { r.m_brightness = 2; }), m_alphaEffect);
        (void)GiveEffect(tune, kMusic, nullptr);
        ASSERT_NE(m_handEffect, m_alphaEffect);
        ASSERT_NE(m_alphaEffect, m_betaEffect);
        // The page goes back to the hand-chosen profile, as the window shows it.
        m_rig.controller.LoadLightingPage();
        ASSERT_EQ(m_rig.controller.Lighting().Profile(), m_hand);

        ASSERT_TRUE(m_rig.emulator.Plug(ConnectionModeCode::Cable));
        m_rig.controller.Start();
        ASSERT_TRUE(m_rig.controller.WaitUntilIdle(10s));
        ASSERT_TRUE(m_rig.controller.DeviceJobsAllowed());
        m_rig.emulator.ClearLog();
        m_disabledBefore = m_rig.frontEnd.m_disabled.load();
    }
    void TearDown() override {
        m_rig.controller.Stop();
        m_rig.database.Close();
        ServiceFixture::TearDown();
    }

    int AddProfile(const std::string& name) {
        ProfileRecord record;
        record.m_name = name;
        const int id = m_rig.database.InsertProfile(record);
        EXPECT_GT(id, 0);
        return id;
    }
    // Creates `profile`'s effect records as its lighting page would, selects `mode` and edits it;
    // the bytes the keyboard should get for it.
    Bytes GiveEffect(int profile, int mode, const std::function<void(LightModeRecord&)>& edit) {
        LightingService& page = m_rig.controller.Lighting();
        page.SetProfile(profile);
        EXPECT_TRUE(page.LoadLightPage().Ok());
        EXPECT_TRUE(m_rig.database.SelectLightMode(profile, mode));
        LightModeRecord record;
        EXPECT_TRUE(m_rig.database.LoadLightMode(profile, mode, record));
        if (edit) edit(record);
        EXPECT_TRUE(m_rig.database.UpdateLightMode(profile, mode, record));
        const Report8 report = BuildLightEffectFeature(record, 0);
        return Bytes(report.begin(), report.end());
    }
    // The effect commands the keyboard received since the last call. Unless `othersToo`, anything
    // else it received (a slot, the slot table's read, the colour table) fails the test.
    std::vector<Bytes> TakeSent(bool othersToo = false) {
        const EmulatorState state = m_rig.emulator.State();
        m_rig.emulator.ClearLog();
        std::vector<Bytes> sent;
        for (const EmulatedReport& report : state.log) {
            const bool effect = report.kind == EmulatedReport::Kind::FeatureWrite &&
                                report.bytes.size() > 1 && report.bytes[1] == 0xF7;
            EXPECT_TRUE(effect || othersToo)
                << "not the effect command: kind " << static_cast<int>(report.kind) << " command "
                << (report.bytes.size() > 1 ? int{report.bytes[1]} : 0);
            if (effect) sent.push_back(report.bytes);
        }
        return sent;
    }
    void Focus(const std::string& name) { m_switcher.OnFocusChanged(Program(name)); }
    bool Idle() { return m_rig.controller.WaitUntilIdle(10s); }

    ControllerRig<WindowFrontEnd> m_rig;
    FocusProfileSwitcher m_switcher{m_rig.database,
                                    [this](int profile) { m_rig.controller.FollowFocusProfile(profile); }};
    int m_hand = 0;
    int m_disabledBefore = 0;
    Bytes m_handEffect, m_alphaEffect, m_betaEffect;
};

// Catches a focus switch that leaves the keyboard showing the hand-chosen profile's lighting (or
// the previous program's), sends when the profile has no effect the keyboard can show by itself or
// the keyboard shows it already, sends the per-key table or rewrites slots, disables the window or
// opens the wait dialog, or moves the lighting page off the profile the user chose.
TEST_F(FocusLighting, TheFocusedProgramsProfileShowsItsOwnEffect) {
    struct Step {
        const char* focus;
        std::vector<Bytes> sent;
    } steps[] = {
        {"alpha", {m_alphaEffect}},
        {"beta", {m_betaEffect}}, // the custom effect: its command only
        {"editor", {m_handEffect}},
        {"alpha", {m_alphaEffect}},
        {"gamma", {}}, // another profile, the same effect as shown
        {"plain", {}}, // no effect of its own
        {"tune", {}},  // the music effect, which the PC must feed
        {"editor", {m_handEffect}},
        {"shell", {}}, // no profile names it either: nothing changed
        {"beta", {m_betaEffect}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focus);
        Focus(step.focus);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(TakeSent(), step.sent);
    }
    EXPECT_EQ(m_rig.frontEnd.m_disabled, m_disabledBefore);
    EXPECT_EQ(m_rig.frontEnd.m_waitDialogs, 0);
    EXPECT_EQ(m_rig.database.GetSelectedProfile(), m_hand);
    EXPECT_EQ(m_rig.controller.Lighting().Profile(), m_hand);
}

// Catches focus changes whose effects queue up and reach the keyboard one after the other (or are
// sent from the switcher's thread, which would wait on the keyboard), and a burst that ends on
// what the keyboard shows still sending.
TEST_F(FocusLighting, ABurstOfFocusChangesSendsOnlyWhereItEnds) {
    struct Burst {
        std::vector<const char*> focus;
        std::vector<Bytes> sent;
    } bursts[] = {
        {{"alpha", "beta", "editor", "alpha", "beta"}, {m_betaEffect}},
        {{"alpha", "editor", "beta"}, {}},
        {{"editor", "gamma", "beta", "alpha"}, {m_alphaEffect}},
    };
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.focus.back());
        HeldWorker worker(m_rig.controller);
        const int follows = m_rig.frontEnd.m_follows;
        for (const char* name : burst.focus)
            Focus(name);
        EXPECT_TRUE(TakeSent().empty()) << "sent before the worker took the job";
        worker.Release();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(TakeSent(), burst.sent);
        EXPECT_EQ(m_rig.frontEnd.m_follows, follows + 1) << "one job per focus change";
    }
}

// Catches a keyboard that comes back (or a focus change it missed while away) left showing
// another profile's lighting: what it showed before is no longer taken for granted.
TEST_F(FocusLighting, AKeyboardThatArrivesShowsTheProfileInForce) {
    EmulatorEventSource devices(m_rig.emulator);
    const auto replug = [&](const char* focusWhileAway) {
        m_rig.emulator.Unplug();
        m_rig.controller.Monitor().Dispatch(devices);
        ASSERT_TRUE(Idle());
        if (focusWhileAway) Focus(focusWhileAway);
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(m_rig.emulator.Plug(ConnectionModeCode::Cable));
        m_rig.controller.Monitor().Dispatch(devices);
        ASSERT_TRUE(Idle());
    };
    Focus("alpha");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{m_alphaEffect});
    struct Case {
        const char* focusWhileAway;
        Bytes shown;
    } cases[] = {{"editor", m_handEffect}, {nullptr, m_handEffect}, {"beta", m_betaEffect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focusWhileAway ? c.focusWhileAway : "(none)");
        replug(c.focusWhileAway);
        const std::vector<Bytes> sent = TakeSent(true);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.shown);
    }
}

// Catches the lighting page's music levels (the hand-chosen profile's effect, sent while the page
// shows it) going on over the focused program's profile's lighting, or not coming back with the focus.
TEST_F(FocusLighting, MusicLevelsWaitWhileAnotherProfileIsFollowed) {
    MusicRhythm& music = m_rig.controller.Lighting().Music();
    m_rig.controller.Lighting().SetPageShown(true);
    music.SetMusicEffectShown(true);
    const std::vector<int16_t> loud(256, 12000);
    struct Case {
        const char* focus;
        bool levelsSent;
    } cases[] = {{"shell", true}, {"alpha", false}, {"beta", false}, {"editor", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        Focus(c.focus);
        ASSERT_TRUE(Idle());
        (void)TakeSent(true);
        const size_t before = m_rig.emulator.State().musicLevels.size();
        EXPECT_EQ(music.OnMusicPacket(loud.data(), static_cast<int>(loud.size())) >= 0, c.levelsSent);
        EXPECT_EQ(m_rig.emulator.State().musicLevels.size() > before, c.levelsSent);
    }
    // The hand-chosen profile called for by the focus itself is no other profile.
    ASSERT_TRUE(m_rig.database.SetProfileApp(m_hand, FormatProgramList({"editor"})));
    Focus("alpha");
    Focus("editor");
    EXPECT_GE(music.OnMusicPacket(loud.data(), static_cast<int>(loud.size())), 0);
    m_rig.controller.Lighting().SetPageShown(false);
}

// Catches a process that quits (the window, or molvanectl remap ended) leaving the keyboard with
// the focused program's lighting while its slots hold the profile chosen by hand.
TEST_F(FocusLighting, StoppingGivesBackTheHandChosenLighting) {
    struct Case {
        const char* focus;
        std::vector<Bytes> sentAtStop;
    } cases[] = {{"alpha", {m_handEffect}}, {"editor", {}}, {"beta", {m_handEffect}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        m_rig.controller.Start();
        Focus(c.focus);
        ASSERT_TRUE(Idle());
        (void)TakeSent();
        m_rig.controller.Stop();
        EXPECT_EQ(TakeSent(), c.sentAtStop);
    }
}

} // namespace
