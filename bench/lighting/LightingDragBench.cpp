// A slider drag of 100 moves on the lighting page's service: how many lighting uploads it queues and
// whether the last value is what the keyboard gets last. The worker is as fast as it can be (each
// upload runs, reading the stored record, before the next move), so a waiting upload never absorbs a
// move: every upload saved is saved by the drag itself. Moves come 16 ms apart (a 60 Hz pointer) or
// all at once; counters: uploads per drag, last value sent (1) or not (0), and the time per move.
#include "device/KeyboardLayout.h"
#include "lighting/ILightingJobs.h"
#include "lighting/LightingLayoutCapture.h"
#include "lighting/LightingService.h"
#include "store/ProfileDatabase.h"
#include "tests/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kModeStatic = 4;
constexpr int kMoves = 100;

// The worker: an upload runs at once and sends the red channel of the record as stored then.
class InstantJobs final : public ILightingJobs {
public:
    explicit InstantJobs(ProfileDatabase& db) : m_db(db) {}
    void QueueLightingUpload() override {
        ++m_uploads;
        LightModeRecord record;
        if (m_db.LoadLightMode(m_profile, m_db.GetSelectedLightMode(m_profile), record))
            m_sentRed = record.m_colorValue & 0xFF;
    }
    void QueueKeyColourUpload() override {}
    bool LightingUploadWaiting() override { return false; }
    void ShowWaitDialog() override {}

    ProfileDatabase& m_db;
    int m_profile = 0;
    int m_uploads = 0;
    int m_sentRed = -1;
};

void DragRedSlider(benchmark::State& state) {
    const auto gap = std::chrono::milliseconds(state.range(0));
    const TempFolder folder("molvane-bench");
    if (!folder.Made()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directories(folder.Path("db"));
    {
        ProfileDatabase db;
        ProfileRecord profile;
        profile.m_name = "Bench";
        KeyboardDef def;
        LightingLayoutCapture capture;
        if (!db.Open(folder.Path(), "MK71") || db.InsertProfile(profile) <= 0 ||
            !LoadKeyboardLayoutFile(def, MOLVANE_SOURCE_DIR "/data/layouts/mk71.xml", 1, &capture)) {
            state.SkipWithError("no database or layout");
            return;
        }
        InstantJobs jobs(db);
        jobs.m_profile = db.GetSelectedProfile() > 0 ? db.GetSelectedProfile() : 1;
        LightingService service(db, jobs);
        service.SetLayout(capture.Layout(def));
        service.SetProfile(jobs.m_profile);
        (void)service.LoadLightPage();
        (void)service.SelectEffectMode(kModeStatic);
        long long uploads = 0, lastSent = 0, drags = 0;
        int base = 0;
        for (auto _ : state) {
            jobs.m_uploads = 0;
            auto now = LightingService::Clock::now();
            int value = 0;
            for (int i = 0; i < kMoves; ++i) {
                value = (base + i * 2) % 256;
                (void)service.OnDragMove(LightDrag::Red, value, now);
                now += gap;
            }
            (void)service.OnDragEnd();
            uploads += jobs.m_uploads;
            lastSent += jobs.m_sentRed == value;
            ++drags;
            base += 7;
        }
        state.counters["uploads_per_drag"] = static_cast<double>(uploads) / static_cast<double>(drags);
        state.counters["last_value_sent"] = static_cast<double>(lastSent) / static_cast<double>(drags);
        state.counters["seconds_per_move"] = benchmark::Counter(
            static_cast<double>(drags * kMoves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        db.Close();
    }
}

} // namespace

// The argument: milliseconds between moves.
BENCHMARK(DragRedSlider)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(20);
