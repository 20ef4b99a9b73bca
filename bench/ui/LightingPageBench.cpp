// The lighting page of the main window: a brightness slider dragged, keys painted with the custom
// colour, and another effect chosen in the list; each round is the action and the frame that shows it,
// with the pixels that frame painted.
#include "bench/ui/WindowBenchRig.h"
#include "ui/LightPageIds.h"
#include "ui/WindowIds.h"

#include "TavikUI/DListBox.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace TavikUI;

namespace {

constexpr int kModeBreathing = 2, kModeStatic = 4, kModeWave = 5, kModeCustom = 11, kModeMusic = 12;
constexpr int kEsc = 0x29;
constexpr int kF1 = 0x3A;

// The window with the lighting page shown.
class LightWindow : public WindowBenchRig {
public:
    explicit LightWindow(int scale) : WindowBenchRig(scale, PageTab::Lighting) {}

    MControl* Control(unsigned id) { return Window().GetControl(ID_PAGE_LIGHTING)->GetControl(id); }
    KeyboardCtrl& Picture() { return *dynamic_cast<KeyboardCtrl*>(Control(kIdPreview)); }
    CPoint KeyPoint(int code) {
        for (const KEY_INFO* key : Picture().GetKeyItems())
            if (static_cast<int>(key->key_value) == code) {
                const CPoint offset = Picture().GetPictureOffset();
                const CRect at = Picture().GetRect();
                return {at.left + offset.x + key->rect.CenterPoint().x,
                        at.top + offset.y + key->rect.CenterPoint().y};
            }
        std::abort();
    }
    // The middle of the effect list's row for effect `mode`.
    CPoint EffectRow(int mode) {
        auto& list = *dynamic_cast<DListBox*>(Control(kIdEffectList));
        const int row = list.FindItemData(mode);
        const CRect r = list.GetRect();
        const CPoint at(r.left + 60, r.top + row * list.GetItemHeight() + list.GetItemHeight() / 2);
        if (row < 0 || !r.PtInRect(at)) std::abort(); // a hidden row would take no click
        return at;
    }
    int ShownEffect() { return dynamic_cast<DListBox*>(Control(kIdEffectList))->GetCurData(); }
    void Select(int mode) {
        Window().SelectLightEffect(mode);
        Manager::PumpPending();
        Window().UpdateWindow();
    }
};

// The static effect's brightness slider held and moved between two points, a frame after each move.
void BM_LightingPageDragBrightness(benchmark::State& state) {
    LightWindow w(static_cast<int>(state.range(0)));
    w.Select(kModeStatic);
    auto* slider = dynamic_cast<MSlider*>(w.Control(kIdBrightness));
    if (!slider || !slider->IsVisible()) {
        state.SkipWithError("no brightness slider");
        return;
    }
    const CRect r = slider->GetRect();
    const int y = r.CenterPoint().y;
    const CPoint ends[] = {CPoint(r.left + r.Width() / 4, y), CPoint(r.right - r.Width() / 4, y)};
    const WindowHandle hwnd = w.Window().GetSafeHwnd();
    // A press takes the thumb only on its picture, and a press on the track moves it by value steps that
    // need not land under the pointer: walk along the track until a press holds the thumb.
    for (int x = r.left; x < r.right && slider->GetState() != 2; x += 2) {
        w.MoveTo(CPoint(x, y));
        Manager::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
        if (slider->GetState() != 2) Manager::SendMessage(hwnd, WM_LBUTTONUP, 0, MakeLParam(x, y));
    }
    w.Window().UpdateWindow();
    const int startValue = slider->GetProgress();
    int round = 0;
    const long long before = w.PaintedArea();
    for (auto _ : state) {
        const CPoint at = ends[round++ % 2];
        Manager::SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(at.x, at.y));
        w.Window().UpdateWindow();
    }
    w.CountPainted(state, before);
    // A drag that never reached the slider would report a cost of nothing.
    if (slider->GetState() != 2 ||
        (state.iterations() > 1 && slider->GetProgress() == startValue && w.PaintedArea() == before))
        state.SkipWithError("the drag did not move the slider");
    Manager::SendMessage(hwnd, WM_LBUTTONUP, 0, MakeLParam(ends[0].x, y));
}
BENCHMARK(BM_LightingPageDragBrightness)->Apply(AtBothScales);

// The custom-colour effect: each round clicks a key of the picture (Esc and F1 by turns), which paints
// it with the custom colour or takes the colour off, and the frame that shows it.
void BM_LightingPagePaintKey(benchmark::State& state) {
    LightWindow w(static_cast<int>(state.range(0)));
    w.Select(kModeCustom);
    w.ClickByTurns(state, {w.KeyPoint(kEsc), w.KeyPoint(kF1)});
}
BENCHMARK(BM_LightingPagePaintKey)->Apply(AtBothScales);

// Each round clicks the next of `modes` in the effect list and paints the page that shows it.
void ChooseEffects(benchmark::State& state, const std::vector<int>& modes) {
    LightWindow w(static_cast<int>(state.range(0)));
    std::vector<CPoint> rows;
    for (int mode : modes)
        rows.push_back(w.EffectRow(mode));
    w.ClickByTurns(state, rows);
    // A click that chose no effect would measure nothing.
    if (w.ShownEffect() != modes[static_cast<size_t>(state.iterations() - 1) % modes.size()])
        state.SkipWithError("the click chose no effect");
}

// Breathing and static by turns: the brightness slider stays, the other editors change.
void BM_LightingPageSelectEffect(benchmark::State& state) {
    ChooseEffects(state, {kModeBreathing, kModeStatic});
}
BENCHMARK(BM_LightingPageSelectEffect)->Apply(AtBothScales);

// Static, custom colours, music and wave by turns: per-key colours come and go, the music panel
// takes the place of every other editor and gives it back.
void BM_LightingPageSelectEffectEditorsSwap(benchmark::State& state) {
    ChooseEffects(state, {kModeStatic, kModeCustom, kModeMusic, kModeWave});
}
BENCHMARK(BM_LightingPageSelectEffectEditorsSwap)->Apply(AtBothScales);

// Breathing and static by turns chosen by their numbers, as the command line's effect option does.
void BM_LightingPageSelectEffectByNumber(benchmark::State& state) {
    LightWindow w(static_cast<int>(state.range(0)));
    int round = 0;
    const long long before = w.PaintedArea();
    for (auto _ : state)
        w.Select(round++ % 2 ? kModeStatic : kModeBreathing);
    w.CountPainted(state, before);
}
BENCHMARK(BM_LightingPageSelectEffectByNumber)->Apply(AtBothScales);

} // namespace

BENCHMARK_MAIN();
