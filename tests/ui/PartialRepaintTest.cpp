// The window repaints only what an action changed: after each action of a series on the keyboard and lighting
// pages, the picture built from partial repaints equals a full repaint with every control's cache remade, and
// a click in the function picker paints a small part of the window.
#include "tests/ui/WindowTestSupport.h"

#include "ui/LightPageIds.h"
#include "ui/WindowIds.h"
#include "ui/pages/KeyboardPage.h"

#include "TavikUI/DListBox.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/Messages.h"

#include <cstring>
#include <functional>

using namespace TavikUI;

namespace {

constexpr int kF1 = 0x3A;
constexpr int kF2 = 0x3B;
constexpr int kEsc = 0x29;
constexpr int kUsageA = 4;
constexpr int kUsageC = 6;
constexpr int kUsageF5 = 62;
constexpr int kModeOff = 1, kModeBreathing = 2, kModeSpectrum = 3, kModeStatic = 4, kModeWave = 5,
              kModeRipple = 6, kModeAreas = 9, kModeCustom = 11, kModeMusic = 12;

class PartialRepaintTest : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        m_scale = GetParam();
        WindowTest::SetUp();
        m_window->m_countWaitDialogs = true;
        m_window->OpenPage(PageTab::Keys);
        Pump();
        m_window->UpdateWindow();
    }

    KeyboardPage& Page() { return *m_window->KeysPage(); }
    PaintManager& Paints() { return m_window->m_pm; }

    void Send(unsigned msg, unsigned wparam, CPoint pt) {
        Manager::SendMessage(m_window->GetSafeHwnd(), msg, wparam, MakeLParam(pt.x, pt.y));
    }
    void Click(CPoint pt, bool right = false) {
        Send(WM_MOUSEMOVE, 0, pt);
        Send(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, pt);
        Send(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, pt);
    }
    CPoint KeyPoint(int code) {
        KeyboardCtrl& picture = *Page().Picture();
        const int index = Page().KeyIndex(code);
        EXPECT_GE(index, 0) << code;
        const CRect k = picture.GetKeyItems()[static_cast<size_t>(index)]->rect;
        const CPoint origin = picture.GetPictureOffset();
        const CRect r = picture.GetRect();
        return CPoint(r.left + origin.x + k.CenterPoint().x, r.top + origin.y + k.CenterPoint().y);
    }
    CPoint PickerPoint(int value) {
        KeyFuncControl& picker = *Page().Picker();
        for (const auto& item : picker.GetItems())
            if (item->item_data == value)
                return CPoint(picker.GetRect().left + item->rect.CenterPoint().x,
                              picker.GetRect().top + item->rect.CenterPoint().y);
        ADD_FAILURE() << "no picker item " << value;
        return {};
    }
    CPoint ProfileRow(int row) {
        DListBox& list = *Page().ProfileList();
        const CRect r = list.GetRect();
        return CPoint(r.left + 40, r.top + row * list.GetItemHeight() + list.GetItemHeight() / 2);
    }

    DListBox* EffectList() {
        return dynamic_cast<DListBox*>(m_window->GetControl(ID_PAGE_LIGHTING)->GetControl(kIdEffectList));
    }
    // The middle of the lighting page's row for effect `mode`.
    CPoint EffectRow(int mode) {
        DListBox& list = *EffectList();
        const int row = list.FindItemData(mode);
        const CRect r = list.GetRect();
        const CPoint at(r.left + 60, r.top + row * list.GetItemHeight() + list.GetItemHeight() / 2);
        EXPECT_TRUE(row >= 0 && r.PtInRect(at)) << "no row in sight for effect " << mode;
        return at;
    }

    // The window's picture as it is now, device pixels.
    std::vector<uint32_t> Pixels() {
        cairo_surface_t* s = Paints().GetSurface();
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w)],
                        cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * stride,
                        static_cast<size_t>(w) * 4);
        return out;
    }
    // The whole window painted again with every cache remade from nothing.
    std::vector<uint32_t> FullRepaint() {
        for (const auto* list : {&Paints().GetAreas(), &Paints().GetControls()})
            for (const auto& c : *list)
                c->SetUpdate(0, 0);
        Paints().Invalidate();
        m_window->UpdateWindow();
        return Pixels();
    }
    // Where two pictures first differ, as "x,y" in window pixels; empty when they are equal.
    std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        const int w = cairo_image_surface_get_width(Paints().GetSurface());
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i])
                return std::to_string(static_cast<int>(i) % w / m_scale) + "," +
                       std::to_string(static_cast<int>(i) / w / m_scale);
        return a.size() == b.size() ? "" : "sizes";
    }
    struct Action {
        const char* what;
        std::function<void()> act;
    };
    // Each action in turn, its partial repaint compared with a full one.
    template <size_t N> void ExpectEachLeavesTheFullRepaintsPixels(const Action (&actions)[N]) {
        for (const Action& action : actions) {
            action.act();
            Pump();
            m_window->UpdateWindow();
            const std::vector<uint32_t> partial = Pixels();
            EXPECT_EQ(FirstDifference(partial, FullRepaint()), "") << "after: " << action.what;
        }
    }
    long long WindowArea() {
        const CRect client = m_window->GetClientRect();
        return static_cast<long long>(client.Width()) * client.Height();
    }
};

