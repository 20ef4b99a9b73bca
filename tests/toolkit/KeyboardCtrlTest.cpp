// The keyboard picture: outlines by mode, key lookup by value, clicks, the rubber band, light data and tips.
#include "ToolkitTestSupport.h"

#include "TavikUI/CKeyboardTips.h"
#include "TavikUI/KeyboardCtrl.h"

namespace toolkit_test {
namespace {

constexpr uint32_t kPictureColour = 0xFF303030;
constexpr CRect kControl(20, 20, 380, 280); // in the 400 x 300 probe dialog
constexpr int kPictureW = 300, kPictureH = 200;
// The picture is centred: its left edge at 20 + (360 - 300) / 2 = 50, its top at 20.
constexpr int kPicX = 50, kPicY = 20;

struct KeyDef {
    const wchar_t* label;
    uint32_t value;
    CRect rect;
};
// Three keys, the third repeating the first one's value.
const KeyDef kKeys[] = {
    {L"Esc", 0x29, CRect(10, 10, 50, 50)},
    {L"Q", 0x14, CRect(60, 10, 100, 50)},
    {L"Dup", 0x29, CRect(110, 10, 150, 50)},
};

class Keyboard : public ToolkitTest {
public:
    KeyboardCtrl* Make(bool picture = true) {
        if (picture) WriteSkin("kb.png", 1, kPictureW, kPictureH, {kPictureColour});
        ProbeDialog& dlg = Dialog();
        auto* kb = static_cast<KeyboardCtrl*>(dlg.m_pm.AddControl(
            std::make_unique<KeyboardCtrl>(static_cast<MObject*>(&dlg), 9, kControl, 1), 1));
        kb->ClearItem();
        kb->SetKeyboardImage(L"kb.png");
        kb->SetWidthAndHeight(kPictureW, kPictureH);
        for (const KeyDef& k : kKeys)
            kb->AddKeyItem(k.label, k.label, k.value, k.rect, L"");
        return kb;
    }
    // Window point of a key's centre.
    static CPoint Centre(int i) {
        const CRect& r = kKeys[i].rect;
        return {kPicX + r.left + r.Width() / 2, kPicY + r.top + r.Height() / 2};
    }
    // Window point on a key's left edge, half-way down: where its outline is drawn.
    static CPoint Edge(int i) {
        const CRect& r = kKeys[i].rect;
        return {kPicX + r.left, kPicY + r.top + r.Height() / 2};
    }
    void Repaint() {
        Dialog().m_pm.Invalidate();
        Dialog().UpdateWindow();
    }
    uint32_t At(CPoint p) { return Pixel(Dialog().m_pm, p.x, p.y); }
    void Button(unsigned msg, unsigned flags, CPoint p) {
        Post(Dialog(), msg, flags, p.x, p.y);
        Manager::PumpPending();
    }
    void LeftClick(CPoint p) {
        Move(Dialog(), p.x, p.y);
        Button(WM_LBUTTONDOWN, MK_LBUTTON, p);
        Button(WM_LBUTTONUP, 0, p);
    }
    std::vector<Notification> Notes() { return Dialog().notes; }
};

static bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
    for (int shift = 0; shift < 32; shift += 8) {
        int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        if (std::abs(x - y) > tolerance) return false;
    }
    return true;
}

// Catches a mode that outlines the wrong keys or in the wrong colour (each mode's picture is its behaviour).
TEST_F(Keyboard, EachModeOutlinesItsKeysInItsColour) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyColor(0x14, 0x0000FF); // red as a COLORREF
    kb->SetKeyCheck(0x29, 1);
    const unsigned char light[] = {0x80, 0xFF, 0x00};
    kb->SetLightModeData(light, 3);
    struct Case {
        int mode;
        uint32_t esc, q, dup; // expected pixel on each key's left edge
    };
    const uint32_t cyan_half = 0xFF000000; // checked below by hue only
    const Case cases[] = {
        {101, 0xFFFF7D00, kPictureColour, kPictureColour},
        {103, 0xFFFFE100, 0xFFFF0000, 0xFFFFE100},
        {104, 0xFFFFE100, 0xFFFF0000, 0xFFFFE100},
        {102, cyan_half, 0xFF00FFFF, kPictureColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        kb->SetKeyboardCtrlMode(c.mode);
        Repaint();
        if (c.mode == 102) {
            const uint32_t esc = At(Edge(0));
            EXPECT_GT(esc & 0xFF, 0x80u);         // blue channel raised halfway to cyan
            EXPECT_LT((esc >> 16) & 0xFF, 0x30u); // no red
        } else {
            EXPECT_TRUE(Near(At(Edge(0)), c.esc)) << std::hex << At(Edge(0));
        }
        EXPECT_TRUE(Near(At(Edge(1)), c.q)) << std::hex << At(Edge(1));
        EXPECT_TRUE(Near(At(Edge(2)), c.dup)) << std::hex << At(Edge(2));
        EXPECT_TRUE(Near(At(Centre(1)), kPictureColour)); // outlines only: the key face is the picture
    }
    kb->SetKeyboardCtrlMode(KeyboardMode::Labels);
    Repaint();
    const CRect& r = kKeys[1].rect;
    EXPECT_EQ(At(CPoint(kPicX + r.left + 2, kPicY + r.top + 2)), 0xFF007ACCu); // filled key
    EXPECT_NE(At(CPoint(kPicX + r.left, kPicY + r.top)), 0xFF007ACCu);         // one pixel of gap, no picture
}

// Catches a mode 101 that outlines hovered keys too late or leaves the outline behind after the pointer left.
TEST_F(Keyboard, HoverOutlineFollowsThePointerInAssignmentMode) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyboardCtrlMode(101);
    Repaint();
    EXPECT_TRUE(Near(At(Edge(1)), kPictureColour));
    Move(Dialog(), Centre(1).x, Centre(1).y);
    Dialog().UpdateWindow();
    EXPECT_EQ(kb->GetHoverItem(), 1);
    EXPECT_TRUE(Near(At(Edge(1)), 0xFFFF7D00));
    Move(Dialog(), Centre(0).x, Centre(0).y);
    Dialog().UpdateWindow();
    EXPECT_TRUE(Near(At(Edge(1)), kPictureColour)) << std::hex << At(Edge(1));
    EXPECT_TRUE(Near(At(Edge(0)), 0xFFFF7D00));
    Move(Dialog(), 5, 5);
    Dialog().UpdateWindow();
    EXPECT_EQ(kb->GetHoverItem(), -1);
    EXPECT_TRUE(Near(At(Edge(0)), kPictureColour));
}

