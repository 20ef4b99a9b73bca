// The combo box: its items, the popup's placement and size, picking from the popup, and keys.
#include "ToolkitTestSupport.h"

#include "TavikUI/MComboBox.h"

namespace toolkit_test {
namespace {

class ComboBox : public ToolkitTest {
protected:
    // A combo (id 30) at (20, 20)-(220, 50) of the dialog at (100, 100) with `count` items valued 10, 11, ...
    MComboBox* Combo(int count) {
        auto* combo = static_cast<MComboBox*>(
            Dialog().CreateControl(L"MComboBox", 30, CRect(20, 20, 220, 50), L"", 1, 1));
        for (int i = 0; i < count; ++i)
            combo->AddItem((L"Item " + std::to_wstring(i)).c_str(), 10 + i);
        return combo;
    }
    std::vector<Notification> From(unsigned id) const {
        std::vector<Notification> out;
        for (auto& n : m_dialog->notes)
            if (n.id == id) out.push_back(n);
        return out;
    }
};

// Catches a popup of the wrong height or place, including the flip above the field at the desktop's end.
TEST_F(ComboBox, PopupShowsAtMostFiveRowsBelowOrAboveTheField) {
    struct Case {
        int items;
        int work_bottom;
        CRect expected;
    } cases[] = {
        {7, 1080, CRect(124, 152, 314, 152 + 162)},
        {2, 1080, CRect(124, 152, 314, 152 + 72)},
        {7, 300, CRect(124, 120 - 162, 314, 120)},
    };
    for (const Case& c : cases) {
        m_backend->SetWorkArea(CRect(0, 0, 1920, c.work_bottom));
        MComboBox* combo = Combo(c.items);
        Click(Dialog(), 100, 35);
        ASSERT_NE(combo->GetPopup(), nullptr);
        EXPECT_EQ(combo->GetPopup()->GetWindowRect(), c.expected) << c.items << " items";
        const auto* rec = m_backend->Find(combo->GetPopup()->GetSafeHwnd());
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->owner, Dialog().GetSafeHwnd()) << "the popup is owned by the dialog";
        Dialog().m_pm.RemoveControl(combo);
        Manager::PumpPending();
    }
}

// Catches a pick that does not select, does not notify with the index, or leaves the popup open.
TEST_F(ComboBox, PickingARowSelectsNotifiesAndCloses) {
    MComboBox* combo = Combo(7);
    Click(Dialog(), 100, 35);
    CComboBoxWnd* popup = combo->GetPopup();
    ASSERT_NE(popup, nullptr);
    Dialog().notes.clear();
    const int y = 6 + 2 * CComboBoxList::kRowHeight + 10;
    Click(*popup, 40, y);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetTitle(), L"Item 2");
    EXPECT_EQ(combo->GetCurData(), 12);
    EXPECT_EQ(From(30), (std::vector<Notification>{{30, NOTIFY_CLICK, 2, 0}}));
    EXPECT_EQ(combo->GetPopup(), nullptr);
}

// A dialog that deletes combo 30 when it reports a pick, as a page does that rebuilds itself on a change.
class RebuildingDialog : public ProbeDialog {
public:
    long OnMessage(unsigned id, unsigned code, unsigned wparam, long lparam) override {
        ProbeDialog::OnMessage(id, code, wparam, lparam);
        if (id == 30 && code == NOTIFY_CLICK)
            if (MControl* combo = m_pm.GetControl(30)) m_pm.RemoveControl(combo);
        return 0;
    }
};

// Catches a combo box or its popup that is still used after the parent deleted the combo in the pick's
// notification (a use after free under the sanitizer; a popup left open without its combo otherwise).
TEST_F(ComboBox, ParentMayDeleteTheComboWhenAPickIsReported) {
    enum class By { Click, Enter, Arrow };
    for (By by : {By::Click, By::Enter, By::Arrow}) {
        RebuildingDialog dialog;
        dialog.Create(0, L"rebuild", WS_POPUP, 0, CRect(100, 100, 500, 400));
        dialog.ShowWindow(SW_SHOW);
        Manager::PumpPending();
        auto* combo = static_cast<MComboBox*>(
            dialog.CreateControl(L"MComboBox", 30, CRect(20, 20, 220, 50), L"", 1, 1));
        for (int i = 0; i < 3; ++i)
            combo->AddItem((L"Item " + std::to_wstring(i)).c_str(), 10 + i);
        WindowHandle popup = 0;
        if (by == By::Arrow) {
            dialog.m_pm.SetFocusControl(combo);
            Key(dialog, VK_DOWN);
        } else {
            Click(dialog, 100, 35);
            ASSERT_NE(combo->GetPopup(), nullptr);
            popup = combo->GetPopup()->GetSafeHwnd();
            if (by == By::Click)
                Click(*combo->GetPopup(), 40, 6 + CComboBoxList::kRowHeight + 10);
            else
                for (unsigned key : {VK_DOWN, VK_DOWN, VK_RETURN})
                    Key(*combo->GetPopup(), key);
        }
        Manager::PumpPending();
        EXPECT_EQ(dialog.m_pm.GetControl(30), nullptr) << static_cast<int>(by);
        ASSERT_EQ(dialog.notes.size(), 1u) << static_cast<int>(by);
        EXPECT_EQ(dialog.notes[0].wparam, by == By::Arrow ? 0u : 1u);
        if (popup) {
            EXPECT_EQ(Manager::FindWnd(popup), nullptr) << "the popup closed with its combo";
        }
        // The dialog keeps working afterwards.
        Click(dialog, 300, 250);
    }
}

