// Repaint costs of the keyboard picture with the shipped layout, at 1x and 2x, and of the macro event list.
#include "TavikUI/CRecordList.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MDialog.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/Manager.h"
#include "TavikUI/OffscreenBackend.h"
#include "bench/toolkit/BenchBackend.h"
#include "device/KeyboardLayout.h"
#include "toolkit/demo/LayoutToControl.h"

#include <benchmark/benchmark.h>

using namespace TavikUI;

namespace {

// Builds a 1040 x 330 popup holding one keyboard control loaded from layouts/mk71.xml, then shows
// and paints it once, so the benchmarks start from a drawn window. The destructor puts the desktop
// scale back to 1 so the next benchmark starts at 1x.
struct KeyboardDialog {
    MDialog dlg;
    KeyboardCtrl* kb = nullptr;
    explicit KeyboardDialog(int scale, int mode) {
        BenchBackend().SetDesktopScale(scale);
        dlg.Create(0, L"bench", WS_POPUP, 0, CRect(0, 0, 1040, 330));
        kb = static_cast<KeyboardCtrl*>(dlg.m_pm.AddControl(
            std::make_unique<KeyboardCtrl>(static_cast<MObject*>(&dlg), 10, CRect(10, 10, 1030, 320), 1), 1));
        LayoutToControl view(kb);
        KeyboardDef def;
        const std::string layout = MRender::ToUtf8(Manager::GetModuleFolder()) + "layouts/mk71.xml";
        // A missing file or a layout with no picture would leave nothing to draw and make every
        // timing meaningless, so the run stops here.
        if (!LoadKeyboardLayoutFile(def, layout, 0, &view) || !kb->HasKeyboardImage()) std::abort();
        kb->SetKeyboardCtrlMode(mode);
        // Every third key is checked (items 0, 3, 6, ...), so each paint draws both checked and
        // unchecked keys.
        for (int i = 0; i < kb->GetItemCount(); i += 3)
            kb->GetKeyItems()[i]->check = 1;
        dlg.ShowWindow(SW_SHOW);
        dlg.UpdateWindow();
    }
    ~KeyboardDialog() { BenchBackend().SetDesktopScale(1); }
};

// The whole picture drawn anew (mode, colour or layout change) and presented.
void BM_KeyboardFullRepaint(benchmark::State& state) {
    KeyboardDialog d(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Clearing the control's update state before invalidating makes each round draw the whole
        // picture anew, as the comment above says, rather than only present it.
        d.kb->SetUpdate(0, 0);
        d.dlg.m_pm.Invalidate();
        d.dlg.UpdateWindow();
    }
    state.counters["keys"] = d.kb->GetItemCount();
}
BENCHMARK(BM_KeyboardFullRepaint)
    ->ArgNames({"mode", "scale"})
    ->Args({101, 1})
    ->Args({101, 2})
    ->Args({103, 1})
    ->Args({103, 2})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pointer moves from one key to the next in mode 101: the routed move and the repaint of both keys.
void BM_KeyboardHoveredKey(benchmark::State& state) {
    KeyboardDialog d(static_cast<int>(state.range(0)), 101);
    const WindowHandle hwnd = d.dlg.GetSafeHwnd();
    const CPoint off = d.kb->GetPictureOffset();
    auto items = d.kb->GetKeyItems();
    // Keys 30 and 31 are the pair the pointer moves between; their rects are in picture
    // coordinates.
    const CRect a = items[30]->rect, b = items[31]->rect;
    bool first = false;
    for (auto _ : state) {
        // Toggling sends each round to the other key, so every move changes the hovered key; the
        // first round goes to key 30.
        first = !first;
        const CRect& r = first ? a : b;
        // The control's rect starts at (10, 10), so the window point is 10 plus the picture offset
        // plus the key's centre.
        Manager::SendMessage(hwnd, WM_MOUSEMOVE, 0,
                             MakeLParam(10 + off.x + r.CenterPoint().x, 10 + off.y + r.CenterPoint().y));
        d.dlg.UpdateWindow();
    }
    // This is the area of the last frame's paint rect only, not a total over all rounds.
    state.counters["last_paint_px"] =
        d.dlg.m_pm.GetLastPaintRect().Width() * d.dlg.m_pm.GetLastPaintRect().Height();
}
BENCHMARK(BM_KeyboardHoveredKey)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

constexpr int kRows = 10000;

// A 480 x 440 popup with one record list; it stays empty until Load fills it.
struct RecordDialog {
    MDialog dlg;
    CRecordList* list = nullptr;
    explicit RecordDialog(int scale) {
        BenchBackend().SetDesktopScale(scale);
        dlg.Create(0, L"bench", WS_POPUP, 0, CRect(0, 0, 480, 440));
        list = static_cast<CRecordList*>(dlg.m_pm.AddControl(
            std::make_unique<CRecordList>(static_cast<MObject*>(&dlg), 10, CRect(10, 10, 470, 430), 1), 1));
        list->SetFontWidth(12);
        dlg.ShowWindow(SW_SHOW);
    }
    ~RecordDialog() { BenchBackend().SetDesktopScale(1); }
    void Load() {
        // Emptying the list first keeps it at kRows rows on every call instead of growing each
        // round.
        list->DeleteAllItems();
        for (int i = 0; i < kRows; ++i)
            list->AddString(i % 2 ? L"Shift" : L"A", i % 2 ? 3 : 2, 4 + i % 100, 10 + i % 500);
    }
};

// A long macro filled in (opening it in the editor): every row appended, then the first paint.
void BM_RecordListLoad(benchmark::State& state) {
    RecordDialog d(1);
    for (auto _ : state) {
        d.Load();
        // The first paint after the fill is part of the timed cost.
        d.dlg.UpdateWindow();
    }
    state.counters["rows"] = d.list->GetItemCount();
}
BENCHMARK(BM_RecordListLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One wheel notch over the 10 000-row list: the routed wheel, the scroll and the repaint of the rows in view.
void BM_RecordListScrollStep(benchmark::State& state) {
    RecordDialog d(static_cast<int>(state.range(0)));
    d.Load();
    // Starting in the middle of the range leaves rows to scroll both up and down.
    d.list->GetScrollVertical()->SetPos(d.list->GetScrollVertical()->GetRange() / 2);
    d.dlg.UpdateWindow();
    const WindowHandle hwnd = d.dlg.GetSafeHwnd();
    bool down = false;
    for (auto _ : state) {
        down = !down;
        // -120 becomes 0xFF88 as 16 bits, and the shift puts it in wParam's high word, where the
        // wheel delta goes. Alternating the direction keeps the list near the middle.
        const unsigned delta = static_cast<uint16_t>(down ? -120 : 120);
        // (200, 200) lies inside the list's rect, (10, 10)-(470, 430).
        Manager::SendMessage(hwnd, WM_MOUSEWHEEL, delta << 16, MakeLParam(200, 200));
        d.dlg.UpdateWindow();
    }
    const CRect painted = d.dlg.m_pm.GetLastPaintRect();
    state.counters["last_paint_px"] = painted.Width() * painted.Height();
    // The first visible row shows where the alternating notches left the list.
    state.counters["first_row"] = d.list->GetFirstVisible();
}
BENCHMARK(BM_RecordListScrollStep)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
