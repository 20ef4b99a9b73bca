// The whole class table created by name, and the controls behind its less common names: progress, level
// meter, switch, spin boxes, repeat and help buttons, rich and clearable edits, list box, palettes.
#include "ToolkitTestSupport.h"

#include "TavikUI/BatteryCtrl.h"
#include "TavikUI/CArea.h"
#include "TavikUI/CCheckButton.h"
#include "TavikUI/CColorButton.h"
#include "TavikUI/CColorCombo.h"
#include "TavikUI/CColorPalette.h"
#include "TavikUI/CColorSelect.h"
#include "TavikUI/CDeviceCtrl.h"
#include "TavikUI/CGifPicture.h"
#include "TavikUI/CHelpButton.h"
#include "TavikUI/CIconButton.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/CLogonEdit.h"
#include "TavikUI/CPhotoFrame.h"
#include "TavikUI/CRadioButton.h"
#include "TavikUI/CRecordList.h"
#include "TavikUI/CSliderPicture.h"
#include "TavikUI/CSpinButton.h"
#include "TavikUI/CSwitchButton.h"
#include "TavikUI/CTextArea.h"
#include "TavikUI/CTextButton.h"
#include "TavikUI/CTimerButton.h"
#include "TavikUI/CirclePalette.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/DPIControl.h"
#include "TavikUI/DownloadButton.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MEditEx.h"
#include "TavikUI/MLevelCtrl.h"
#include "TavikUI/MListBox.h"
#include "TavikUI/MPalette.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MPicture.h"
#include "TavikUI/MProgress.h"
#include "TavikUI/MRichEdit.h"
#include "TavikUI/MSlider.h"
#include "TavikUI/MSpinButton.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MText.h"
#include "TavikUI/MenuItem.h"
#include "TavikUI/UpgradeButton.h"

#include <functional>
#include <typeinfo>