// Catches per-key setters that change every key sharing a value instead of only the first one.
TEST_F(Keyboard, DuplicateKeyValueChangesOnlyTheFirstKey) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyColor(0x29, 0x123456);
    kb->SetKeyCheck(0x29, 1);
    kb->SetKeyDesc(0x29, L"Escape");
    kb->SetTipKey(0x29, L"Title", L"Tip");
    auto items = kb->GetKeyItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->colour, 0x123456u);
    EXPECT_EQ(items[2]->colour, 0x00E1FFu);
    EXPECT_EQ(items[0]->check, 1);
    EXPECT_EQ(items[2]->check, 0);
    EXPECT_EQ(items[0]->label, L"Escape");
    EXPECT_EQ(items[0]->text, L"Escape");
    EXPECT_EQ(items[2]->label, L"Dup");
    EXPECT_EQ(items[0]->tip_title, L"Title");
    EXPECT_TRUE(items[2]->tip_title.empty());
    EXPECT_EQ(kb->GetKeyColor(0x29), 0x123456u);
    EXPECT_EQ(kb->GetKeyColor(0x99), 0u); // unknown key
    kb->SetKeyColor(0x99, 1);             // changes nothing
    EXPECT_EQ(kb->GetCheckItemCount(), 1);
    kb->ResetTipKey();
    EXPECT_TRUE(items[0]->tip_title.empty());
    kb->SetSelectItem(1);
    kb->SetAllSelectColor(0x010203);
    EXPECT_EQ(items[0]->colour, 0x010203u); // checked
    EXPECT_EQ(items[1]->colour, 0x010203u); // selected
    EXPECT_EQ(items[2]->colour, 0x00E1FFu);
    kb->ResetAllItemCheck(1);
    EXPECT_EQ(kb->GetCheckItemCount(), 3);
    EXPECT_EQ(kb->GetSelectItem(), -1);
    kb->SetLightModeColor(1, 0x00FF00);
    EXPECT_EQ(items[1]->colour, 0xFFFFFFu);
    kb->SetLightModeColor(0, 0x00FF00);
    EXPECT_EQ(items[1]->colour, 0x00FF00u);
    kb->SetMusicBrightness(255); // unchanged: keeps the colours
    EXPECT_EQ(items[1]->colour, 0x00FF00u);
    kb->SetMusicBrightness(100);
    EXPECT_EQ(items[1]->colour, 0xFFFF00u);
    EXPECT_EQ(kb->GetMusicBrightness(), 100);
}

