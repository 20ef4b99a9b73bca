// Push, image, check, radio, colour, upgrade and download buttons driven through the window's input.
#include "ToolkitTestSupport.h"

#include "TavikUI/CCheckButton.h"
#include "TavikUI/CColorButton.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/ControlFactory.h"
#include "TavikUI/DownloadButton.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/UpgradeButton.h"

namespace toolkit_test {
namespace {

class Buttons : public ToolkitTest {
public:
    template <class T, class... Args> T* Add(unsigned id, CRect rect, Args... args) {
        ProbeDialog& dlg = Dialog();
        return static_cast<T*>(
            dlg.m_pm.AddControl(std::make_unique<T>(static_cast<MObject*>(&dlg), id, rect, args...), 1));
    }
    void Press(int x, int y) {
        Post(Dialog(), WM_MOUSEMOVE, 0, x, y);
        Post(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Manager::PumpPending();
    }
    void Release(int x, int y) {
        Post(Dialog(), WM_LBUTTONUP, 0, x, y);
        Manager::PumpPending();
    }
    std::vector<unsigned> Codes(unsigned id) {
        std::vector<unsigned> codes;
        for (const auto& n : Dialog().notes)
            if (n.id == id) codes.push_back(n.code);
        return codes;
    }
};

// Catches push-style buttons that notify on a release outside, forget the press, or keep a stale state.
TEST_F(Buttons, PushButtonsPressClickAndCancelByReleasingOutside) {
    struct Case {
        const char* name;
        std::function<MButton*(Buttons&)> make;
    };
    const Case cases[] = {
        {"MButton", [](Buttons& t) { return t.Add<MButton>(7, CRect(10, 10, 110, 40), L"Go", 1, 1); }},
        {"CImageButton",
         [](Buttons& t) { return t.Add<CImageButton>(7, CRect(10, 10, 110, 40), L"", 1, 1); }},
        {"UpgradeButton",
         [](Buttons& t) { return t.Add<UpgradeButton>(7, CRect(10, 10, 110, 40), L"Up", 1, 1); }},
        {"DownloadButton",
         [](Buttons& t) { return t.Add<DownloadButton>(7, CRect(10, 10, 110, 40), L"D", 1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MButton* b = c.make(*this);
        Move(Dialog(), 50, 20);
        EXPECT_EQ(b->GetState(), MButton::StateHover);
        Press(50, 20);
        EXPECT_EQ(b->GetState(), MButton::StatePressed);
        Release(50, 20);
        EXPECT_EQ(Codes(7), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
        EXPECT_EQ(b->GetState(), MButton::StateHover);
        Dialog().notes.clear();
        Press(50, 20);
        Post(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, 300, 200);
        Release(300, 200);
        EXPECT_EQ(Codes(7), (std::vector<unsigned>{NOTIFY_PRESS}));
        EXPECT_EQ(b->GetState(), MButton::StateNormal);
        Dialog().notes.clear();
        b->SetEnabled(0);
        EXPECT_EQ(b->GetState(), MButton::StateDisabled);
        Click(Dialog(), 50, 20);
        EXPECT_TRUE(Codes(7).empty());
        Dialog().m_pm.RemoveControl(b);
        Dialog().notes.clear();
    }
}

// Catches a focused button that ignores Space and Enter, or one that reacts without the focus.
TEST_F(Buttons, SpaceAndEnterPressTheFocusedButtonOnly) {
    MButton* a = Add<MButton>(1, CRect(10, 10, 110, 40), L"A", 1, 1);
    Add<MButton>(2, CRect(10, 50, 110, 80), L"B", 1, 1);
    Key(Dialog(), VK_SPACE);
    EXPECT_TRUE(Dialog().notes.empty());
    Dialog().m_pm.SetFocusControl(a);
    Key(Dialog(), VK_SPACE);
    Key(Dialog(), VK_RETURN);
    EXPECT_EQ(Codes(1), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK, NOTIFY_PRESS, NOTIFY_CLICK}));
    EXPECT_TRUE(Codes(2).empty());
}

// Catches keyboard use that stops at a panel: Tab reaches a check box inside one, Space toggles it.
TEST_F(Buttons, TabAndSpaceReachAButtonInsideAPanel) {
    auto* panel = static_cast<MPanel*>(Dialog().m_pm.AddControl(
        std::make_unique<MPanel>(static_cast<MObject*>(&Dialog()), 9, CRect(0, 0, 400, 300), 1), 1));
    auto* box = static_cast<CCheckButton*>(
        panel->CreateControl(L"CCheckButton", 11, CRect(10, 10, 200, 40), L"x", 1, 1));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 3 && !box->IsFocused(); ++i)
        Key(Dialog(), VK_TAB);
    ASSERT_TRUE(box->IsFocused());
    Key(Dialog(), VK_SPACE);
    EXPECT_EQ(box->GetCheck(), 1);
    ASSERT_FALSE(Dialog().notes.empty());
    EXPECT_EQ(Dialog().notes.back(), (Notification{11, NOTIFY_CHECK, 0, 1}));
}

// Catches a focus ring that is missing on the focused control or left behind after the focus moved on.
TEST_F(Buttons, FocusRingFollowsTheFocus) {
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    MButton* a = Add<MButton>(1, CRect(20, 20, 120, 50), L"", 1, 1);
    MButton* b = Add<MButton>(2, CRect(20, 60, 120, 90), L"", 1, 1);
    Dialog().m_pm.SetFocusControl(a);
    Repaint();
    EXPECT_EQ(Pixel(Dialog().m_pm, 60, 20), StateControl::kFocusRingColour);
    EXPECT_NE(Pixel(Dialog().m_pm, 60, 60), StateControl::kFocusRingColour);
    Dialog().m_pm.SetFocusControl(b);
    Dialog().UpdateWindow();
    EXPECT_NE(Pixel(Dialog().m_pm, 60, 20), StateControl::kFocusRingColour);
    EXPECT_EQ(Pixel(Dialog().m_pm, 60, 60), StateControl::kFocusRingColour);
}

// Catches a focus ring that cannot be seen on the window's own buttons: on the generated primary button,
// normal and under the pointer, the ring's pixel on the top edge must differ clearly from that edge
// unfocused.
TEST_F(Buttons, FocusRingStandsOutOnTheGeneratedButtonFace) {
    std::filesystem::copy_file(MOLVANE_BINARY_DIR "/bin/skins/theme1/btn_apply.png",
                               m_dir / "skins" / "theme1" / "btn_apply.png");
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    MButton* a = Add<MButton>(1, CRect(20, 20, 120, 52), L"", 1, 1);
    ASSERT_TRUE(a->SetImage(L"btn_apply.png", 4));
    a->SetTabStop(1);
    auto distance = [](uint32_t p, uint32_t q) {
        int sum = 0;
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        return sum;
    };
    for (const auto& [name, pointer] : {std::pair{"normal", CPoint(300, 200)}, {"hover", CPoint(70, 36)}}) {
        SCOPED_TRACE(name);
        Move(Dialog(), pointer.x, pointer.y);
        Dialog().m_pm.SetFocusControl(nullptr);
        Repaint();
        const uint32_t edge = Pixel(Dialog().m_pm, 70, 20);
        Dialog().m_pm.SetFocusControl(a);
        Repaint();
        EXPECT_EQ(Pixel(Dialog().m_pm, 70, 20), StateControl::kFocusRingColour);
        EXPECT_GE(distance(edge, StateControl::kFocusRingColour), 150) << std::hex << edge;
    }
}

// Catches state pictures or the focus ring drawn at 1x and stretched on a 2x window: the ring's one logical
// pixel must be exactly two device pixels.
TEST_F(Buttons, FocusRingIsTwoDevicePixelsAtScaleTwo) {
    m_backend->SetDesktopScale(2);
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    WriteSkin("flat.png", 4, 40, 30, {0xFF0000FF});
    MButton* a = Add<MButton>(1, CRect(20, 20, 120, 50), L"", 1, 1);
    a->SetImage(L"flat.png", 4);
    Dialog().m_pm.SetFocusControl(a);
    Repaint();
    ASSERT_EQ(Dialog().m_pm.GetScale(), 2);
    EXPECT_EQ(Pixel(Dialog().m_pm, 120, 40), StateControl::kFocusRingColour);
    EXPECT_EQ(Pixel(Dialog().m_pm, 120, 41), StateControl::kFocusRingColour);
    EXPECT_EQ(Pixel(Dialog().m_pm, 120, 42), 0xFF0000FFu);
    EXPECT_EQ(Pixel(Dialog().m_pm, 120, 39) & 0xFFFFFF, 0u);
}

// Catches a check box drawing the wrong one of its eight pictures for its flag and pointer state.
TEST_F(Buttons, CheckBoxShowsThePictureOfItsState) {
    const std::vector<uint32_t> colours = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000,
                                           0xFF500000, 0xFF600000, 0xFF700000, 0xFF800000};
    WriteSkin("check.png", 8, 16, 16, colours);
    auto* box = Add<CCheckButton>(3, CRect(10, 10, 200, 40), L"Autostart", 1, 1);
    ASSERT_TRUE(box->SetImage(L"check.png", 8));
    auto shown = [&] {
        Dialog().UpdateWindow();
        return Pixel(Dialog().m_pm, 18, 25);
    };
    Repaint();
    EXPECT_EQ(shown(), colours[0]);
    Move(Dialog(), 100, 25);
    EXPECT_EQ(shown(), colours[1]);
    Press(100, 25);
    EXPECT_EQ(shown(), colours[2]);
    Release(100, 25);
    EXPECT_EQ(box->GetCheck(), 1);
    EXPECT_EQ(shown(), colours[5]);
    Move(Dialog(), 300, 200);
    EXPECT_EQ(shown(), colours[4]);
    box->SetEnabled(0);
    EXPECT_EQ(shown(), colours[7]);
    box->SetEnabled(1);
    box->SetCheck(0);
    EXPECT_EQ(shown(), colours[0]);
    box->SetEnabled(0);
    EXPECT_EQ(shown(), colours[3]);
    EXPECT_EQ(Codes(3), (std::vector<unsigned>{NOTIFY_CLICK}));
}

// Catches SetCheck changing a disabled box, and Space toggling without notification 7 and the new flag.
TEST_F(Buttons, CheckBoxSetCheckWhileDisabledAndSpaceWhileFocused) {
    auto* box = Add<CCheckButton>(3, CRect(10, 10, 200, 40), L"x", 1, 1);
    box->SetEnabled(0);
    EXPECT_EQ(box->SetCheck(1), 0);
    EXPECT_EQ(box->GetCheck(), 0);
    box->SetEnabled(1);
    EXPECT_EQ(box->SetCheck(1), 1);
    Dialog().m_pm.SetFocusControl(box);
    Key(Dialog(), VK_SPACE);
    EXPECT_EQ(box->GetCheck(), 0);
    Key(Dialog(), VK_SPACE);
    ASSERT_EQ(Dialog().notes.size(), 2u);
    EXPECT_EQ(Dialog().notes[0], (Notification{3, NOTIFY_CHECK, 0, 0}));
    EXPECT_EQ(Dialog().notes[1], (Notification{3, NOTIFY_CHECK, 0, 1}));
}

// Catches radio groups that leak across names, a checked button unchecked by its own click, or a group that
// is not found among a panel's children.
TEST_F(Buttons, RadioGroupsClearOnlyTheirOwnMembers) {
    auto* a = Add<CRadioButton>(1, CRect(10, 10, 150, 40), L"a", 1, 1);
    auto* b = Add<CRadioButton>(2, CRect(10, 50, 150, 80), L"b", 1, 1);
    auto* other = Add<CRadioButton>(3, CRect(10, 90, 150, 120), L"c", 1, 1);
    a->SetGroupName(L"mode");
    b->SetGroupName(L"mode");
    other->SetGroupName(L"Mode"); // names compare case-sensitively
    other->SetCheck(1);
    a->SetCheck(1);
    Click(Dialog(), 50, 65);
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(other->GetCheck(), 1);
    Click(Dialog(), 50, 65);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(Codes(2), (std::vector<unsigned>{NOTIFY_CLICK, NOTIFY_CLICK}));
    EXPECT_EQ(a->GetState(), 0);

    auto* panel = static_cast<MPanel*>(Dialog().m_pm.AddControl(
        std::make_unique<MPanel>(static_cast<MObject*>(&Dialog()), 9, CRect(200, 0, 400, 300), 1), 1));
    auto* p1 = static_cast<CRadioButton*>(
        panel->CreateControl(L"CRadioButton", 11, CRect(210, 10, 390, 40), L"", 1, 1));
    auto* p2 = static_cast<CRadioButton*>(
        panel->CreateControl(L"CRadioButton", 12, CRect(210, 50, 390, 80), L"", 1, 1));
    ASSERT_TRUE(p1 && p2);
    p1->SetCheck(1);
    p2->SetCheck(1);
    EXPECT_EQ(p1->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1); // the dialog's group of the same name is another list
}

// Catches a checked colour button that shows its hover picture, and colour groups that do not clear.
TEST_F(Buttons, CheckedColourButtonShowsPressedPictureWhileHovered) {
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    auto* red = Add<CColorButton>(1, CRect(10, 10, 40, 40), 1, 1);
    auto* blue = Add<CColorButton>(2, CRect(50, 10, 80, 40), 1, 1);
    red->SetColor(0x0000FF);
    blue->SetColor(0xFF0000);
    Repaint();
    EXPECT_EQ(Pixel(Dialog().m_pm, 25, 25), 0xFFFF0000u);
    EXPECT_NE(Pixel(Dialog().m_pm, 11, 25), 0xFFF5F5F5u); // no outline at rest
    Click(Dialog(), 25, 25);
    EXPECT_EQ(red->GetCheck(), 1);
    EXPECT_EQ(red->GetState(), 1);
    Dialog().UpdateWindow();
    EXPECT_EQ(Pixel(Dialog().m_pm, 11, 25), 0xFFF5F5F5u);
    Click(Dialog(), 65, 25);
    EXPECT_EQ(red->GetCheck(), 0);
    EXPECT_EQ(blue->GetCheck(), 1);
    EXPECT_EQ(Codes(1), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    Move(Dialog(), 300, 200);
    Dialog().UpdateWindow();
    EXPECT_EQ(Pixel(Dialog().m_pm, 51, 25), 0xFFF5F5F5u); // checked: the pressed picture after leaving too
}

// Exposes which picture a colour button shows.
class ShownColourButton : public CColorButton {
public:
    using CColorButton::CColorButton;
    int Shown() const { return ShownPicture(); }
};

// Catches a checked colour button that shows its hover picture while hovered, or its pressed one when
// disabled.
TEST_F(Buttons, CheckedColourButtonPicksThePressedPicture) {
    auto* b = Add<ShownColourButton>(1, CRect(10, 10, 40, 40), 1, 1);
    Move(Dialog(), 25, 25);
    EXPECT_EQ(b->Shown(), 1);
    b->SetCheck(1);
    Move(Dialog(), 26, 25);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_EQ(b->Shown(), 2);
    b->SetEnabled(0);
    EXPECT_EQ(b->Shown(), 3);
}

// Catches a badge that is missing, or a repaint for an unchanged upgrade status.
TEST_F(Buttons, UpgradeBadgeAndUnchangedStatus) {
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    auto* up = Add<UpgradeButton>(1, CRect(10, 10, 110, 40), L"", 1, 0);
    EXPECT_TRUE(up->IsEnabled()); // starts enabled whatever it is given
    Repaint();
    EXPECT_NE(Pixel(Dialog().m_pm, 110 - 9, 10 + 14), 0xFFFF0000u);
    up->SetUpgradeStatus(1);
    Dialog().UpdateWindow();
    EXPECT_EQ(Pixel(Dialog().m_pm, 110 - 9, 10 + 14), 0xFFFF0000u);
    const int paints = Dialog().m_pm.GetPaintCount();
    up->SetUpgradeStatus(1);
    Dialog().UpdateWindow();
    EXPECT_EQ(Dialog().m_pm.GetPaintCount(), paints);
}

// Catches a progress bar that stretches the wrong frame, overruns the control, or shows hover states.
TEST_F(Buttons, DownloadProgressFillsItsShareOfTheWidth) {
    Dialog().m_pm.SetBackColor(0x000000, 0x000000);
    WriteSkin("dl.png", 4, 20, 20, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080});
    auto* dl = Add<DownloadButton>(1, CRect(0, 100, 200, 130), L"", 1, 1);
    dl->SetImage(L"dl.png", 4);
    dl->SetDownloadProcess(25);
    Move(Dialog(), 150, 115);
    Repaint();
    EXPECT_EQ(Pixel(Dialog().m_pm, 30, 115), 0xFF00FF00u);
    EXPECT_EQ(Pixel(Dialog().m_pm, 150, 115), 0xFF0000FFu);
    dl->SetDownloadProcess(250);
    Dialog().UpdateWindow();
    EXPECT_EQ(Pixel(Dialog().m_pm, 190, 115), 0xFF00FF00u);
    EXPECT_EQ(Pixel(Dialog().m_pm, 210, 115) & 0xFFFFFF, 0u);
}

// Catches a control class that cannot be created by name, or one created at a level it does not belong to.
TEST_F(Buttons, ButtonClassesAreCreatedByName) {
    for (const wchar_t* name :
         {L"MButton", L"CImageButton", L"CCheckButton", L"CRadioButton", L"CColorButton"})
        EXPECT_NE(Dialog().CreateControl(name, 5, CRect(0, 0, 10, 10), L"", 1, 1), nullptr);
    EXPECT_EQ(Dialog().CreateControl(L"UpgradeButton", 5, CRect(0, 0, 10, 10), L"", 1, 1), nullptr);
    auto made =
        ControlFactory::Create(CreateLevel::Panel, &Dialog(), L"UpgradeButton", 5, CRect(), L"", 1, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsEnabled());
    EXPECT_EQ(Dialog().CreateControl(L"CRadioButton", 6, CRect(), L"", 1, 1)->IsClass(L"RadioButton"), 1);
}

} // namespace
} // namespace toolkit_test
