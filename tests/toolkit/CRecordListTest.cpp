// The macro event list: scrolling to new rows, selection, the delay editor and its commits, row operations.
#include "ToolkitTestSupport.h"

#include "TavikUI/CRecordList.h"
#include "TavikUI/MScroll.h"
#include "TavikUI/StateControl.h"

namespace toolkit_test {
namespace {

// A 500 x 300 dialog at (100, 100); the list is 5 rows of 41 high at (20, 20).
constexpr CRect kList(20, 20, 480, 225);

class RecordList : public ToolkitTest {
public:
    void SetUp() override {
        ToolkitTest::SetUp();
        m_dlg = std::make_unique<ProbeDialog>();
        m_dlg->Create(0, L"list", WS_POPUP, 0, CRect(100, 100, 600, 400));
        m_dlg->ShowWindow(SW_SHOW);
        Manager::PumpPending();
        list = static_cast<CRecordList*>(m_dlg->m_pm.AddControl(
            std::make_unique<CRecordList>(static_cast<MObject*>(m_dlg.get()), 5, kList, 1), 1));
        list->SetFontWidth(12);
    }
    void TearDown() override {
        m_dlg.reset();
        ToolkitTest::TearDown();
    }
    void Fill(int rows) {
        for (int i = 0; i < rows; ++i)
            list->AddString(L"Key " + std::to_wstring(i), i % 2 ? 3 : 2, 4 + i, 100 + i);
    }
    // Window point in row `row` (as shown now), `x` from the list's left edge.
    CPoint At(int row, int x) {
        return {kList.left + x, kList.top + row * 41 - list->GetContentOffset() + 20};
    }
    void Press(CPoint p, unsigned msg = WM_LBUTTONDOWN) {
        Move(*m_dlg, p.x, p.y);
        Post(*m_dlg, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, p.x, p.y);
        Post(*m_dlg, msg + 1, 0, p.x, p.y);
        Manager::PumpPending();
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            Manager::PostMessage(m_dlg->GetSafeHwnd(), WM_CHAR, c, 1);
        Manager::PumpPending();
    }
    std::vector<Notification> Notes(unsigned code) {
        std::vector<Notification> out;
        for (const auto& n : m_dlg->notes)
            if (n.code == code) out.push_back(n);
        return out;
    }

    std::unique_ptr<ProbeDialog> m_dlg;
    CRecordList* list = nullptr;
};

// Catches an event list the Tab key reaches without any sign of it: focused, a ring goes round the list;
// it goes away with the focus.
TEST_F(RecordList, FocusRingShowsWhileTheListHasTheKeys) {
    Fill(2);
    list->SetTabStop(1);
    auto ring = [this] {
        m_dlg->m_pm.Invalidate();
        m_dlg->UpdateWindow();
        return Pixel(m_dlg->m_pm, kList.left + 200, kList.top);
    };
    EXPECT_NE(ring(), StateControl::kFocusRingColour);
    m_dlg->m_pm.SetFocusControl(list);
    EXPECT_EQ(ring(), StateControl::kFocusRingColour);
    m_dlg->m_pm.SetFocusControl(nullptr);
    EXPECT_NE(ring(), StateControl::kFocusRingColour);
}

// Catches a list that hides new rows below the fold or shows a bar when everything fits.
TEST_F(RecordList, AppendingPastTheBottomShowsTheBarAndTheNewestRow) {
    Fill(5);
    EXPECT_FALSE(list->GetScrollVertical()->IsVisible());
    Fill(7);
    MScroll* bar = list->GetScrollVertical();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetPos(), bar->GetRange());
    m_dlg->UpdateWindow();
    EXPECT_EQ(list->GetLastVisible(), 11);
    EXPECT_EQ(list->GetContentOffset(), 12 * 41 - kList.Height());
    // The newest row is drawn where it belongs: its delay text lies inside the last row's band.
    EXPECT_EQ(list->GetRecordItems()[11]->rect.bottom, 12 * 41);
}

// Catches a selection that follows the wrong row, a press off the rows that keeps a selection, and a
// selection frame drawn in the wrong place.
TEST_F(RecordList, PressSelectsTheRowUnderThePointer) {
    Fill(3);
    Press(At(1, 60));
    EXPECT_EQ(list->GetCurSel(), 1);
    m_dlg->UpdateWindow();
    EXPECT_EQ(Pixel(m_dlg->m_pm, kList.left, kList.top + 41 + 20), 0xFF285055u);
    EXPECT_NE(Pixel(m_dlg->m_pm, kList.left, kList.top + 20), 0xFF285055u);
    Press(At(4, 60)); // below the last row, inside the list
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(Notes(NOTIFY_PRESS),
              (std::vector<Notification>{{5, NOTIFY_PRESS, 1, 0},
                                         {5, NOTIFY_PRESS, static_cast<unsigned>(-1), 0}}));
    Press(At(2, 60), WM_RBUTTONDOWN);
    EXPECT_EQ(Notes(NOTIFY_RCLICK), (std::vector<Notification>{{5, NOTIFY_RCLICK, 2, 0}}));
    EXPECT_EQ(list->GetCurSel(), 2);
    struct Case {
        int index, result, selected;
    };
    const Case cases[] = {{-2, 0, 2}, {3, 0, 2}, {-1, 1, -1}, {0, 1, 0}, {2, 1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(list->SetCurSel(c.index), c.result) << c.index;
        EXPECT_EQ(list->GetCurSel(), c.selected) << c.index;
    }
}

// Catches a delay editor that opens with the wrong number, accepts letters, or commits on Enter without
// telling the application.
TEST_F(RecordList, DelayEditorCommitsOnEnterAndSaysSo) {
    Fill(3);
    Press(At(1, 350));
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->GetEditRow(), 1);
    EXPECT_EQ(list->GetEditor().GetText(), L"101");
    EXPECT_EQ(list->GetEditor().GetSelEnd() - list->GetEditor().GetSelStart(), 3); // all selected
    Type(L"2a5x0");
    EXPECT_EQ(list->GetEditor().GetText(), L"250");
    Type(L"123456");
    EXPECT_EQ(list->GetEditor().GetText().size(), 5u);
    list->GetEditor().SetText(L"250");
    Key(*m_dlg, VK_RETURN);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[1]->delay, 250);
    EXPECT_EQ(Notes(NOTIFY_EDIT_END), (std::vector<Notification>{{5, NOTIFY_EDIT_END, 0, 1}}));
    // The same number again: no notification.
    Press(At(1, 350));
    ASSERT_TRUE(list->IsEditing());
    Key(*m_dlg, VK_RETURN);
    EXPECT_EQ(Notes(NOTIFY_EDIT_END).size(), 1u);
    // Escape keeps the old delay.
    Press(At(1, 350));
    Type(L"9");
    Key(*m_dlg, VK_ESCAPE);
    EXPECT_EQ(list->GetRecordItems()[1]->delay, 250);
    EXPECT_EQ(Notes(NOTIFY_EDIT_END).size(), 1u);
}

