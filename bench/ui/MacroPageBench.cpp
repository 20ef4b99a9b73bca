// The macro page of the main window with a macro of 10 000 events: one wheel notch over the event
// list with its repaint (a scrolled frame), a click that selects a row, and opening the macro; and a
// recording of 2 000 to 100 000 keys into an empty macro.
#include "bench/ui/WindowBenchRig.h"
#include "ui/pages/MacroPage.h"

#include "TavikUI/CRecordList.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

using namespace TavikUI;

namespace {

constexpr int kEvents = 10000;

// Stores one macro of kEvents events and a second, empty one.
void FillMacros(ProfileDatabase& db) {
    const int id = db.CreateMacro("Long");
    std::vector<MacroEventRecord> events;
    for (int i = 0; i < kEvents; ++i) {
        MacroEventRecord e;
        e.m_macroId = id;
        e.m_type = i % 2 ? 3 : 2;
        e.m_recordIndex = i;
        e.m_value = 'A' + (i / 2) % 26;
        e.m_delayTime = 10 + i % 500;
        e.m_description = std::string(1, static_cast<char>('A' + (i / 2) % 26));
        events.push_back(e);
    }
    if (!db.SaveMacroEvents(events)) std::abort();
    (void)db.CreateMacro("Short");
}

// The window with the macro page shown and the long macro open.
class MacroWindow : public WindowBenchRig {
public:
    explicit MacroWindow(int scale) : WindowBenchRig(scale, PageTab::Macros, FillMacros) {
        Window().LoadPages(LOAD_MACROS);
        Manager::PumpPending();
        Window().UpdateWindow();
    }

    CRecordList& Events() { return *Window().Macros()->EventList(); }
    CPoint EventPoint(int visibleRow) {
        const CRect r = Events().GetRect();
        return CPoint(r.left + 60, r.top + visibleRow * Events().GetItemHeight() + 10);
    }
};

// One wheel notch over the event list in the middle of the macro, and the frame it repaints.
void BM_MacroPageScrollFrame(benchmark::State& state) {
    MacroWindow w(static_cast<int>(state.range(0)));
    w.Events().GetScrollVertical()->SetPos(w.Events().GetScrollVertical()->GetRange() / 2);
    w.Window().UpdateWindow();
    const WindowHandle hwnd = w.Window().GetSafeHwnd();
    const CPoint at = w.EventPoint(3);
    Manager::SendMessage(hwnd, WM_MOUSEMOVE, 0, MakeLParam(at.x, at.y));
    const CPoint screen = w.Window().ClientToScreen(at); // the wheel, as in Win32, in screen coordinates
    bool down = false;
    for (auto _ : state) {
        down = !down;
        const unsigned delta = static_cast<uint16_t>(down ? -120 : 120);
        Manager::SendMessage(hwnd, WM_MOUSEWHEEL, delta << 16, MakeLParam(screen.x, screen.y));
        w.Window().UpdateWindow();
    }
    const CRect painted = w.Window().m_pm.GetLastPaintRect();
    state.counters["last_paint_px"] = painted.Width() * painted.Height();
    state.counters["first_row"] = w.Events().GetFirstVisible();
    state.counters["rows"] = w.Events().GetItemCount();
}
BENCHMARK(BM_MacroPageScrollFrame)->Apply(AtBothScales);

// A click on another row of the event list, the selection handed to the editor and repainted.
void BM_MacroPageSelectEvent(benchmark::State& state) {
    MacroWindow w(1);
    w.Events().GetScrollVertical()->SetPos(w.Events().GetScrollVertical()->GetRange() / 2);
    w.Window().UpdateWindow();
    int row = 0;
    for (auto _ : state) {
        row = (row + 3) % 9;
        w.Click(w.EventPoint(row));
        w.Window().UpdateWindow();
    }
    state.counters["selected"] = w.Events().GetCurSel();
}
BENCHMARK(BM_MacroPageSelectEvent)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Switching between the long and the short macro: the 10 000 events read and shown, then dropped.
void BM_MacroPageOpenLongMacro(benchmark::State& state) {
    MacroWindow w(1);
    DListBox& list = *w.Window().Macros()->MacroList();
    int index = 0;
    for (auto _ : state) {
        index = 1 - index;
        list.SetCurSel(index);
        w.Window().OnMessage(ID_MACRO_LIST, NOTIFY_CLICK, static_cast<unsigned>(index), 0);
        w.Window().UpdateWindow();
    }
}
BENCHMARK(BM_MacroPageOpenLongMacro)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Recording into the empty macro: every key handed to the editor as the window hands it over, the
// refresh it posts run, a frame painted every 100 keys, then the stop that saves the macro. The cost
// per key must not grow with the macro; us_per_event is the recording alone, stop_save_ms the save.
void BM_MacroPageRecording(benchmark::State& state) {
    const auto keys = static_cast<int>(state.range(0));
    MacroWindow w(1);
    DListBox& list = *w.Window().Macros()->MacroList();
    list.SetCurSel(1);
    w.Window().OnMessage(ID_MACRO_LIST, NOTIFY_CLICK, 1, 0);
    MacroEditor& editor = w.Controller().Macros();
    double recordingSeconds = 0, saveSeconds = 0;
    for (auto _ : state) {
        if (!editor.StartRecording().Ok()) state.SkipWithError("recording did not start");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < keys; ++i) {
            editor.OnWindowKey({0x04 + (i / 2) % 26, i % 2 == 1, false});
            Manager::PumpPending();
            if (i % 100 == 99) w.Window().UpdateWindow();
        }
        const auto recorded = std::chrono::steady_clock::now();
        if (!editor.StopRecording().Ok()) state.SkipWithError("the recording was not saved");
        recordingSeconds += std::chrono::duration<double>(recorded - start).count();
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - recorded).count();
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["us_per_event"] = recordingSeconds / rounds / keys * 1e6;
    state.counters["stop_save_ms"] = saveSeconds / rounds * 1e3;
    state.counters["rows"] = w.Events().GetItemCount();
}
BENCHMARK(BM_MacroPageRecording)
    ->ArgName("events")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