// Catches a popup list that cannot reach rows past the fifth, by wheel or by keys.
TEST_F(ComboBox, PopupScrollsAndPicksByKeys) {
    MComboBox* combo = Combo(9);
    combo->SetCurSel(8);
    Click(Dialog(), 100, 35);
    CComboBoxWnd* popup = combo->GetPopup();
    ASSERT_NE(popup, nullptr);
    CComboBoxList* list = popup->GetList();
    EXPECT_EQ(list->GetTop(), 4) << "the selected row is shown";
    Key(*popup, VK_UP);
    Key(*popup, VK_UP);
    Dialog().notes.clear();
    Key(*popup, VK_RETURN);
    EXPECT_EQ(combo->GetCurSel(), 6);
    EXPECT_EQ(From(30), (std::vector<Notification>{{30, NOTIFY_CLICK, 6, 0}}));
    Click(Dialog(), 100, 35);
    popup = combo->GetPopup();
    ASSERT_NE(popup, nullptr);
    Key(*popup, VK_ESCAPE);
    EXPECT_EQ(combo->GetPopup(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), 6);
}

// Catches a click elsewhere that leaves the popup open.
TEST_F(ComboBox, ClickOutsideClosesThePopup) {
    MComboBox* combo = Combo(3);
    Click(Dialog(), 100, 35);
    ASSERT_NE(combo->GetPopup(), nullptr);
    Click(Dialog(), 300, 250);
    EXPECT_EQ(combo->GetPopup(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), -1);
    // A second click on the field closes the list it opened.
    Click(Dialog(), 100, 35);
    ASSERT_NE(combo->GetPopup(), nullptr);
    Click(Dialog(), 100, 35);
    EXPECT_EQ(combo->GetPopup(), nullptr);
}

// Catches arrows on a focused combo that do not step through the items or step past the ends.
TEST_F(ComboBox, ArrowsStepThroughItems) {
    MComboBox* combo = Combo(3);
    Key(Dialog(), VK_TAB);
    ASSERT_EQ(Dialog().m_pm.GetFocusControl(), combo);
    for (unsigned k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP})
        Key(Dialog(), k);
    EXPECT_EQ(combo->GetCurSel(), 1);
    const std::vector<Notification> expected = {{30, NOTIFY_CLICK, 0, 0},
                                                {30, NOTIFY_CLICK, 1, 0},
                                                {30, NOTIFY_CLICK, 2, 0},
                                                {30, NOTIFY_CLICK, 1, 0}};
    EXPECT_EQ(From(30), expected);
}

// Catches wrong answers of the item operations at their edges, and a title left behind by deletions.
TEST_F(ComboBox, ItemOperations) {
    MComboBox* combo = Combo(3);
    EXPECT_EQ(combo->InsertItem(3, L"x", 1), -1);
    EXPECT_EQ(combo->InsertItem(-2, L"x", 1), -1);
    EXPECT_EQ(combo->InsertItem(0, L"First", 99), 0);
    EXPECT_EQ(combo->FindData(99), 0);
    EXPECT_EQ(combo->SelectData(12), 1);
    EXPECT_EQ(combo->GetCurSel(), 3);
    EXPECT_EQ(combo->SelectData(555), 0);
    EXPECT_EQ(combo->GetCurSel(), 3);
    combo->SetItemText(3, L"Renamed");
    EXPECT_EQ(combo->GetTitle(), L"Renamed");
    EXPECT_EQ(combo->SetCurSel(42), 1);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->SetCurSel(-1), 1);
    EXPECT_EQ(combo->GetTitle(), L"");
    EXPECT_EQ(combo->GetCurData(), 0);
    combo->SetCurSel(1);
    EXPECT_EQ(combo->DeleteItem(1), 1);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetTitle(), L"");
    EXPECT_EQ(combo->DelAllItems(), 1);
    EXPECT_EQ(combo->GetItemCount(), 0);
    EXPECT_EQ(combo->GetItemData(0), 0);
}

} // namespace
} // namespace toolkit_test