// Catches a partial repaint that leaves stale pixels (an outline or a picker item drawn in its old
// state, a cache part redrawn over an old background) or that spills wrong pixels next to what changed.
TEST_P(PartialRepaintTest, EveryActionLeavesTheSamePixelsAsAFullRepaint) {
    const Action actions[] = {
        {"select F2", [&] { Click(KeyPoint(kF2)); }},
        {"assign A to F2", [&] { Click(PickerPoint(kUsageA)); }},
        {"hover Esc", [&] { Send(WM_MOUSEMOVE, 0, KeyPoint(kEsc)); }},
        {"assign C to F2", [&] { Click(PickerPoint(kUsageC)); }},
        {"hover a picker item", [&] { Send(WM_MOUSEMOVE, 0, PickerPoint(kUsageF5)); }},
        {"select F1", [&] { Click(KeyPoint(kF1)); }},
        {"assign F5 to F1", [&] { Click(PickerPoint(kUsageF5)); }},
        {"select F2 again", [&] { Click(KeyPoint(kF2)); }},
        {"add a profile", [&] { Page().AddProfile(); }},
        {"select the first profile", [&] { Click(ProfileRow(0)); }},
        {"select the second profile", [&] { Click(ProfileRow(1)); }},
    };
    ExpectEachLeavesTheFullRepaintsPixels(actions);
}

// Catches a picker click that repaints the whole window, the whole keyboard picture or the whole
// picker instead of the key and the items whose look changed.
TEST_P(PartialRepaintTest, APickerClickPaintsAFewItemsAndTheKey) {
    Click(KeyPoint(kF2));
    Pump();
    m_window->UpdateWindow();
    for (int value : {kUsageA, kUsageC, kUsageA}) {
        const long long before = Paints().GetPaintedArea();
        Click(PickerPoint(value));
        Pump();
        m_window->UpdateWindow();
        const long long painted = Paints().GetPaintedArea() - before;
        EXPECT_GT(painted, 0) << value;
        // Two picker items and a key are a few thousand pixels; the picker alone is over 200 000.
        EXPECT_LT(painted, WindowArea() / 50) << value;
    }
}

