// A full key upload (13 macro keys, 10 remapped keys) on the real clock against the protocol's floor,
// the sum of its fixed pauses (the same upload run on virtual time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "link/DeviceLink.h"
#include "link/KeyboardProtocol.h"
#include "link/ProtocolReports.h"
#include "sim/KeyboardEmulator.h"
#include "store/ProfileDatabase.h"
#include "tests/TempFolder.h"

namespace {

struct Profile {
    Profile() {
        // The db subfolder is created before Open, which receives the parent folder.
        std::filesystem::create_directories(folder.Path("db"));
        // Without a database there is nothing to upload, so the process stops instead of measuring
        // an empty run.
        if (!folder.Made() || !db.Open(folder.Path(), "bench")) std::abort();
        // 13 macros of 20 events each, alternating down and up; e/2 pairs them, so e = 0, 1 gives
        // 'A' and e = 18, 19 gives 'J', each with a 30 ms delay.
        for (int i = 0; i < 13; ++i) {
            MacroRecord macro;
            macro.m_name = "macro";
            macro.m_playTimes = 1;
            const int id = db.InsertMacro(macro);
            for (int e = 0; e < 20; ++e) {
                MacroEventRecord event;
                event.m_macroId = id;
                event.m_type = e % 2 == 0 ? kEventKeyDown : kEventKeyUp;
                event.m_recordIndex = e;
                event.m_value = 'A' + e / 2;
                event.m_delayTime = 30;
                db.InsertMacroEvent(event);
            }
            // Keys 0x04 to 0x10 each get their own macro.
            Assign(0x04 + i, KeyFunction::Macro, id);
        }
        // Keys 0x3A to 0x43 are stored as Disabled, each with the value 0x1E + i.
        for (int i = 0; i < 10; ++i)
            Assign(0x3A + i, KeyFunction::Disabled, 0x1E + i);
    }
    ~Profile() { db.Close(); }
    void Assign(int keyCode, KeyFunction type, int value) {
        KeyAssignmentRecord r;
        // Every row goes to profile 1, the profile UploadMs selects with SetProfile(1, 0).
        r.m_profile = 1;
        r.m_keyCode = keyCode;
        r.m_macroType = type;
        r.m_macroValue = value;
        db.SaveKeyAssignment(r);
    }
    TempFolder folder{"molvane-bench"};
    ProfileDatabase db;
};

// Virtual time that also keeps every pause, so the bare pauses can be replayed on the real clock.
class RecordingClock final : public PacingClock {
public:
    // Records the pause and then lets the virtual clock advance by it, so Now() still measures the
    // run.
    void Sleep(std::chrono::microseconds d) override {
        pauses.push_back(d);
        m_clock.Sleep(d);
    }
    std::chrono::microseconds Now() const override { return m_clock.Now(); }
    std::vector<std::chrono::microseconds> pauses;

private:
    VirtualPacingClock m_clock;
};

// Uploads the profile once or twice (the second upload first clears the slots the first filled).
double UploadMs(ProfileDatabase& db, PacingClock& clock, bool slotsInUse) {
    // A new emulator and link on every call, so each measured upload starts from a freshly plugged
    // keyboard.
    KeyboardEmulator emulator(KeyboardEmulator::DefaultModes(), &clock);
    DeviceLink link(emulator.CreateBackend(), &clock);
    link.AddCatalogueEntry(0x2F5A, 0x7101, "", DeviceLink::kKeyboardDeviceType, ConnectionModeCode::Cable,
                           "");
    emulator.Plug(ConnectionModeCode::Cable);
    link.Enumerate();
    link.SelectType(DeviceLink::kKeyboardDeviceType);
    KeyboardProtocol protocol(link, db);
    protocol.SetProfile(1, 0);
    // This first upload is not timed; it only fills the slots that the timed upload must then
    // clear.
    if (slotsInUse) protocol.UploadKeyAssignments();
    const auto start = clock.Now();
    protocol.UploadKeyAssignments();
    // The clock counts microseconds, so 1 250 000 µs becomes 1250 ms.
    return (clock.Now() - start).count() / 1000.0;
}

void Upload(benchmark::State& state, bool slotsInUse) {
    Profile profile;
    VirtualPacingClock virtualClock;
    // The floor comes from virtual time, where only the pauses advance the clock.
    const double floorMs = UploadMs(profile.db, virtualClock, slotsInUse);
    double totalMs = 0;
    for (auto _ : state) {
        const double ms = UploadMs(profile.db, SteadyPacingClock::Shared(), slotsInUse);
        // Manual time is taken in seconds, hence ms / 1000.
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    // Relative excess over the floor: a 1100 ms mean against a 1000 ms floor gives 10.
    state.counters["over_floor_pct"] = 100.0 * (meanMs - floorMs) / floorMs;
}

// The same pauses slept back to back with no protocol work: what this machine's scheduler alone adds.
void BM_PausesOnlyEmptyKeyboard(benchmark::State& state) {
    Profile profile;
    RecordingClock recorder;
    // This run on the recorder both fills the pause list and gives the floor for an empty
    // keyboard.
    const double floorMs = UploadMs(profile.db, recorder, false);
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = SteadyPacingClock::Shared().Now();
        for (const auto pause : recorder.pauses)
            SteadyPacingClock::Shared().Sleep(pause);
        const double ms = (SteadyPacingClock::Shared().Now() - start).count() / 1000.0;
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["over_floor_pct"] = 100.0 * (meanMs - floorMs) / floorMs;
    state.counters["pauses"] = static_cast<double>(recorder.pauses.size());
}

void BM_KeyUploadEmptyKeyboard(benchmark::State& state) {
    Upload(state, false);
}
void BM_KeyUploadReplacingSlots(benchmark::State& state) {
    Upload(state, true);
}

} // namespace

// The iteration counts are kept small because each iteration sleeps the protocol's real pauses.
BENCHMARK(BM_PausesOnlyEmptyKeyboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeyUploadEmptyKeyboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeyUploadReplacingSlots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
