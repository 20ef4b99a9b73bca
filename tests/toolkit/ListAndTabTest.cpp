// The named-row list with its rename editor, and the tab strip with its pages, driven through a dialog.
#include "ToolkitTestSupport.h"

#include "TavikUI/DListBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/MTabCtrl.h"

#include <chrono>
#include <thread>

namespace toolkit_test {
namespace {

class ListAndTab : public ToolkitTest {
protected:
    // A tab strip (id 50) over the dialog with a 30-pixel strip, one page (id 60) holding a list (id 70) at
    // (10, 40)-(210, 136): three rows of 32 pixels.
    void Build(int rows = 3) {
        ProbeDialog& dlg = Dialog();
        tabs = static_cast<MTabCtrl*>(dlg.CreateControl(L"MTabCtrl", 50, CRect(0, 0, 400, 300), L"", 1, 1));
        ASSERT_NE(tabs, nullptr);
        tabs->SetTabCtrlHeight(30);
        page = static_cast<MPanel*>(tabs->CreatePanel(L"MTabLayout", 60, CRect(0, 30, 400, 300)));
        ASSERT_NE(page, nullptr);
        tabs->InsertItem(1, L"Keys", L"", page, -1, 0);
        tabs->InsertItem(2, L"Light", L"", nullptr, -1, 0);
        tabs->SetSelectItem(0);
        list =
            static_cast<DListBox*>(page->CreateControl(L"DListBox", 70, CRect(10, 40, 210, 136), L"", 1, 1));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < rows; ++i)
            list->AddString((L"Profile " + std::to_wstring(i + 1)).c_str(), 100 + i, -1);
        dlg.notes.clear();
        Manager::PumpPending();
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            Manager::PostMessage(Dialog().GetSafeHwnd(), WM_CHAR, static_cast<unsigned>(c), 1);
        Manager::PumpPending();
    }
    std::vector<Notification> From(unsigned id) const {
        std::vector<Notification> out;
        for (auto& n : m_dialog->notes)
            if (n.id == id) out.push_back(n);
        return out;
    }
    MTabCtrl* tabs = nullptr;
    MPanel* page = nullptr;
    DListBox* list = nullptr;
};

// Catches a list creatable at window level, or one whose notifications do not reach the dialog from a page.
TEST_F(ListAndTab, ListOnAPageReportsPressClickAndRightClickWithRowIndexes) {
    EXPECT_EQ(Dialog().CreateControl(L"DListBox", 5, CRect(0, 0, 10, 10), L"", 1, 1), nullptr);
    Build();
    Click(Dialog(), 50, 40 + 32 + 5);
    Post(Dialog(), WM_RBUTTONDOWN, MK_RBUTTON, 50, 40 + 5);
    Post(Dialog(), WM_RBUTTONUP, 0, 50, 40 + 5);
    Post(Dialog(), WM_RBUTTONDOWN, MK_RBUTTON, 50, 130);
    Post(Dialog(), WM_RBUTTONUP, 0, 50, 135);
    Manager::PumpPending();
    const std::vector<Notification> expected = {{70, NOTIFY_PRESS, 1, 0},
                                                {70, NOTIFY_CLICK, 1, 0},
                                                {70, NOTIFY_RCLICK, 0, 0},
                                                {70, NOTIFY_RCLICK, 2, 0}};
    EXPECT_EQ(From(70), expected);
    EXPECT_EQ(list->GetCurSel(), 2);
}

// Catches wrong answers of the list's data operations at their edges.
TEST_F(ListAndTab, ListDataOperationsAndBadIndexes) {
    Build();
    EXPECT_EQ(list->InsertString(5, L"x", -1, 0), -1);
    EXPECT_EQ(list->InsertString(-2, L"x", -1, 0), -1);
    EXPECT_EQ(list->InsertString(0, L"Zero", -1, 99), 3);
    EXPECT_EQ(list->GetItemText(0), L"Zero");
    EXPECT_EQ(list->FindString(L"Profile 2"), 2);
    EXPECT_EQ(list->FindItemData(99), 0);
    EXPECT_EQ(list->SetCurData(101), 2);
    EXPECT_EQ(list->GetCurData(), 101);
    // A value no row has keeps the selection.
    EXPECT_EQ(list->SetCurData(12345), -1);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->SetCurSel(9), 1);
    EXPECT_EQ(list->GetCurSel(), 0) << "an out-of-range selection becomes row 0";
    EXPECT_EQ(list->GetItemText(17), L"");
    EXPECT_EQ(list->GetItemData(-1), 0);
    EXPECT_EQ(list->DeleteItem(17), 0);
    list->SwapItem(0, 1);
    EXPECT_EQ(list->GetItemText(1), L"Zero");
    EXPECT_EQ(list->DeleteItem(1), 1);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_TRUE(list->GetItemRect(0).IsRectEmpty());
}