// Catches the same on the lighting page: a key painted with the custom colour, a brightness step, an
// effect chosen (in the list, or by its number) with the editors, the colour column, the music panel and
// the picture's per-key colours coming and going, each redrawn in part.
TEST_P(PartialRepaintTest, LightingActionsLeaveTheSamePixelsAsAFullRepaint) {
    m_window->OpenPage(PageTab::Lighting);
    Pump();
    m_window->UpdateWindow();
    auto* preview =
        dynamic_cast<KeyboardCtrl*>(m_window->GetControl(ID_PAGE_LIGHTING)->GetControl(kIdPreview));
    ASSERT_NE(preview, nullptr);
    auto keyPoint = [&](int code) {
        for (const KEY_INFO* key : preview->GetKeyItems())
            if (static_cast<int>(key->key_value) == code)
                return CPoint(
                    preview->GetRect().left + preview->GetPictureOffset().x + key->rect.CenterPoint().x,
                    preview->GetRect().top + preview->GetPictureOffset().y + key->rect.CenterPoint().y);
        ADD_FAILURE() << "no key " << code;
        return CPoint();
    };
    ASSERT_NE(EffectList(), nullptr);
    auto clickEffect = [&](int mode) {
        Click(EffectRow(mode));
        EXPECT_EQ(EffectList()->GetCurData(), mode);
    };
    const Action actions[] = {
        {"choose the custom colours", [&] { m_window->SelectLightEffect(kModeCustom); }},
        {"paint Esc", [&] { Click(keyPoint(kEsc)); }},
        {"paint F1", [&] { Click(keyPoint(kF1)); }},
        {"hover F2", [&] { Send(WM_MOUSEMOVE, 0, keyPoint(kF2)); }},
        {"take the colour off Esc", [&] { Click(keyPoint(kEsc)); }},
        {"choose the static effect", [&] { m_window->SelectLightEffect(kModeStatic); }},
        {"a brightness step",
         [&] {
             MControl* slider = m_window->GetControl(ID_PAGE_LIGHTING)->GetControl(kIdBrightness);
             Send(WM_MOUSEMOVE, 0, slider->GetRect().CenterPoint());
             Send(WM_MOUSEWHEEL, 120u << 16, m_window->ClientToScreen(slider->GetRect().CenterPoint()));
         }},
        {"choose breathing", [&] { m_window->SelectLightEffect(kModeBreathing); }},
        {"hover the static effect's row", [&] { Send(WM_MOUSEMOVE, 0, EffectRow(kModeStatic)); }},
        {"click static after breathing", [&] { clickEffect(kModeStatic); }},
        {"click the custom colours after static", [&] { clickEffect(kModeCustom); }},
        {"click music after the custom colours", [&] { clickEffect(kModeMusic); }},
        {"click wave after music", [&] { clickEffect(kModeWave); }},
        {"click the custom colours after wave", [&] { clickEffect(kModeCustom); }},
        {"paint Esc once more", [&] { Click(keyPoint(kEsc)); }},
        {"click the areas after the custom colours", [&] { clickEffect(kModeAreas); }},
        {"click music after the areas", [&] { clickEffect(kModeMusic); }},
        {"click off after music", [&] { clickEffect(kModeOff); }},
        {"click breathing after off", [&] { clickEffect(kModeBreathing); }},
    };
    ExpectEachLeavesTheFullRepaintsPixels(actions);
}

// Catches an effect choice that repaints the whole window, the whole effect list (its focus taken away and
// given back by each click) or editors that stay as they were: spectrum and ripple keep the picture and
// the editors' places, only their colour sets and the two rows change.
TEST_P(PartialRepaintTest, AnEffectClickPaintsTheTwoRowsAndTheEditorsThatChange) {
    m_window->OpenPage(PageTab::Lighting);
    Pump();
    m_window->UpdateWindow();
    ASSERT_NE(EffectList(), nullptr);
    Click(EffectRow(kModeSpectrum)); // the list takes the focus, with its ring
    Pump();
    m_window->UpdateWindow();
    for (int mode : {kModeRipple, kModeSpectrum, kModeRipple}) {
        const long long before = Paints().GetPaintedArea();
        Click(EffectRow(mode));
        Pump();
        m_window->UpdateWindow();
        ASSERT_EQ(EffectList()->GetCurData(), mode);
        const long long painted = Paints().GetPaintedArea() - before;
        EXPECT_GT(painted, 0) << mode;
        // Two rows and a row of swatches are under 20 000 pixels; the list alone is near 60 000.
        EXPECT_LT(painted, WindowArea() / 20) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PartialRepaintTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

} // namespace