// Catches a colour mode whose second click does not restore colour 0, or clicks that report the wrong key.
TEST_F(Keyboard, TwoClicksInColourModeToggleBackAndReportTheKey) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyboardCtrlMode(KeyboardMode::PerKeyColour);
    kb->SetCustomColor(0x00FF00);
    LeftClick(Centre(1));
    EXPECT_EQ(kb->GetKeyColor(0x14), 0x00FF00u);
    Repaint();
    EXPECT_TRUE(Near(At(Edge(1)), 0xFF00FF00));
    LeftClick(Centre(1));
    EXPECT_EQ(kb->GetKeyColor(0x14), 0u);
    Repaint();
    EXPECT_TRUE(Near(At(Edge(1)), 0xFF000000));
    EXPECT_EQ(kb->GetCurrentKeyValue(), 0x14);
    EXPECT_EQ(Notes(), (std::vector<Notification>{{9, NOTIFY_CLICK, 1, 0x14}, {9, NOTIFY_CLICK, 1, 0x14}}));
}

// Catches a release over the picture but off every key that reports a stale key instead of -1 and 0.
TEST_F(Keyboard, ReleaseOverNoKeySendsMinusOneAndZero) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyboardCtrlMode(101);
    LeftClick(CPoint(kPicX + 200, kPicY + 150));
    EXPECT_EQ(Notes(), (std::vector<Notification>{{9, NOTIFY_CLICK, static_cast<unsigned>(-1), 0}}));
    EXPECT_EQ(kb->GetCurrentKeyValue(), 0);
    // Indexes left from before ClearItem name no key.
    LeftClick(Centre(2));
    kb->ClearItem();
    Dialog().notes.clear();
    Button(WM_LBUTTONUP, 0, Centre(2));
    EXPECT_EQ(Notes(), (std::vector<Notification>{{9, NOTIFY_CLICK, static_cast<unsigned>(-1), 0}}));
}

