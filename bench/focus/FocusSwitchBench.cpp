// Time from a window manager's focus change to the re-armed key filter: _NET_ACTIVE_WINDOW written
// on the root, the switcher's thread woken by the X11 source, the profile looked up in the
// database, its assignments loaded and the filter's mapping switched. Two windows of two child
// processes take turns; each belongs to a profile with 64 assignments. Needs an X server
// (xvfb-run -a -s -noreset build/bench/focus_bench); p50 and p99 in microseconds as counters.
#include "focus/FocusSources.h"
#include "keys/FocusProfileSwitcher.h"
#include "keys/IMacroSource.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"
#include "tests/focus/x11/X11Clients.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

class NoMacros final : public IMacroSource {
public:
    bool LoadMacro(int, MacroRecord&) override { return false; }
    std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
};

void FocusToReArmedFilter(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run -a -s -noreset");
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("molvane-focus-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "db");
    ProfileDatabase db;
    if (!db.Open(folder.string() + "/", "MK71")) {
        state.SkipWithError("no database");
        return;
    }
    int ids[2] = {};
    for (int p = 0; p < 2; ++p) {
        ProfileRecord profile;
        profile.m_name = "P";
        profile.m_app = FormatProgramList({p == 0 ? "Alpha" : "Beta"});
        ids[p] = db.InsertProfile(profile);
        for (int key = 1; key <= 64; ++key) {
            KeyAssignmentRecord row;
            row.m_profile = ids[p];
            row.m_keyCode = key;
            row.m_macroType = KeyFunction::KeyCombination;
            row.m_macroValue = 4 + (key + p) % 26;
            (void)db.InsertKeyAssignment(row);
        }
    }
    NoMacros macros;
    VHidev device;
    SoftwarePlayback playback(device, macros, SteadyPacingClock::Shared());

    std::mutex lock;
    std::condition_variable armed;
    int armedProfile = -1;
    // What the controller does on a follow: the profile's rows, then the filter switched.
    FocusProfileSwitcher switcher(db, [&](int profile) {
        std::vector<KeyAssignmentRecord> rows;
        db.LoadKeyAssignments(profile, 0, rows);
        playback.SwitchSoftwarePlayback(rows);
        std::lock_guard<std::mutex> guard(lock);
        armedProfile = profile;
        armed.notify_all();
    });
    X11Client clients[2] = {SpawnX11Client({std::string("alpha\0Alpha\0", 12)}),
                            SpawnX11Client({std::string("beta\0Beta\0", 10)})};
    FakeWindowManager wm;
    std::string whyNot;
    if (clients[0].m_pid <= 0 || clients[1].m_pid <= 0 || !wm.Connected() ||
        !switcher.Start(OpenX11FocusSource, whyNot)) {
        state.SkipWithError(("no X11 focus: " + whyNot).c_str());
    } else {
        std::vector<double> micros;
        int turn = 0;
        for (auto _ : state) {
            turn ^= 1;
            const auto start = std::chrono::steady_clock::now();
            wm.Activate(clients[turn].m_window);
            std::unique_lock<std::mutex> guard(lock);
            armed.wait(guard, [&] { return armedProfile == ids[turn]; });
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
    switcher.Stop();
    for (X11Client& client : clients)
        EndX11Client(client);
    db.Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(FocusToReArmedFilter)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