// Catches an emptied delay that is lost when the user clicks away, and an edit lost with the focus.
TEST_F(RecordList, DelayEditorCommitsWhenTheUserClicksElsewhere) {
    Fill(3);
    Press(At(0, 350));
    Key(*m_dlg, VK_DELETE); // the whole number was selected
    EXPECT_TRUE(list->GetEditor().GetText().empty());
    Press(At(0, 60)); // same row, other column: the editor stays
    EXPECT_TRUE(list->IsEditing());
    Press(At(2, 60)); // another row
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[0]->delay, CRecordList::kEmptyDelay);
    EXPECT_EQ(Notes(NOTIFY_EDIT_END), (std::vector<Notification>{{5, NOTIFY_EDIT_END, 0, 0}}));
    // Focus loss: a press on the dialog's empty ground.
    Press(At(2, 350));
    Type(L"77");
    Press(CPoint(300, 280));
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[2]->delay, 77);
    EXPECT_EQ(Notes(NOTIFY_EDIT_END).back(), (Notification{5, NOTIFY_EDIT_END, 0, 2}));
}

// Catches a scroll offset that overflows on a long macro and shows the wrong rows (or none) mid-list.
TEST_F(RecordList, TenThousandRowsShowTheRowsAtTheBarPosition) {
    for (int i = 0; i < 10000; ++i)
        list->AddString(L"A", 2, 4, i);
    MScroll* bar = list->GetScrollVertical();
    bar->SetPos(bar->GetRange() / 2);
    m_dlg->UpdateWindow();
    const int offset = list->GetContentOffset();
    EXPECT_NEAR(offset, (10000 * 41 - kList.Height()) / 2, 41);
    EXPECT_EQ(list->GetFirstVisible(), offset / 41);
    EXPECT_EQ(list->GetLastVisible(), (offset + kList.Height()) / 41);
    Press(At(list->GetFirstVisible() + 1, 60));
    EXPECT_EQ(list->GetCurSel(), list->GetFirstVisible() + 1);
}

// Catches row operations that touch the wrong row or accept out-of-range indexes.
TEST_F(RecordList, RowOperationsStayInRange) {
    EXPECT_FALSE(list->UpdateDelayTime(5));
    Fill(4);
    list->SetCurSel(1);
    EXPECT_TRUE(list->UpdateDelayTime(999));
    auto rows = list->GetRecordItems();
    EXPECT_EQ(rows[3]->delay, 999);
    EXPECT_EQ(rows[1]->delay, 101);
    list->SwapItem(0, 0);
    list->SwapItem(0, 4);
    list->SwapItem(-1, 2);
    EXPECT_EQ(list->GetRecordItems(), rows);
    list->SwapItem(0, 3);
    EXPECT_EQ(list->GetRecordItems()[0], rows[3]);
    EXPECT_EQ(list->DeleteItem(4), 0);
    EXPECT_EQ(list->DeleteItem(-1), 0);
    EXPECT_EQ(list->DeleteItem(0), 1);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->DeleteAllItems(), 1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

// Catches a wheel that is swallowed when nothing scrolls, or that leaves the editor over a moved row.
TEST_F(RecordList, WheelScrollsOnlyWhenRowsOverflowAndClosesTheEditor) {
    Fill(3);
    EXPECT_EQ(list->OnControlScroll(1, 1, At(0, 10)), 0);
    Fill(40);
    MScroll* bar = list->GetScrollVertical();
    bar->SetPos(0);
    Press(At(1, 350));
    ASSERT_TRUE(list->IsEditing());
    Type(L"5");
    EXPECT_EQ(list->OnControlScroll(1, 1, At(0, 10)), 1);
    EXPECT_EQ(bar->GetPos(), 10 * bar->GetLineStep());
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[1]->delay, 5);
    EXPECT_EQ(list->OnControlScroll(1, 0, At(0, 10)), 1);
    EXPECT_EQ(list->OnControlScroll(1, 0, At(0, 10)), 1); // at the top: handled, nothing moves
    EXPECT_EQ(bar->GetPos(), 0);
}

} // namespace
} // namespace toolkit_test
