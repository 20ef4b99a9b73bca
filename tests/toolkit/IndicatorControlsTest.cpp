// Device selector and battery indicator: their data model, notifications and what they draw.
#include "ToolkitTestSupport.h"

#include "TavikUI/BatteryCtrl.h"
#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/StateControl.h"

namespace toolkit_test {
namespace {

class Indicators : public ToolkitTest {
public:
    uint32_t At(int x, int y) { return Pixel(Dialog().m_pm, x, y); }
};

constexpr uint32_t kConnectedRow = 0xFF00C000;
constexpr uint32_t kKnownRow = 0xFF0000C0;

// Catches rows drawn in insertion order instead of connected-first, hidden rows drawn, or rows at the wrong
// step.
TEST_F(Indicators, DeviceRowsConnectedFirstThenKnownAtFiftyPixelSteps) {
    WriteSkin("rows.png", 2, 40, 38, {kKnownRow, kConnectedRow});
    auto* dev = AddOnBlack<CDeviceCtrl>(56, CRect(0, 0, 300, 200));
    ASSERT_TRUE(dev->SetImage(L"rows.png", 2));
    dev->AddDevice(L"known", 0, 0, 10, true);
    dev->AddDevice(L"hidden", 0, 0, 11, false);
    dev->AddDevice(L"plugged", 0, 0, 12, false);
    Repaint();
    EXPECT_EQ(At(5, 19) & 0xFFFFFF, 0u); // nothing while no keyboard is connected
    dev->SetDeviceState(12, CDeviceCtrl::StateConnected);
    Dialog().UpdateWindow();
    EXPECT_EQ(At(5, 19), kConnectedRow);
    EXPECT_EQ(At(5, 44) & 0xFFFFFF, 0u); // the 12-pixel gap between rows
    EXPECT_EQ(At(5, 69), kKnownRow);
    EXPECT_EQ(At(5, 119) & 0xFFFFFF, 0u); // the hidden model has no row
    EXPECT_EQ(dev->GetItem(2).row, CRect(0, 0, 300, 38));
    EXPECT_EQ(dev->GetItem(0).row, CRect(0, 50, 300, 88));
    EXPECT_TRUE(dev->GetItem(1).row.IsRectEmpty());
}

// Catches a selector the Tab key reaches without any sign of it: focused, a ring goes round its rows (and
// not round the empty rest of the control); it goes away with the focus.
TEST_F(Indicators, DeviceSelectorShowsTheFocusRoundItsRows) {
    WriteSkin("rows.png", 2, 40, 38, {kKnownRow, kConnectedRow});
    auto* dev = AddOnBlack<CDeviceCtrl>(56, CRect(10, 10, 310, 210));
    dev->SetImage(L"rows.png", 2);
    dev->SetTabStop(1);
    dev->AddDevice(L"a", 0, 0, 10, true);
    dev->AddDevice(L"b", 0, 0, 20, false);
    dev->SetDeviceState(20, CDeviceCtrl::StateConnected);
    Repaint();
    Dialog().m_pm.SetFocusControl(dev);
    Dialog().UpdateWindow();
    EXPECT_EQ(At(150, 10), StateControl::kFocusRingColour) << "top of the first row";
    EXPECT_EQ(At(150, 97), StateControl::kFocusRingColour) << "bottom of the last row";
    EXPECT_NE(At(150, 209), StateControl::kFocusRingColour) << "the control's empty foot";
    Dialog().m_pm.SetFocusControl(nullptr);
    Dialog().UpdateWindow();
    EXPECT_EQ(At(150, 10), kConnectedRow);
}

// Catches a press that reports the drawn position instead of the item index, or does not pick the item.
TEST_F(Indicators, DevicePressReportsTheItemIndexAndMakesItCurrent) {
    WriteSkin("rows.png", 2, 40, 38, {kKnownRow, kConnectedRow});
    auto* dev = AddOnBlack<CDeviceCtrl>(56, CRect(10, 10, 310, 210));
    dev->SetImage(L"rows.png", 2);
    EXPECT_EQ(dev->GetCurDeviceType(), 0);
    dev->AddDevice(L"a", 0, 0, 10, true);
    dev->AddDevice(L"b", 0, 0, 20, false);
    dev->SetDeviceState(20, CDeviceCtrl::StateConnected);
    Repaint();
    Click(Dialog(), 100, 70); // second drawn row: item 0
    ASSERT_EQ(Dialog().notes.size(), 1u);
    EXPECT_EQ(Dialog().notes[0], (Notification{56, NOTIFY_PRESS, 0, 0}));
    EXPECT_EQ(dev->GetCurDeviceType(), 10);
    Click(Dialog(), 100, 52); // the gap: no row
    EXPECT_EQ(Dialog().notes.size(), 1u);
}

// Catches state bookkeeping that differs from the selector's rules: unknown types, duplicate types,
// ResetAllState keeping the count and the current item, ClearList resetting everything.
TEST_F(Indicators, DeviceStateBookkeeping) {
    auto* dev = AddOnBlack<CDeviceCtrl>(56, CRect(0, 0, 300, 200));
    dev->AddDevice(L"a", 0, 0, 7, false);
    dev->AddDevice(L"twin", 0, 0, 7, false);
    dev->SetDeviceState(99, 1);
    EXPECT_EQ(dev->GetConnectCount(), 0);
    dev->SetDeviceState(7, 1);
    EXPECT_EQ(dev->GetItem(0).state, 1);
    EXPECT_EQ(dev->GetItem(1).state, 0);
    EXPECT_EQ(dev->GetConnectCount(), 1);
    dev->ResetAllState();
    EXPECT_EQ(dev->GetItem(0).state, 0);
    EXPECT_EQ(dev->GetConnectCount(), 1);
    EXPECT_EQ(dev->GetCurDeviceType(), 7);
    dev->ClearList();
    EXPECT_EQ(dev->GetConnectCount(), 0);
    EXPECT_EQ(dev->GetCurDeviceType(), 0);
    EXPECT_EQ(dev->GetItem(0).name, L"");
}

// Catches a stretched instead of cropped level bar, a bar while charging, and text at level 0.
TEST_F(Indicators, BatteryBarIsCroppedToTheLevel) {
    // A bar picture whose left and right halves differ: a stretch would show the right half's colour early.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 10);
    cairo_t* cr = cairo_create(s);
    MRender::DrawColor(cr, CRect(0, 0, 20, 10), 0xFF00FF00);
    MRender::DrawColor(cr, CRect(20, 0, 40, 10), 0xFFFF0000);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (m_dir / "skins" / "theme1" / "bar.png").c_str());
    cairo_surface_destroy(s);
    std::filesystem::create_directories(m_dir / "skins" / "theme1" / "icon");
    WriteSkin("icon/bkg.png", 1, 40, 10, {0xFF202020});
    WriteSkin("charge.png", 1, 6, 10, {0xFFFFFF00});
    auto* bat = AddOnBlack<BatteryCtrl>(46, CRect(0, 0, 60, 10));
    ASSERT_TRUE(bat->SetImage(L"icon\\bkg.png", 1));
    bat->SetBatteryIcon(L"bar.png", L"charge.png");
    bat->SetTextColor(0x00000000); // no text over the pixels under test
    bat->SetBatteryInfo(50, 0);
    Repaint();
    EXPECT_EQ(At(5, 5), 0xFF00FF00u);
    EXPECT_EQ(At(19, 5), 0xFF00FF00u);
    EXPECT_EQ(At(25, 5), 0xFF202020u);
    bat->SetBatteryInfo(50, 1);
    Dialog().UpdateWindow();
    EXPECT_EQ(At(5, 5), 0xFF202020u);
    EXPECT_EQ(At(47, 5), 0xFFFFFF00u); // the sign 5 pixels right of the background
    bat->SetBatteryInfo(0, 0);
    bat->SetTextColor(0xFFFFFFFF);
    bat->UpdateControl(1, 0);
    Dialog().UpdateWindow();
    int foreign = 0; // level 0: the background alone, neither bar nor text
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            foreign += At(x, y) != 0xFF202020u;
    EXPECT_EQ(foreign, 0);
    bat->SetBatteryInfo(57, 0);
    Dialog().UpdateWindow();
    EXPECT_EQ(bat->GetTitle(), L"57%");
}

// Catches a battery indicator that keeps the animation timer awake though it never changes on a tick.
TEST_F(Indicators, BatteryTicksChangeNothing) {
    auto* bat = AddOnBlack<BatteryCtrl>(46, CRect(0, 0, 60, 10));
    EXPECT_EQ(bat->OnTimer(), 0);
    EXPECT_TRUE(bat->IsRunTimer());
}

} // namespace
} // namespace toolkit_test
