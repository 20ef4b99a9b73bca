// The lighting page of the main window: a brightness slider dragged, keys painted with the custom
// colour, and another effect chosen; each round is the action and the frame that shows it, with the
// pixels that frame painted.
#include "bench/ui/WindowBenchRig.h"
#include "ui/LightPageIds.h"
#include "ui/WindowIds.h"

#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/Manager.h"
#include "TavikUI/Messages.h"

#include <benchmark/benchmark.h>

using namespace TavikUI;

namespace {

constexpr int kModeBreathing = 2, kModeStatic = 4, kModeCustom = 11;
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
    const CPoint keys[] = {w.KeyPoint(kEsc), w.KeyPoint(kF1)};
    int round = 0;
    const long long before = w.PaintedArea();
    for (auto _ : state) {
        w.Click(keys[round++ % 2]);
        w.Window().UpdateWindow();
    }
    w.CountPainted(state, before);
}
BENCHMARK(BM_LightingPagePaintKey)->Apply(AtBothScales);

// Each round chooses the other of two effects (breathing and static) and paints the page that shows it.
void BM_LightingPageSelectEffect(benchmark::State& state) {
    LightWindow w(static_cast<int>(state.range(0)));
    int round = 0;
    const long long before = w.PaintedArea();
    for (auto _ : state)
        w.Select(round++ % 2 ? kModeStatic : kModeBreathing);
    w.CountPainted(state, before);
}
BENCHMARK(BM_LightingPageSelectEffect)->Apply(AtBothScales);

} // namespace

BENCHMARK_MAIN();
