// The keyboard page of the main window: from a click on an item of the function picker to the frame
// that shows the clicked key as assigned (the row stored, the marks and tip redrawn, the filter re-armed).
#include "bench/ui/WindowBenchRig.h"
#include "ui/pages/KeyboardPage.h"

#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace TavikUI;

namespace {

constexpr int kF2 = 0x3B;
constexpr int kUsageA = 4;
constexpr int kUsageC = 6;

// The window with the keyboard page shown.
class KeysWindow : public WindowBenchRig {
public:
    explicit KeysWindow(int scale) : WindowBenchRig(scale, PageTab::Keys) {}

    KeyboardPage& Page() { return *Window().KeysPage(); }
    CPoint KeyPoint(int code) {
        KeyboardCtrl& picture = *Page().Picture();
        const CRect k = picture.GetKeyItems()[static_cast<size_t>(Page().KeyIndex(code))]->rect;
        const CPoint origin = picture.GetPictureOffset();
        const CRect r = picture.GetRect();
        return CPoint(r.left + origin.x + (k.left + k.right) / 2, r.top + origin.y + (k.top + k.bottom) / 2);
    }
    CPoint PickerPoint(int value) {
        KeyFuncControl& picker = *Page().Picker();
        const CRect r = picker.GetRect();
        for (const auto& item : picker.GetItems())
            if (item->item_data == value)
                return CPoint(r.left + (item->rect.left + item->rect.right) / 2,
                              r.top + (item->rect.top + item->rect.bottom) / 2);
        std::abort();
    }
};

// F2 clicked once; then each round presses a picker item (A and C by turns, so every press changes the
// stored row) and paints the frame that shows it.
void PickerRounds(KeysWindow& w, benchmark::State& state) {
    w.Click(w.KeyPoint(kF2));
    w.Window().UpdateWindow();
    const CPoint items[] = {w.PickerPoint(kUsageA), w.PickerPoint(kUsageC)};
    int round = 0;
    for (auto _ : state) {
        w.Click(items[round++ % 2]);
        w.Window().UpdateWindow();
    }
}

// The picker rounds on an empty profile.
void BM_KeyboardPagePickerClickToFrame(benchmark::State& state) {
    KeysWindow w(static_cast<int>(state.range(0)));
    PickerRounds(w, state);
    KeyAssignmentRecord row;
    const bool stored =
        w.Database().LoadKeyAssignment(w.Controller().Profiles().CurrentProfile(), 0, kF2, row);
    // A press that stored nothing would make the number meaningless.
    if (!stored || (row.m_macroValue != kUsageA && row.m_macroValue != kUsageC))
        state.SkipWithError("the picker press stored no assignment for F2");
    const CRect painted = w.Window().m_pm.GetLastPaintRect();
    state.counters["last_paint_px"] = painted.Width() * painted.Height();
    const CRect client = w.Window().GetClientRect();
    state.counters["window_px"] = client.Width() * client.Height();
}
BENCHMARK(BM_KeyboardPagePickerClickToFrame)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with 63 other keys already assigned: every frame redraws 64 marks and tips.
void BM_KeyboardPagePickerClickFullProfile(benchmark::State& state) {
    KeysWindow w(1);
    const int profile = w.Controller().Profiles().CurrentProfile();
    int stored = 0;
    for (const LayoutKey& key : w.Controller().LayoutKeys()) {
        if (stored == 63) break;
        if (key.m_code == kF2) continue;
        KeyAssignmentRecord row;
        row.m_profile = profile;
        row.m_keyCode = key.m_code;
        row.m_macroType = KeyFunction::KeyCombination;
        row.m_macroValue = kUsageA;
        row.m_macroDesc = "A";
        if (w.Database().SaveKeyAssignment(row) > 0) ++stored;
    }
    w.Controller().Keys().ShowProfileKeys(profile);
    w.Page().ShowProfileKeys();
    PickerRounds(w, state);
    if (w.Controller().Keys().Marks().size() != 64u)
        state.SkipWithError("the profile does not hold 64 assignments");
}
BENCHMARK(BM_KeyboardPagePickerClickFullProfile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