// Catches a rubber band that checks keys outside it, keeps keys checked when it shrinks under 6 x 6, does not
// report the frame selection, or leaves the band drawn.
TEST_F(Keyboard, RubberBandChecksTheKeysItCrossesAndTinyBandsUncheckAll) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyboardCtrlMode(103);
    kb->EnableFrameSelect(1);
    const CPoint start(kPicX + 5, kPicY + 5);
    Move(Dialog(), start.x, start.y);
    Button(WM_RBUTTONDOWN, MK_RBUTTON, start);
    Move(Dialog(), start.x + 10, start.y + 10, MK_RBUTTON); // within 20 px: nothing yet
    EXPECT_FALSE(kb->IsDragging());
    const CPoint end(kPicX + 70, kPicY + 30); // over Esc and Q, not Dup
    Move(Dialog(), end.x, end.y, MK_RBUTTON);
    EXPECT_TRUE(kb->IsDragging());
    auto items = kb->GetKeyItems();
    EXPECT_EQ(items[0]->check, 1);
    EXPECT_EQ(items[1]->check, 1);
    EXPECT_EQ(items[2]->check, 0);
    Dialog().UpdateWindow();
    EXPECT_TRUE(Near(At(CPoint(end.x, start.y + 12)), 0xFF4CFF29, 40))
        << std::hex << At(CPoint(end.x, start.y + 12));
    // Back to 3 px from the start after a move far enough away: the band is under 6 x 6.
    Move(Dialog(), start.x + 3, start.y + 3, MK_RBUTTON);
    EXPECT_EQ(kb->GetCheckItemCount(), 0);
    Button(WM_RBUTTONUP, 0, CPoint(start.x + 3, start.y + 3));
    EXPECT_FALSE(kb->IsDragging());
    EXPECT_EQ(Notes(), (std::vector<Notification>{{9, NOTIFY_FRAME_SELECTED, 0, 0}}));
    Dialog().UpdateWindow();
    EXPECT_FALSE(Near(At(CPoint(end.x, start.y + 12)), 0xFF4CFF29, 40));
    // Without a band, a right click reports the key under the pointer.
    Dialog().notes.clear();
    Move(Dialog(), Centre(1).x, Centre(1).y);
    Button(WM_RBUTTONDOWN, MK_RBUTTON, Centre(1));
    Button(WM_RBUTTONUP, 0, Centre(1));
    EXPECT_EQ(Notes(), (std::vector<Notification>{{9, NOTIFY_RCLICK, 1, 0x14}}));
}

// Catches a wrong speed table or light frames that do not advance, wrap, or stop when hidden.
TEST_F(Keyboard, LightDataAdvancesOneFramePerTicksOfTheSpeed) {
    KeyboardCtrl* kb = Make();
    const int speeds[][2] = {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {7, 1}, {-1, 1}};
    for (const auto& s : speeds) {
        kb->SetLightSpeed(s[0]);
        EXPECT_EQ(kb->GetTicksPerFrame(), s[1]) << s[0];
    }
    EXPECT_EQ(kb->OnControlTimer(), 1); // not mode 102
    kb->SetKeyboardCtrlMode(102);
    EXPECT_EQ(kb->OnControlTimer(), 0);               // no frames
    std::vector<unsigned char> data(3 * 2 + 1, 0x40); // two frames and a stray byte
    kb->SetLightModeData(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(kb->GetFrameCount(), 2);
    EXPECT_TRUE(kb->IsRunTimer());
    kb->SetLightSpeed(2);
    for (int tick = 1; tick <= 6; ++tick)
        kb->OnControlTimer();
    EXPECT_EQ(kb->GetFrameIndex(), 0); // 3 ticks per frame: advanced twice, wrapped
    kb->OnControlTimer();
    kb->OnControlTimer();
    kb->OnControlTimer();
    EXPECT_EQ(kb->GetFrameIndex(), 1);
    kb->SetVisible(0);
    EXPECT_EQ(kb->OnControlTimer(), 0);
    kb->SetLightModeData(data.data(), 0);
    EXPECT_EQ(kb->GetFrameCount(), 0);
    EXPECT_FALSE(kb->IsRunTimer());
}

// Catches a tip that takes the focus, shows the wrong texts, or leaves the screen for a key at its top edge.
TEST_F(Keyboard, HoverTipShowsTheKeyWithoutFocusAndStaysOnScreen) {
    KeyboardCtrl* kb = Make();
    kb->SetKeyboardCtrlMode(101);
    kb->SetTitle(L"Keyboard");
    Move(Dialog(), Centre(0).x, Centre(0).y);
    EXPECT_EQ(kb->GetTipWindow(), nullptr); // tips off
    kb->EnableKBTips(true);
    Move(Dialog(), Centre(1).x, Centre(1).y);
    CKeyboardTips* tips = kb->GetTipWindow();
    ASSERT_NE(tips, nullptr);
    const auto* win = m_backend->Find(tips->GetSafeHwnd());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->kind, WindowKind::Tooltip);
    EXPECT_TRUE(win->visible);
    EXPECT_EQ(win->title, L"KeyboardTip Window");
    EXPECT_EQ(tips->GetLine(0), L"Q");
    EXPECT_EQ(tips->GetLine(1), L"Keyboard");
    EXPECT_EQ(tips->GetLine(2), L"Q");
    // Anchor: centre of the key's top edge in screen pixels (dialog at 100, 100).
    const CPoint anchor(100 + kPicX + 80, 100 + kPicY + 10);
    EXPECT_EQ(win->rect, CRect(anchor.x - 95, anchor.y - 100, anchor.x + 95, anchor.y));
    kb->SetTipKey(0x29, L"Assigned", L"Ctrl+C");
    Move(Dialog(), Centre(0).x, Centre(0).y);
    EXPECT_EQ(tips->GetLine(1), L"Assigned");
    EXPECT_EQ(tips->GetLine(2), L"Ctrl+C");
    // With the work area starting below the key's top, the tip goes under the key.
    m_backend->SetWorkArea(CRect(0, 150, 1920, 1080));
    Move(Dialog(), Centre(1).x, Centre(1).y);
    EXPECT_EQ(m_backend->Find(tips->GetSafeHwnd())->rect.top, 100 + kPicY + 50);
    Move(Dialog(), 5, 5);
    EXPECT_FALSE(m_backend->Find(tips->GetSafeHwnd())->visible);
}

