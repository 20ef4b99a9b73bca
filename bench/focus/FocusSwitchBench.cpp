// Time from a window manager's focus change to the re-armed key filter: _NET_ACTIVE_WINDOW written
// on the root, the switcher's thread woken by the X11 source, the profile looked up in the
// database, its assignments loaded and the filter's mapping switched. Two windows of two child
// processes take turns; each belongs to a profile with 64 assignments. Needs an X server
// (xvfb-run -a -s -noreset build/bench/focus_bench); p50 and p99 in microseconds as counters.
#include "bench/focus/FocusBenchRig.h"
#include "keys/SoftwarePlayback.h"
#include "keys/VHidev.h"
#include "link/PacingClock.h"
#include "store/ProfileDatabase.h"
#include "store/ProgramList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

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
    TwoWindowDesktop desktop;
    if (desktop.Follow(switcher, state)) {
        std::vector<double> micros;
        int turn = 0;
        for (auto _ : state) {
            turn ^= 1;
            const auto start = std::chrono::steady_clock::now();
            desktop.Activate(turn);
            std::unique_lock<std::mutex> guard(lock);
            armed.wait(guard, [&] { return armedProfile == ids[turn]; });
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        CountLatencies(state, micros);
    }
    switcher.Stop();
    db.Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(FocusToReArmedFilter)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