// Catches a rename that opens without being enabled, notifies on an unchanged name, keeps a blank one from
// its owner (whose rules must refuse it aloud), or loses the typed name when the list loses focus.
TEST_F(ListAndTab, RenameCommitsChangedNamesOnFocusLoss) {
    Build();
    ProbeControl* other = Dialog().AddProbe(9, CRect(300, 250, 390, 290));
    list->SetCurSel(1);
    list->ShowEdit();
    EXPECT_FALSE(list->GetEditor().IsOpen()) << "renaming needs EnableShowEdit(1)";
    list->EnableShowEdit(1);
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring expected;
        bool notified;
    } cases[] = {
        {"same text", L"Profile 2", L"Profile 2", false},
        {"blank", L"   ", L"   ", true},
        {"new name", L"Gaming", L"Gaming", true},
    };
    for (const Case& c : cases) {
        Dialog().notes.clear();
        list->ShowEdit();
        ASSERT_TRUE(list->GetEditor().IsOpen()) << c.name;
        EXPECT_EQ(list->GetEditor().GetSelEnd() - list->GetEditor().GetSelStart(),
                  static_cast<int>(list->GetItemText(1).size()))
            << "the whole name starts selected";
        Type(c.typed);
        Click(Dialog(), 320, 270);
        EXPECT_FALSE(list->GetEditor().IsOpen()) << c.name;
        EXPECT_EQ(list->GetItemText(1), c.expected) << c.name;
        std::vector<Notification> expected;
        if (c.notified) expected.push_back({70, NOTIFY_EDIT_END, 0, 1});
        EXPECT_EQ(From(70), expected) << c.name;
    }
    (void)other;
}

// Catches Enter and Escape of the rename editor doing the same thing, and a press on another row that keeps
// the editor open.
TEST_F(ListAndTab, RenameEnterKeepsEscapeDropsOtherRowCommits) {
    Build();
    list->EnableShowEdit(1);
    list->SetCurSel(0);
    list->ShowEdit();
    Type(L"A");
    Key(Dialog(), VK_ESCAPE);
    EXPECT_EQ(list->GetItemText(0), L"Profile 1");
    list->ShowEdit();
    Type(L"B");
    Key(Dialog(), VK_RETURN);
    EXPECT_EQ(list->GetItemText(0), L"B");
    list->ShowEdit();
    Type(L"C");
    Click(Dialog(), 50, 40 + 64 + 5);
    EXPECT_EQ(list->GetItemText(0), L"C");
    EXPECT_EQ(list->GetCurSel(), 2);
}

// Catches arrows that do not move the selection of a focused list inside a page, or F2 that does not rename.
TEST_F(ListAndTab, ArrowsMoveInTheFocusedListAndF2Renames) {
    Build();
    list->EnableShowEdit(1);
    Click(Dialog(), 50, 45);
    Dialog().notes.clear();
    Key(Dialog(), VK_DOWN);
    Key(Dialog(), VK_DOWN);
    Key(Dialog(), VK_DOWN);
    EXPECT_EQ(list->GetCurSel(), 2);
    const std::vector<Notification> expected = {{70, NOTIFY_PRESS, 1, 0},
                                                {70, NOTIFY_CLICK, 1, 0},
                                                {70, NOTIFY_PRESS, 2, 0},
                                                {70, NOTIFY_CLICK, 2, 0}};
    EXPECT_EQ(From(70), expected) << "no notification when the selection stays at the end";
    Key(Dialog(), VK_F1 + 1);
    EXPECT_TRUE(list->GetEditor().IsOpen());
    Type(L"x");
    Key(Dialog(), VK_RETURN);
    EXPECT_EQ(list->GetItemText(2), L"x");
}

