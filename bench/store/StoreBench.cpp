// Profile database timings that the pages feel: saving and loading a long macro, loading a profile's keys.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/ProfileDatabase.h"
#include "tests/TempFolder.h"

namespace {

// A database file in a fresh temporary folder, removed afterwards.
class BenchDatabase {
public:
    BenchDatabase() {
        std::filesystem::create_directories(m_folder.Path("db"));
        if (!m_folder.Made() || !m_db.Open(m_folder.Path(), "MK71")) std::abort();
    }
    ~BenchDatabase() { m_db.Close(); }
    ProfileDatabase& Db() { return m_db; }

private:
    TempFolder m_folder{"molvane-bench"};
    ProfileDatabase m_db;
};

std::vector<MacroEventRecord> MakeEvents(int macroId, int count) {
    std::vector<MacroEventRecord> events(count);
    for (int i = 0; i < count; ++i)
        events[i] = {0, macroId, i % 2 ? 2 : 1, i, 0x41 + i % 26, 35, "Key " + std::to_string(i % 26)};
    return events;
}

// Saving a 10 000-event macro the way the editor does: the old list replaced in one transaction.
void BM_SaveMacroEvents10000(benchmark::State& state) {
    BenchDatabase bench;
    int macro = bench.Db().CreateMacro("long");
    std::vector<MacroEventRecord> events = MakeEvents(macro, 10000);
    for (auto _ : state) {
        if (!bench.Db().ReplaceMacroEvents(macro, events)) state.SkipWithError("the save failed");
    }
    state.SetItemsProcessed(state.iterations() * events.size());
}
BENCHMARK(BM_SaveMacroEvents10000)->Unit(benchmark::kMillisecond);

void BM_LoadMacroEvents10000(benchmark::State& state) {
    BenchDatabase bench;
    int macro = bench.Db().CreateMacro("long");
    if (!bench.Db().SaveMacroEvents(MakeEvents(macro, 10000))) state.SkipWithError("the save failed");
    std::vector<MacroEventRecord> loaded;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Db().LoadMacroEvents(macro, loaded));
    state.SetItemsProcessed(state.iterations() * loaded.size());
}
BENCHMARK(BM_LoadMacroEvents10000)->Unit(benchmark::kMillisecond);

// The key page and the key filter load a profile's whole layer; 64 is the assignment limit.
void BM_LoadKeyAssignments64(benchmark::State& state) {
    BenchDatabase bench;
    for (int profile = 1; profile <= 10; ++profile) {
        for (int key = 0; key < 64; ++key) {
            KeyAssignmentRecord record{
                0, profile, 0, 0x04 + key, 1, "layout", KeyFunction::Disabled, 0x1E + key % 10, 0, 0, "desc"};
            bench.Db().SaveKeyAssignment(record);
        }
    }
    std::vector<KeyAssignmentRecord> keys;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Db().LoadKeyAssignments(5, 0, keys));
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_LoadKeyAssignments64)->Unit(benchmark::kMicrosecond);

} // namespace
