// The keyboard page of the main window: from a click on an item of the function picker to the frame
// that shows the clicked key as assigned (the row stored, the marks and tip redrawn, the filter re-armed),
// and the page's other common actions (selecting a key, hovering keys, selecting a profile), each with
// the pixels its frame painted.
#include "bench/ui/WindowBenchRig.h"
#include "ui/pages/KeyboardPage.h"

#include "TavikUI/DListBox.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

using namespace TavikUI;

namespace {

constexpr int kF1 = 0x3A;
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
    w.ClickByTurns(state, {w.PickerPoint(kUsageA), w.PickerPoint(kUsageC)});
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
}
BENCHMARK(BM_KeyboardPagePickerClickToFrame)->Apply(AtBothScales);

// Each round clicks a key of the picture (F1 and F2 by turns, F2 assigned) and paints the frame that
// shows it selected, with the picker's check following it.
void BM_KeyboardPageSelectKey(benchmark::State& state) {
    KeysWindow w(static_cast<int>(state.range(0)));
    w.Click(w.KeyPoint(kF2));
    w.Click(w.PickerPoint(kUsageA));
    w.Window().UpdateWindow();
    w.ClickByTurns(state, {w.KeyPoint(kF1), w.KeyPoint(kF2)});
    if (w.Controller().Keys().SelectedKey() != kF1 && w.Controller().Keys().SelectedKey() != kF2)
        state.SkipWithError("the clicks selected no key");
}
BENCHMARK(BM_KeyboardPageSelectKey)->Apply(AtBothScales);

// Each round moves the pointer from one key of the picture onto the next along the F row, and paints.
void BM_KeyboardPageHoverKeys(benchmark::State& state) {
    KeysWindow w(static_cast<int>(state.range(0)));
    std::vector<CPoint> keys;
    for (int code = kF1; code < kF1 + 12; ++code)
        keys.push_back(w.KeyPoint(code));
    w.MoveByTurns(state, keys);
    if (w.Page().Picture()->GetHoverItem() < 0) state.SkipWithError("no key is hovered");
}
BENCHMARK(BM_KeyboardPageHoverKeys)->Apply(AtBothScales);

// Two profiles, the second with F2 assigned; each round clicks the other one in the list and paints.
void BM_KeyboardPageSelectProfile(benchmark::State& state) {
    KeysWindow w(static_cast<int>(state.range(0)));
    w.Page().AddProfile();
    w.Click(w.KeyPoint(kF2));
    w.Click(w.PickerPoint(kUsageA));
    w.Window().UpdateWindow();
    DListBox& list = *w.Page().ProfileList();
    const CRect r = list.GetRect();
    const std::vector<CPoint> rows = {CPoint(r.left + 40, r.top + list.GetItemHeight() / 2),
                                      CPoint(r.left + 40, r.top + list.GetItemHeight() * 3 / 2)};
    const int second = w.Controller().Profiles().CurrentProfile();
    w.Click(rows[0]);
    // A click that switched nothing would measure nothing.
    if (w.Controller().Profiles().CurrentProfile() == second)
        state.SkipWithError("the click switched no profile");
    w.ClickByTurns(state, rows, 1);
}
BENCHMARK(BM_KeyboardPageSelectProfile)->Apply(AtBothScales);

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