// Catches a wheel that scrolls a list whose rows fit, or moves a long list the wrong way.
TEST_F(ListAndTab, WheelScrollsOnlyALongList) {
    Build(3);
    const long down = static_cast<long>(MakeWParam(0, static_cast<uint16_t>(-120)));
    Move(Dialog(), 50, 50);
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_MOUSEWHEEL, static_cast<unsigned>(down),
                         MakeLParam(100 + 50, 100 + 50));
    Manager::PumpPending();
    EXPECT_EQ(list->GetScrollOffset().y, 0);
    for (int i = 3; i < 12; ++i)
        list->AddString(L"more", i, -1);
    EXPECT_TRUE(list->GetScrollVertical()->IsVisible());
    const int end = list->GetScrollOffset().y;
    EXPECT_GT(end, 0) << "an insertion scrolls to the end";
    Manager::PostMessage(Dialog().GetSafeHwnd(), WM_MOUSEWHEEL, MakeWParam(0, 120), MakeLParam(150, 150));
    Manager::PumpPending();
    EXPECT_LT(list->GetScrollOffset().y, end);
}

// Catches a selection in a long list scrolled to the wrong place (the scroll arithmetic overflowing 32 bits).
TEST_F(ListAndTab, SelectingARowOfALongListScrollsItIntoView) {
    Build(10000);
    for (int row : {0, 9999, 5000, 0, 9998}) {
        list->SetCurSel(row);
        const int offset = list->GetScrollOffset().y;
        EXPECT_LE(offset, row * 32) << "row " << row;
        EXPECT_GE(offset + 96, row * 32 + 32) << "row " << row;
    }
}

// Catches a row icon that shows the wrong frame, or a selected row that is not filled.
TEST_F(ListAndTab, RowIconFrameAndSelectionFill) {
    WriteSkin("rows.png", 2, 10, 10, {0xFFFF0000, 0xFF0000FF});
    Build();
    ASSERT_EQ(list->SetImage(L"rows.png", 2), 1);
    list->SetCurSel(1);
    Move(Dialog(), 390, 290); // the pointer away from the list: no hover fill
    Dialog().UpdateWindow();
    PaintManager& pm = Dialog().m_pm;
    EXPECT_EQ(Pixel(pm, 10 + 20 + 5, 40 + 11 + 5), 0xFFFF0000u) << "row 0: normal frame";
    EXPECT_EQ(Pixel(pm, 10 + 20 + 5, 40 + 32 + 11 + 5), 0xFF0000FFu) << "selected row: frame 1";
    EXPECT_EQ(Pixel(pm, 205, 40 + 32 + 16), Manager::GetSelectColor());
    EXPECT_NE(Pixel(pm, 205, 40 + 16), Manager::GetSelectColor());
}

// Catches tab selection that does not notify, notifies twice, or shows the wrong page.
TEST_F(ListAndTab, TabSelectionNotifiesAndSwitchesPages) {
    Build();
    EXPECT_EQ(tabs->SetSelectItem(0), 0) << "selecting the current tab returns it";
    EXPECT_TRUE(From(50).empty());
    EXPECT_EQ(tabs->SetSelectItem(1), 0);
    EXPECT_FALSE(page->IsVisible());
    EXPECT_EQ(From(50), (std::vector<Notification>{{50, NOTIFY_CLICK, 1, 0}}));
    EXPECT_EQ(tabs->SetSelectItem(7), 1);
    // A click on the first tab selects it again and shows its page.
    Dialog().notes.clear();
    const CRect first = tabs->GetItemInfo(0)->rect;
    Click(Dialog(), first.left + 5, first.top + 5);
    EXPECT_EQ(tabs->GetSelectItem(), 0);
    EXPECT_TRUE(page->IsVisible());
    EXPECT_EQ(From(50), (std::vector<Notification>{{50, NOTIFY_CLICK, 0, 0}}));
}

