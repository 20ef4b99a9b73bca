// Repaint costs of the gallery's busiest page (the buttons) at 1x and 2x, and one gallery button's hover.
#include "DemoDialog.h"

#include "TavikUI/Manager.h"
#include "bench/toolkit/BenchBackend.h"

#include <benchmark/benchmark.h>

using namespace TavikUI;

namespace {

// The gallery on its buttons page, shown and painted once, at `scale`.
struct Gallery {
    DemoDialog dlg;
    explicit Gallery(int scale) : dlg(DemoOptions{}) {
        BenchBackend().SetDesktopScale(scale);
        dlg.Create(0, L"gallery", WS_POPUP, 0, CRect(0, 0, 1180, 680)); // the demo's size
        dlg.ShowWindow(SW_SHOW);
        dlg.UpdateWindow();
    }
};

// The window is exposed again: background, areas and every control's cached picture.
void BM_GalleryFullRepaint(benchmark::State& state) {
    Gallery g(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        g.dlg.m_pm.Invalidate();
        g.dlg.UpdateWindow();
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GalleryFullRepaint)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Every cache is stale (a theme or language change): every state picture and text is drawn anew.
void BM_GalleryFullRepaintRebuildingCaches(benchmark::State& state) {
    Gallery g(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (auto& c : g.dlg.m_pm.GetControls())
            c->SetUpdate(0, 0);
        g.dlg.m_pm.Invalidate();
        g.dlg.UpdateWindow();
    }
    state.counters["scale"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GalleryFullRepaintRebuildingCaches)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pointer enters or leaves the "Apply" button (120, 170)-(220, 202): routed move, request, paint.
void BM_GalleryButtonHover(benchmark::State& state) {
    Gallery g(static_cast<int>(state.range(0)));
    const WindowHandle hwnd = g.dlg.GetSafeHwnd();
    bool inside = false;
    for (auto _ : state) {
        inside = !inside;
        Manager::SendMessage(hwnd, WM_MOUSEMOVE, 0, inside ? MakeLParam(170, 186) : MakeLParam(110, 160));
        g.dlg.UpdateWindow();
    }
    const CRect last = g.dlg.m_pm.GetLastPaintRect();
    state.counters["last_paint_px"] = last.Width() * last.Height();
}
BENCHMARK(BM_GalleryButtonHover)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