namespace toolkit_test {
namespace {

class Classes : public ToolkitTest {
public:
    template <class T, class... Args> T* Add(unsigned id, CRect rect, Args... args) {
        ProbeDialog& dlg = Dialog();
        return static_cast<T*>(
            dlg.m_pm.AddControl(std::make_unique<T>(static_cast<MObject*>(&dlg), id, rect, args...), 1));
    }
    std::vector<Notification> Notes(unsigned id) {
        std::vector<Notification> notes;
        for (const auto& n : Dialog().notes)
            if (n.id == id) notes.push_back(n);
        return notes;
    }
    // The last notification of `id`; a zero one when there was none.
    Notification Last(unsigned id) {
        auto notes = Notes(id);
        return notes.empty() ? Notification{} : notes.back();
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
    void Char(wchar_t c) {
        Manager::PostMessage(Dialog().GetSafeHwnd(), WM_CHAR, c, 1);
        Manager::PumpPending();
    }
};

template <class T> bool Is(MControl* c) {
    return c && typeid(*c) == typeid(T);
}

// Catches a class name of the table that creates nothing, the wrong class, or a control at a level the
// table forbids, and classes that honour the enabled argument although the table says they start enabled.
TEST_F(Classes, EveryNameOfTheTableCreatesItsClassWhereTheTableAllows) {
    ProbeDialog& dlg = Dialog();
    auto* panel = static_cast<MPanel*>(dlg.m_pm.AddControl(
        std::make_unique<MPanel>(static_cast<MObject*>(&dlg), 50, CRect(0, 0, 300, 300), 1), 1));
    struct Row {
        const wchar_t* name;
        bool window, panel, starts_enabled;
        std::function<bool(MControl*)> is;
    };
    const Row rows[] = {
        {L"CArea", true, true, true, Is<CArea>},
        {L"MText", true, true, true, Is<MText>},
        {L"MPicture", true, true, false, Is<MPicture>},
        {L"CPhotoFrame", true, true, false, Is<CPhotoFrame>},
        {L"CSliderPicture", true, true, false, Is<CSliderPicture>},
        {L"CGifPicture", true, true, false, Is<CGifPicture>},
        {L"MProgress", true, true, false, Is<MProgress>},
        {L"MSlider", true, true, false, Is<MSlider>},
        {L"MLevelCtrl", true, true, false, Is<MLevelCtrl>},
        {L"MButton", true, true, false, Is<MButton>},
        {L"CImageButton", true, true, false, Is<CImageButton>},
        {L"CTextButton", true, true, false, Is<CTextButton>},
        {L"CCheckButton", true, true, false, Is<CCheckButton>},
        {L"CRadioButton", true, true, false, Is<CRadioButton>},
        {L"CColorButton", true, true, false, Is<CColorButton>},
        {L"MSpinButton", true, true, false, Is<MSpinButton>},
        {L"CSpinButton", true, true, false, Is<CSpinButton>},
        {L"CSwitchButton", true, true, false, Is<CSwitchButton>},
        {L"CIconButton", true, true, false, Is<CIconButton>},
        {L"CTimerButton", true, true, false, Is<CTimerButton>},
        {L"CHelpButton", true, true, false, Is<CHelpButton>},
        {L"MEdit", true, true, false, Is<MEdit>},
        {L"MRichEdit", true, true, false, Is<MRichEdit>},
        {L"MEditEx", true, true, false, Is<MEditEx>},
        {L"MComboBox", true, true, false, Is<MComboBox>},
        {L"MTabCtrl", true, true, false, Is<MTabCtrl>},
        {L"MTabLayout", true, true, true, Is<MTabLayout>},
        {L"MListBox", true, true, true, Is<MListBox>},
        {L"MPalette", true, true, true, Is<MPalette>},
        {L"CColorPalette", true, true, true, Is<CColorPalette>},
        {L"CColorSelect", true, true, true, Is<CColorSelect>},
        {L"CirclePalette", true, true, true, Is<CirclePalette>},
        {L"CComboBoxList", true, false, true, Is<CComboBoxList>},
        {L"MenuItem", true, true, true, Is<MenuItem>},
        {L"KeyboardCtrl", true, true, true, Is<KeyboardCtrl>},
        {L"KeyFuncControl", false, true, true, Is<KeyFuncControl>},
        {L"DListBox", false, true, true, Is<DListBox>},
        {L"CRecordList", false, true, true, Is<CRecordList>},
        {L"CDeviceCtrl", true, true, true, Is<CDeviceCtrl>},
        {L"UpgradeButton", false, true, true, Is<UpgradeButton>},
        {L"DownloadButton", false, true, true, Is<DownloadButton>},
        {L"BatteryCtrl", true, false, true, Is<BatteryCtrl>},
    };
    unsigned id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(MRender::ToUtf8(row.name));
        MControl* at_window = dlg.CreateControl(row.name, ++id, CRect(10, 10, 90, 40), L"t", 1, 0);
        MControl* in_panel = panel->CreateControl(row.name, ++id, CRect(10, 10, 90, 40), L"t", 1, 0);
        EXPECT_EQ(at_window != nullptr, row.window);
        EXPECT_EQ(in_panel != nullptr, row.panel);
        for (MControl* c : {at_window, in_panel}) {
            if (!c) continue;
            EXPECT_TRUE(row.is(c));
            EXPECT_EQ(c->IsEnabled() != 0, row.starts_enabled);
            EXPECT_EQ(c->GetManager(), &dlg.m_pm);
        }
        // The same name in another case is no class at all.
        std::wstring lower = row.name;
        lower[0] = static_cast<wchar_t>(std::towlower(lower[0]));
        EXPECT_EQ(dlg.CreateControl(lower.c_str(), ++id, CRect(0, 0, 5, 5), L"", 1, 1), nullptr);
    }
    // The classes with names of their own, used by radio grouping and IsClass.
    EXPECT_TRUE(dlg.CreateControl(L"CIconButton", ++id, CRect(), L"", 1, 1)->IsClass(L"IconButton"));
    EXPECT_TRUE(Add<DPIControl>(++id, CRect(), 1)->IsClass(L"DPIControl"));
}

// Catches a progress bar whose filled part is not the share of the range it shows.
TEST_F(Classes, ProgressFillsItsShareOfTheTrack) {
    auto* bar = AddOnBlack<MProgress>(1, CRect(10, 10, 210, 30));
    bar->SetBarColors(0xFF0000FF, 0xFFFF0000);
    struct Case {
        int pos;
        bool left_red, middle_red, right_red;
    };
    const Case cases[] = {{0, false, false, false}, {50, true, false, false}, {100, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        bar->SetPos(c.pos);
        Repaint();
        PaintManager& pm = Dialog().m_pm;
        EXPECT_EQ(Pixel(pm, 20, 20) == 0xFFFF0000, c.left_red);
        EXPECT_EQ(Pixel(pm, 108, 20), c.pos == 0 ? 0xFF0000FFu : 0xFFFF0000u);
        EXPECT_EQ(Pixel(pm, 112, 20) == 0xFFFF0000, c.middle_red);
        EXPECT_EQ(Pixel(pm, 200, 20) == 0xFFFF0000, c.right_red);
        if (!c.right_red) {
            EXPECT_EQ(Pixel(pm, 200, 20), 0xFF0000FFu);
        }
    }
    // Out-of-range positions are clamped, a reversed range refused.
    EXPECT_EQ(bar->SetPos(150), 100);
    EXPECT_EQ(bar->SetPos(-5), 0);
    EXPECT_FALSE(bar->SetRange(10, 10));
}

// Catches a switch that draws the same picture in both states, or reports its toggle without the state.
TEST_F(Classes, SwitchShowsAndReportsItsTwoStates) {
    auto* sw = AddOnBlack<CSwitchButton>(4, CRect(10, 10, 58, 34));
    Repaint();
    PaintManager& pm = Dialog().m_pm;
    const uint32_t off_right = Pixel(pm, 50, 22), off_left = Pixel(pm, 18, 22);
    // Off: the knob (light) at the left, the right end of the track dark.
    EXPECT_GT(off_left & 0xFF, 0xC0u);
    EXPECT_LT(off_right & 0xFF, 0x80u);
    Click(Dialog(), 30, 22);
    EXPECT_EQ(sw->GetSwitch(), 1);
    Repaint();
    EXPECT_GT(Pixel(pm, 50, 22) & 0xFF, 0xC0u);
    EXPECT_EQ(Pixel(pm, 30, 22), 0xFF38B7C2u); // the hovered accent track
    EXPECT_EQ(Notes(4), (std::vector<Notification>{{4, NOTIFY_CLICK, 0, 1}}));
    // Space while focused flips it back and reports the same way.
    Dialog().SetFocusControl(sw);
    Key(Dialog(), VK_SPACE);
    EXPECT_EQ(sw->GetSwitch(), 0);
    EXPECT_EQ(Last(4), (Notification{4, NOTIFY_CLICK, 0, 0}));
}

// Catches a level meter that lights the wrong bars, or falls without its animation stopping.
TEST_F(Classes, LevelMeterLightsItsBarsAndFallsBarByBar) {
    auto* meter = AddOnBlack<MLevelCtrl>(5, CRect(10, 10, 110, 50));
    meter->SetLevel(7);
    Repaint();
    PaintManager& pm = Dialog().m_pm;
    for (int i = 0; i < meter->GetBarCount(); ++i) {
        SCOPED_TRACE(i);
        const CRect bar = meter->GetBarRect(i);
        const uint32_t px = Pixel(pm, bar.left + bar.Width() / 2, bar.bottom - 2);
        EXPECT_EQ(px, i < 7 ? meter->BarColour(i) : 0xFF243140u);
    }
    EXPECT_EQ(meter->BarColour(0), 0xFF2A9DA8u);
    EXPECT_EQ(meter->BarColour(9), 0xFFD9534Fu);
    // A fall: one bar every few ticks, then the meter stops asking for ticks.
    meter->SetLevel(5);
    EXPECT_EQ(meter->GetShownLevel(), 7);
    int ticks = 0;
    while (meter->OnTimer() && ticks < 100)
        ++ticks;
    EXPECT_EQ(meter->GetShownLevel(), 5);
    EXPECT_EQ(ticks, 2 * MLevelCtrl::kFallTicks);
    EXPECT_EQ(meter->IsRunTimer(), 0);
    // A click picks the level under it and reports it.
    const CRect third = meter->GetBarRect(2);
    Click(Dialog(), third.left + 1, third.bottom - 1);
    EXPECT_EQ(meter->GetLevel(), 3);
    EXPECT_EQ(Last(5), (Notification{5, NOTIFY_CLICK, 3, 0}));
}

// Catches a repeat button that repeats without being held, keeps ticking after release, or counts a held
// press twice.
TEST_F(Classes, TimerButtonRepeatsOnlyWhileHeld) {
    auto* b = Add<CTimerButton>(6, CRect(10, 10, 60, 40), L"+", 1, 1);
    b->SetRepeatTicks(3, 2);
    EXPECT_EQ(b->OnTimer(), 0);
    Press(20, 20);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(b->OnTimer(), 1);
    // 3 ticks to the first repeat, then every 2: repeats at ticks 3, 5 and 7.
    EXPECT_EQ(b->GetRepeatCount(), 3);
    Release(20, 20);
    EXPECT_EQ(b->OnTimer(), 0);
    std::vector<unsigned> codes;
    for (const auto& n : Notes(6))
        codes.push_back(n.code * 10 + n.wparam);
    EXPECT_EQ(codes, (std::vector<unsigned>{10, 21, 22, 23}));
    // A quick click is one click.
    Dialog().notes.clear();
    Click(Dialog(), 20, 20);
    EXPECT_EQ(Notes(6), (std::vector<Notification>{{6, NOTIFY_PRESS, 0, 0}, {6, NOTIFY_CLICK, 0, 0}}));
}

// Catches spin arrows that step the wrong way, past the range, or without reporting; and a spin box whose
// edit and value drift apart.
TEST_F(Classes, SpinArrowsAndSpinBoxKeepOneValueInRange) {
    auto* spin = Add<MSpinButton>(7, CRect(10, 10, 30, 50), 1, 1);
    spin->SetRange(0, 3);
    Click(Dialog(), 20, 15);
    Click(Dialog(), 20, 15);
    EXPECT_EQ(spin->GetPos(), 2);
    Click(Dialog(), 20, 45);
    EXPECT_EQ(spin->GetPos(), 1);
    EXPECT_EQ(Notes(7).size(), 3u);
    Dialog().SetFocusControl(spin);
    Key(Dialog(), VK_END);
    Key(Dialog(), VK_UP);
    EXPECT_EQ(spin->GetPos(), 3);
    EXPECT_EQ(Notes(7).size(), 4u); // the Up at the top changed nothing and said nothing

    auto* box = Add<CSpinButton>(8, CRect(100, 10, 200, 40), 1, 1);
    box->SetRange(1, 50);
    EXPECT_EQ(box->GetBuddy()->GetEditText(), L"1");
    Dialog().SetFocusControl(box);
    Key(Dialog(), VK_UP);
    EXPECT_EQ(box->GetPos(), 2);
    EXPECT_EQ(box->GetBuddy()->GetEditText(), L"2");
    // Typed digits become the value; a value past the range is clamped when the edit closes.
    box->GetBuddy()->GetEditor().SetSel(0, 1);
    Char(L'9');
    Char(L'9');
    EXPECT_EQ(box->GetPos(), 50);
    Dialog().SetFocusControl(nullptr);
    EXPECT_EQ(box->GetBuddy()->GetEditText(), L"50");
    for (const auto& n : Notes(8))
        EXPECT_EQ(n.code, NOTIFY_SPIN);
}

// Catches rich-edit styles that stay at fixed positions while the text moves, or are lost by undo.
TEST_F(Classes, RichEditRunsFollowTypingAndUndo) {
    auto* edit = Add<MRichEdit>(9, CRect(10, 10, 300, 120), L"", 1, 1);
    edit->AppendText(L"plain ", 0, 0);
    edit->AppendText(L"bold", 0, FontStyleBold);
    EXPECT_EQ(edit->GetRuns(), (std::vector<TextRun>{{6, 4, 0, FontStyleBold}}));
    Dialog().SetFocusControl(edit);
    // Typing at the end of the bold run makes it longer; typing at the start moves it.
    edit->GetEditor().SetSel(10, 10);
    Char(L'!');
    EXPECT_EQ(edit->GetRuns(), (std::vector<TextRun>{{6, 5, 0, FontStyleBold}}));
    edit->GetEditor().SetSel(0, 0);
    Char(L'>');
    EXPECT_EQ(edit->GetRuns(), (std::vector<TextRun>{{7, 5, 0, FontStyleBold}}));
    // Ctrl+I over "plain" adds an italic run.
    edit->GetEditor().SetSel(1, 6);
    Key(Dialog(), VK_CONTROL);
    Key(Dialog(), 'I');
    Key(Dialog(), VK_CONTROL, false);
    EXPECT_EQ(edit->GetRuns(), (std::vector<TextRun>{{1, 5, 0, FontStyleItalic}, {7, 5, 0, FontStyleBold}}));
    // Deleting across the bold run's start takes its share; undo brings it back.
    edit->GetEditor().SetSel(6, 9);
    Key(Dialog(), VK_DELETE);
    EXPECT_EQ(edit->GetEditText(), L">plainld!");
    EXPECT_EQ(edit->GetRuns().back(), (TextRun{6, 3, 0, FontStyleBold}));
    Key(Dialog(), VK_CONTROL);
    Key(Dialog(), 'Z');
    Key(Dialog(), VK_CONTROL, false);
    EXPECT_EQ(edit->GetEditText(), L">plain bold!");
    EXPECT_EQ(edit->GetRuns().back(), (TextRun{7, 5, 0, FontStyleBold}));
}

// Catches a clear button that shows on an empty field, clears without reporting, or is hidden by the text.
TEST_F(Classes, EditClearButtonEmptiesTheField) {
    auto* edit = Add<MEditEx>(10, CRect(10, 10, 210, 40), L"Search", 1, 1);
    EXPECT_FALSE(edit->IsClearShown());
    edit->SetTitle(L"keyboard");
    ASSERT_TRUE(edit->IsClearShown());
    EXPECT_LE(edit->GetTextRect().right, edit->GetClearRect().left);
    const CRect x = edit->GetClearRect();
    Click(Dialog(), x.left + x.Width() / 2, x.top + x.Height() / 2);
    EXPECT_EQ(edit->GetEditText(), L"");
    // The press focuses the field (its editor opens), then the release clears it.
    EXPECT_EQ(Notes(10),
              (std::vector<Notification>{{10, NOTIFY_EDIT_BEGIN, 0, 0}, {10, NOTIFY_EDIT_CHANGED, 0, 0}}));
    // Escape while typing clears too.
    Dialog().SetFocusControl(edit);
    Char(L'a');
    Key(Dialog(), VK_ESCAPE);
    EXPECT_EQ(edit->GetEditText(), L"");
    auto* logon = Add<CLogonEdit>(11, CRect(10, 50, 210, 80), L"Password", 1, 1);
    logon->SetLogonKind(LogonKind::Password);
    EXPECT_EQ(logon->IsPassWordMode(), 1);
    EXPECT_GE(logon->GetTextRect().left, logon->GetRect().left + CLogonEdit::kGlyphColumn);
}

// Catches a list box whose keys, presses, double clicks or right clicks report the wrong item.
TEST_F(Classes, ListBoxReportsTheItemsItActsOn) {
    auto* list = Add<MListBox>(12, CRect(10, 10, 210, 94), 1); // three rows of 28
    for (const wchar_t* t : {L"one", L"two", L"three", L"four", L"five"})
        list->AddString(t);
    Click(Dialog(), 50, 10 + 28 + 5);
    EXPECT_EQ(list->GetCurSel(), 1);
    Dialog().SetFocusControl(list);
    Key(Dialog(), VK_END);
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_EQ(list->GetTopIndex(), 2);
    Key(Dialog(), VK_RETURN);
    Post(Dialog(), WM_RBUTTONDOWN, MK_RBUTTON, 50, 15);
    Post(Dialog(), WM_RBUTTONUP, 0, 50, 15);
    Manager::PumpPending();
    EXPECT_EQ(Notes(12), (std::vector<Notification>{{12, NOTIFY_PRESS, 1, 0},
                                                    {12, NOTIFY_PRESS, 4, 0},
                                                    {12, NOTIFY_DBLCLK, 4, 0},
                                                    {12, NOTIFY_RCLICK, 2, 0}}));
    EXPECT_TRUE(list->DeleteString(4));
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(list->SetCurSel(9));
}

// Catches palettes that report a colour other than the one shown, and a selector whose parts disagree.
TEST_F(Classes, PalettesReportTheColourTheyShow) {
    auto* palette = Add<MPalette>(13, CRect(10, 10, 170, 50), 1);
    palette->SetColors({0x0000FF, 0x00FF00, 0xFF0000, 0x123456}, 4);
    const CRect cell = palette->GetCellRect(3);
    Click(Dialog(), cell.left + 5, cell.top + 5);
    EXPECT_EQ(Last(13), (Notification{13, NOTIFY_COLOR, 0, 0x123456}));
    Repaint();
    EXPECT_EQ(Pixel(Dialog().m_pm, cell.left + cell.Width() / 2, cell.top + cell.Height() / 2), 0xFF563412u);

    auto* field = Add<CColorPalette>(14, CRect(10, 60, 130, 160), 1);
    field->SetColor(0x808080);
    const CRect f = field->GetFieldRect();
    Click(Dialog(), f.right - 1, f.top); // a grey keeps the red hue: full saturation and value is red
    EXPECT_EQ(Last(14), (Notification{14, NOTIFY_COLOR, 0, 0x0000FF}));
    Click(Dialog(), f.left, f.bottom - 1);
    EXPECT_EQ(field->GetColor(), 0x000000u);

    auto* select = Add<CColorSelect>(15, CRect(200, 10, 390, 290), 1);
    select->SetColor(0x00FF00);
    EXPECT_EQ(select->GetHexEdit()->GetEditText(), L"#00FF00");
    const CRect first = select->GetPalette()->GetCellRect(0); // white
    Click(Dialog(), first.left + 3, first.top + 3);
    EXPECT_EQ(select->GetColor(), 0xFFFFFFu);
    EXPECT_EQ(select->GetHexEdit()->GetEditText(), L"#FFFFFF");
    EXPECT_EQ(select->GetField()->GetColor(), 0xFFFFFFu);
    EXPECT_EQ(Last(15), (Notification{15, NOTIFY_COLOR, 0, 0xFFFFFF}));
    EXPECT_TRUE(Notes(CColorSelect::kPalettePart).empty());
    uint32_t c = 0;
    EXPECT_TRUE(ColorrefFromHex(L"#102030", c));
    EXPECT_EQ(c, 0x302010u);
    EXPECT_FALSE(ColorrefFromHex(L"#10203", c));
}

// Catches a slide show that keeps ticking between slides, and stages whose values leave the scale.
TEST_F(Classes, SlideShowTicksOnlyWhileSlidingAndStagesStayOnTheScale) {
    WriteSkin("a.png", 1, 40, 30, {0xFFFF0000});
    WriteSkin("b.png", 1, 40, 30, {0xFF00FF00});
    auto* show = Add<CSliderPicture>(16, CRect(10, 10, 90, 70), 1, 1);
    ASSERT_TRUE(show->AddImage(L"a.png"));
    ASSERT_TRUE(show->AddImage(L"b.png"));
    EXPECT_FALSE(show->AddImage(L"missing.png"));
    EXPECT_EQ(show->OnTimer(), 0);
    Click(Dialog(), 80, 30);
    EXPECT_EQ(show->GetCurrent(), 1);
    int ticks = 1;
    while (show->OnTimer())
        ++ticks;
    EXPECT_EQ(ticks, CSliderPicture::kSlideTicks);
    EXPECT_EQ(show->OnTimer(), 0);
    Repaint();
    EXPECT_EQ(Pixel(Dialog().m_pm, 50, 30), 0xFF00FF00u);
    EXPECT_EQ(Notes(16), (std::vector<Notification>{{16, NOTIFY_CLICK, 1, 0}}));

    auto* dpi = Add<DPIControl>(17, CRect(10, 100, 310, 150), 1);
    dpi->SetRange(200, 3200, 100);
    dpi->SetStages({400, 5000, 1234});
    EXPECT_EQ(dpi->GetStages(), (std::vector<int>{400, 3200, 1200}));
    Dialog().SetFocusControl(dpi);
    Key(Dialog(), VK_DOWN);
    EXPECT_EQ(dpi->GetCurrentStage(), 0);
    Key(Dialog(), VK_LEFT);
    Key(Dialog(), VK_LEFT);
    Key(Dialog(), VK_LEFT);
    EXPECT_EQ(dpi->GetStages()[0], 200);
    EXPECT_EQ(Last(17), (Notification{17, NOTIFY_SCROLL, 200, 0}));
}

// Catches a help button without its tip, a text area that cannot reach its end, and a colour combo that
// loses its colours.
TEST_F(Classes, HelpTipTextAreaAndColourCombo) {
    auto* help = Add<CHelpButton>(18, CRect(10, 10, 30, 30), L"What this does", 1, 1);
    EXPECT_EQ(help->GetTooltip(), L"What this does");
    Click(Dialog(), 20, 20);
    EXPECT_EQ(Dialog().m_pm.GetTooltipText(), L"What this does");

    std::wstring text;
    for (int i = 0; i < 40; ++i)
        text += L"Line of text that wraps. ";
    auto* area = Add<CTextArea>(19, CRect(10, 40, 210, 120), text.c_str(), 1, 1);
    ASSERT_TRUE(area->IsOverflowing());
    Dialog().SetFocusControl(area);
    Key(Dialog(), VK_END);
    EXPECT_EQ(area->GetScrollTop(), area->GetVirtualHeight() - area->GetRect().Height());
    Key(Dialog(), VK_HOME);
    EXPECT_EQ(area->GetScrollTop(), 0);

    auto* combo = Add<CColorCombo>(20, CRect(10, 130, 160, 160), 1, 1);
    EXPECT_EQ(combo->GetColor(), 0xFFFFFFu);
    EXPECT_TRUE(combo->SetColor(0x00FF00));
    EXPECT_EQ(combo->GetItemText(combo->GetCurSel()), L"Green");
    EXPECT_FALSE(combo->SetColor(0x123456));
    EXPECT_EQ(combo->GetColor(), 0x00FF00u);
}

} // namespace
} // namespace toolkit_test