// Catches hiding the selected tab moving the selection, or a selection left past the last tab.
TEST_F(ListAndTab, HiddenTabsAndDeletion) {
    Build();
    tabs->SetSelectItem(1);
    tabs->SetItemVisible(1, 0);
    EXPECT_EQ(tabs->GetSelectItem(), 1);
    EXPECT_TRUE(tabs->GetItemInfo(1)->rect.IsRectEmpty());
    tabs->SetItemVisible(1, 1);
    tabs->DeleteItem(1);
    EXPECT_EQ(tabs->GetSelectItem(), 0) << "a selection past the last tab moves to the last visible one";
    EXPECT_EQ(tabs->GetItemInfo(1), nullptr);
    EXPECT_EQ(tabs->GetItemID(0), 1);
    EXPECT_EQ(tabs->GetItemID(4), 0);
    EXPECT_EQ(tabs->CreatePanel(L"MPanel", 61, CRect()), nullptr);
    tabs->DeleteItem(0);
    EXPECT_EQ(Dialog().GetControl(70), nullptr) << "deleting a tab deletes its page";
}

// Catches item widths that ignore the available width or the minimum.
TEST_F(ListAndTab, ItemWidthFitsBetweenMinimumAndGivenWidth) {
    Build();
    tabs->SetLeftRightPading(10, 10);
    struct Case {
        int width, min, expected;
    } cases[] = {{300, 50, 190}, {120, 50, 120}, {300, 250, 250}, {80, 0, 80}};
    for (const Case& c : cases) {
        tabs->SetItemWidth(c.width, c.min, 1);
        EXPECT_EQ(tabs->GetItemInfo(1)->rect.Width(), c.expected) << c.width << "/" << c.min;
        EXPECT_EQ(tabs->GetItemInfo(0)->rect.left, 10);
    }
}

// Catches a strip whose pages Tab cannot reach, or arrows that do not change tabs.
TEST_F(ListAndTab, TabKeyReachesControlsOnThePageAndArrowsChangeTabs) {
    Build();
    auto* edit = static_cast<MEdit*>(page->CreateControl(L"MEdit", 80, CRect(220, 40, 380, 70), L"", 1, 1));
    Key(Dialog(), VK_TAB);
    EXPECT_EQ(Dialog().m_pm.GetFocusControl(), tabs);
    Key(Dialog(), VK_TAB);
    EXPECT_EQ(Dialog().m_pm.GetFocusControl(), list);
    Key(Dialog(), VK_TAB);
    EXPECT_TRUE(edit->IsEditFocused());
    Type(L"ok");
    EXPECT_EQ(edit->GetEditText(), L"ok") << "typed characters reach a field on a page";
    Key(Dialog(), VK_TAB);
    EXPECT_EQ(Dialog().m_pm.GetFocusControl(), tabs);
    Key(Dialog(), VK_RIGHT);
    EXPECT_EQ(tabs->GetSelectItem(), 1);
    Key(Dialog(), VK_TAB);
    EXPECT_EQ(Dialog().m_pm.GetFocusControl(), tabs) << "controls of a hidden page take no focus";
}

// Catches a change animation that never ends (a timer left running on a static window).
TEST_F(ListAndTab, TabChangeAnimationStops) {
    Build();
    tabs->EnableAnimateChangeTab(1);
    tabs->SetSelectItem(1);
    EXPECT_TRUE(tabs->IsAnimating());
    for (int i = 0; i < 20 && tabs->IsAnimating(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
        Manager::PumpPending();
    }
    EXPECT_FALSE(tabs->IsAnimating());
    EXPECT_EQ(Manager::GetTimerPeriod(Dialog().GetSafeHwnd(),
                                      Dialog().m_pm.GetControlTimerId(tabs, MTabCtrl::kAnimationTimer)),
              0u);
}

} // namespace
} // namespace toolkit_test
