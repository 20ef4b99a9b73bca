// Time from a window manager's focus change to the lighting report on the emulated keyboard:
// _NET_ACTIVE_WINDOW written on the root, the switcher's thread woken by the X11 source, the filter
// switched, the worker's job queued, run, the profile's effect read from the database and sent
// through the link in real time. Two windows take turns; their profiles show different effects.
// Argument 0: the cable (the 8-byte feature report, which the link sends after its 16 ms pause);
// 1: the receiver (the 64-byte report, no pause). Needs an X server (xvfb-run -a -s -noreset
// build/bench/focus_bench); p50 and p99 in microseconds as counters, from the focus change to the
// report's time stamp on the emulator.
#include "app/KeyboardController.h"
#include "bench/focus/FocusBenchRig.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/DeviceLink.h"
#include "link/PacingClock.h"
#include "platform/Folders.h"
#include "platform/LanguageText.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "tests/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kStatic = 4, kWave = 5;

// Wakes the benchmark when the worker has finished a follow job.
class FollowFrontEnd final : public IControllerFrontEnd {
public:
    void JobFinished(int code, JobOutcome) override {
        if (code != JOB_FOLLOW_LIGHTING) return;
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_follows;
        m_done.notify_all();
    }
    void WaitForFollows(int count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait(guard, [&] { return m_follows >= count; });
    }
    int Follows() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_follows;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_follows = 0;
};

void FocusToLightingReport(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run -a -s -noreset");
        return;
    }
    const TempFolder folder("molvane-bench");
    if (!folder.Made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.Path("data").c_str(), 1);
    SetModuleFolder(MOLVANE_SOURCE_DIR "/data/");
    SetCurrentLanguage(1033);
    SteadyPacingClock& clock = SteadyPacingClock::Shared();
    KeyboardEmulator emulator(KeyboardEmulator::DefaultModes(), &clock);
    DeviceLink link(emulator.CreateBackend(), &clock);
    ProfileDatabase db;
    FollowFrontEnd frontEnd;
    KeyboardController controller(db, link, frontEnd, &clock);
    if (!MakeDirectoryPath(GetDatabaseFolder()) || !controller.LoadCatalogueAndLayout().Ok()) {
        state.SkipWithError("no catalogue or database");
        return;
    }
    controller.LoadPages(LOAD_PROFILES);
    int ids[2] = {};
    for (int p = 0; p < 2; ++p) {
        ids[p] = controller.Profiles().Items()[p + 1].m_id;
        (void)db.SetProfileApp(ids[p], FormatProgramList({p == 0 ? "Alpha" : "Beta"}));
        controller.Lighting().SetProfile(ids[p]);
        (void)controller.Lighting().LoadLightPage();
        (void)db.SelectLightMode(ids[p], p == 0 ? kStatic : kWave);
    }
    controller.LoadLightingPage();
    NoMacros macros;
    VHidev device;
    SoftwarePlayback playback(device, macros, clock);
    controller.SetPlayback(&playback);
    emulator.Plug(state.range(0) == 0 ? ConnectionModeCode::Cable : ConnectionModeCode::Receiver);
    controller.Start();
    (void)controller.WaitUntilIdle(std::chrono::seconds(10));

    FocusProfileSwitcher switcher(db, [&](int profile) { controller.FollowFocusProfile(profile); });
    TwoWindowDesktop desktop;
    if (desktop.Follow(switcher, state)) {
        (void)controller.WaitUntilIdle(std::chrono::seconds(10));
        std::vector<double> micros;
        int turn = 0, missed = 0;
        for (auto _ : state) {
            turn ^= 1;
            emulator.ClearLog();
            const int follows = frontEnd.Follows();
            const std::chrono::microseconds start = clock.Now();
            desktop.Activate(turn);
            frontEnd.WaitForFollows(follows + 1);
            state.PauseTiming();
            const EmulatorState shown = emulator.State();
            const auto report = std::find_if(shown.log.begin(), shown.log.end(), [](const EmulatedReport& r) {
                return r.kind != EmulatedReport::Kind::FeatureRead;
            });
            if (report == shown.log.end())
                ++missed;
            else
                micros.push_back(static_cast<double>((report->time - start).count()));
            state.ResumeTiming();
        }
        CountLatencies(state, micros);
        state.counters["missed"] = missed; // focus changes that sent nothing: should be 0
    }
    switcher.Stop();
    controller.Stop();
    controller.SetPlayback(nullptr);
    db.Close();
}
BENCHMARK(FocusToLightingReport)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
