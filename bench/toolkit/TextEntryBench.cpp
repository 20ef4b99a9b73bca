// Typing one character into an edit field on a gallery-sized window: the key message, the editor's change,
// the repaint request and the paint and present of the field's rect, at 1x and 2x.
#include "TavikUI/MDialog.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/Manager.h"
#include "bench/toolkit/BenchBackend.h"

#include <benchmark/benchmark.h>

using namespace TavikUI;

namespace {

void BM_TypeOneCharacter(benchmark::State& state) {
    BenchBackend().SetDesktopScale(static_cast<int>(state.range(0)));
    MDialog dlg;
    dlg.Create(0, L"typing", WS_POPUP, 0, CRect(0, 0, 980, 600));
    dlg.LoadBKImage(L"dialog_bk.png");
    dlg.SetBackMode(BackModeNineGrid, 10);
    auto* edit =
        static_cast<MEdit*>(dlg.CreateControl(L"MEdit", 7, CRect(560, 170, 820, 202), L"Type a name", 1, 1));
    edit->SetImage(L"img_edit.png", 4);
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();
    dlg.SetFocusControl(edit);
    dlg.UpdateWindow();
    const WindowHandle hwnd = dlg.GetSafeHwnd();
    int typed = 0;
    for (auto _ : state) {
        // A field of realistic length: start again every 24 characters.
        if (++typed % 24 == 0) {
            state.PauseTiming();
            edit->SetTitle(L"");
            dlg.UpdateWindow();
            state.ResumeTiming();
        }
        Manager::SendMessage(hwnd, WM_CHAR, static_cast<unsigned>(L'a' + typed % 26), 1);
        dlg.UpdateWindow();
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
    state.counters["paint_px"] = dlg.m_pm.GetLastPaintRect().Width() * dlg.m_pm.GetLastPaintRect().Height();
}
BENCHMARK(BM_TypeOneCharacter)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