// Catches a 2x window that stretches the 1x picture instead of taking its @2x twin, or outlines that lose
// their place at 2x.
TEST_F(Keyboard, TwiceScaledWindowDrawsTheHiDpiPictureUnderTheSameKeys) {
    WriteSkin("kb.png", 1, kPictureW, kPictureH, {kPictureColour});
    WriteSkin("kb@2x.png", 1, kPictureW * 2, kPictureH * 2, {0xFF406080});
    m_backend->SetDesktopScale(2);
    KeyboardCtrl* kb = Make(false);
    ASSERT_EQ(Dialog().GetScale(), 2);
    kb->SetKeyColor(0x14, 0x0000FF);
    kb->SetKeyboardCtrlMode(104);
    Repaint();
    cairo_surface_t* s = Dialog().m_pm.GetSurface();
    ASSERT_EQ(cairo_image_surface_get_width(s), 800);
    auto device_pixel = [s](int x, int y) {
        cairo_surface_flush(s);
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x];
    };
    EXPECT_EQ(device_pixel(2 * Centre(1).x, 2 * Centre(1).y), 0xFF406080u);
    EXPECT_TRUE(Near(device_pixel(2 * Edge(1).x, 2 * Edge(1).y), 0xFFFF0000))
        << std::hex << device_pixel(2 * Edge(1).x, 2 * Edge(1).y);
    m_backend->SetDesktopScale(1);
}

// Catches a missing picture that crashes or paints stale keys, and icon-less keys drawn off centre.
TEST_F(Keyboard, MissingPictureDrawsOnlyTheBackgroundAndLabelModeStillWorks) {
    KeyboardCtrl* kb = Make(false);
    EXPECT_FALSE(kb->HasKeyboardImage());
    kb->SetKeyCheck(0x29, 1);
    kb->SetKeyboardCtrlMode(101);
    Repaint();
    const uint32_t ground = At(CPoint(5, 150));
    EXPECT_EQ(At(Edge(0)), ground);
    kb->SetKeyboardCtrlMode(100);
    Repaint();
    const CRect& r = kKeys[0].rect;
    EXPECT_EQ(At(CPoint(kPicX + r.left + 2, kPicY + r.top + 2)), 0xFF007ACCu);
    EXPECT_EQ(kb->GetKeyItems()[0]->icon, nullptr);
    kb->AddKeyItem(L"X", L"X", 0x1B, CRect(0, 60, 40, 100), L"no-such-icon.png");
    EXPECT_EQ(kb->GetKeyItems()[3]->icon, nullptr);
}

} // namespace
} // namespace toolkit_test
