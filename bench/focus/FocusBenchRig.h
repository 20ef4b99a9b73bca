// What both focus benchmarks share: a player without macros, two programs' windows that a stand-in
// window manager activates in turn, and the latency counters they report.
#pragma once

#include "focus/FocusSources.h"
#include "keys/FocusProfileSwitcher.h"
#include "keys/IMacroSource.h"
#include "tests/focus/x11/X11Clients.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

class NoMacros final : public IMacroSource {
public:
    bool LoadMacro(int, MacroRecord&) override { return false; }
    std::vector<MacroEventRecord> LoadMacroEvents(int) override { return {}; }
};

// The windows of two child processes, "alpha" (class Alpha) and "beta" (class Beta), ended with the rig.
class TwoWindowDesktop {
public:
    TwoWindowDesktop() = default;
    ~TwoWindowDesktop() {
        for (X11Client& client : m_clients)
            EndX11Client(client);
    }
    TwoWindowDesktop(const TwoWindowDesktop&) = delete;
    TwoWindowDesktop& operator=(const TwoWindowDesktop&) = delete;

    // Starts `switcher` on the X11 focus source; false after skipping `state` when the windows, the
    // window manager or the source are not there.
    bool Follow(FocusProfileSwitcher& switcher, benchmark::State& state) {
        std::string whyNot;
        if (m_clients[0].m_pid > 0 && m_clients[1].m_pid > 0 && m_wm.Connected() &&
            switcher.Start(OpenX11FocusSource, whyNot))
            return true;
        state.SkipWithError(("no X11 focus: " + whyNot).c_str());
        return false;
    }
    // Makes window `turn` (0: alpha, 1: beta) the active one.
    void Activate(int turn) { m_wm.Activate(m_clients[turn].m_window); }

private:
    X11Client m_clients[2] = {SpawnX11Client({std::string("alpha\0Alpha\0", 12)}),
                              SpawnX11Client({std::string("beta\0Beta\0", 10)})};
    FakeWindowManager m_wm;
};

// The median, the 99th percentile and the largest of `micros` as counters; none when it is empty.
inline void CountLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
}
