// The key function picker: its catalogue, marking by item data, the press and its tooltips.
#include "ToolkitTestSupport.h"

#include "TavikUI/KeyFuncControl.h"

#include <set>

namespace toolkit_test {
namespace {

constexpr CRect kPicker(0, 0, 400, 300); // fills the probe dialog; the catalogue runs past its right edge

class Picker : public ToolkitTest {
public:
    KeyFuncControl* Make() {
        WriteSkin("img_customkey.png", 4, 36, 28, {0xFF101010, 0xFF404040, 0xFF00A0A0, 0xFF202020});
        ProbeDialog& dlg = Dialog();
        auto* p = static_cast<KeyFuncControl*>(dlg.m_pm.AddControl(
            std::make_unique<KeyFuncControl>(static_cast<MObject*>(&dlg), 8, kPicker, 1), 1));
        p->SetImage(L"img_customkey.png", 4);
        p->InitItemInfo();
        return p;
    }
    int IndexOf(KeyFuncControl* p, int data) {
        const auto& items = p->GetItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->item_data == data) return static_cast<int>(i);
        return -1;
    }
    CPoint Centre(KeyFuncControl* p, int data) { return p->GetItems()[IndexOf(p, data)]->rect.CenterPoint(); }
    void Press(CPoint pt) {
        Move(Dialog(), pt.x, pt.y);
        Post(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, pt.x, pt.y);
        Post(Dialog(), WM_LBUTTONUP, 0, pt.x, pt.y);
        Manager::PumpPending();
    }
};

// Catches a catalogue with a missing, doubled or misplaced item, or icon items that lost their data.
TEST_F(Picker, CatalogueHoldsEighteenIconsAndTheHundredAndFourKeys) {
    KeyFuncControl* p = Make();
    const auto& items = p->GetItems();
    ASSERT_EQ(items.size(), 122u);
    std::set<int> icon_data;
    for (int i = 0; i < KeyFuncControl::kIconItems; ++i) {
        EXPECT_TRUE(items[i]->text.empty());
        EXPECT_EQ(items[i]->rect, CRect(i * 50, 0, i * 50 + 43, 28));
        icon_data.insert(items[i]->item_data);
    }
    EXPECT_EQ(icon_data.size(), 18u);
    EXPECT_EQ(*icon_data.begin(), 232);
    EXPECT_EQ(*icon_data.rbegin(), 249);
    // Keys: HID usages, each exactly once (Enter is 40, the keypad Enter 88).
    std::set<int> key_data;
    for (size_t i = KeyFuncControl::kIconItems; i < items.size(); ++i) {
        EXPECT_FALSE(items[i]->text.empty()) << i;
        EXPECT_EQ(items[i]->icon, nullptr);
        key_data.insert(items[i]->item_data);
    }
    EXPECT_EQ(key_data.size(), 104u);
    struct Spot {
        int data;
        const wchar_t* text;
        CRect rect;
    };
    const Spot spots[] = {
        {41, L"Esc", CRect(0, 38, 36, 66)},        {69, L"F12", CRect(559, 38, 595, 66)},
        {42, L"Back", CRect(507, 76, 595, 104)},   {87, L"+", CRect(867, 109, 903, 170)},
        {4, L"A", CRect(88, 142, 124, 170)},       {52, L"'", CRect(478, 142, 514, 170)},
        {88, L"Enter", CRect(867, 175, 903, 236)}, {44, L"Space", CRect(159, 208, 383, 236)},
        {99, L".", CRect(789, 208, 864, 236)},     {224, L"Ctrl", CRect(0, 208, 50, 236)},
    };
    for (const Spot& s : spots) {
        const int i = IndexOf(p, s.data);
        ASSERT_GE(i, 0) << s.data;
        EXPECT_EQ(items[i]->text, s.text);
        EXPECT_EQ(items[i]->rect, s.rect) << s.data;
    }
    // Row order, left to right: the last item is the keypad's ".".
    EXPECT_EQ(items.back()->item_data, 99);
    EXPECT_EQ(items[KeyFuncControl::kIconItems]->item_data, 41);
}

// Catches marking that ignores the second and third values, or a zero item data that still marks something.
TEST_F(Picker, CheckByItemDataMarksOnlyAnExactMatch) {
    KeyFuncControl* p = Make();
    p->SetItemCheckByItemData(4, 0, 0);
    EXPECT_EQ(p->GetCheckedIndex(), IndexOf(p, 4));
    p->SetItemCheckByItemData(4, 1, 0);
    EXPECT_EQ(p->GetCheckedIndex(), -1);
    p->SetItemCheckByItemData(4, 0, 0);
    p->SetItemCheckByItemData(0, 0, 0);
    EXPECT_EQ(p->GetCheckedIndex(), -1);
    p->SetItemCheckByItemData(4, 0, 0);
    p->SetItemCheckByItemData(500, 0, 0); // unknown: clears, marks nothing
    EXPECT_EQ(p->GetCheckedIndex(), -1);
    // The marked item shows the pressed frame of the skin.
    p->SetItemCheckByItemData(4, 0, 0);
    Dialog().m_pm.Invalidate();
    Dialog().UpdateWindow();
    const CRect a = p->GetItems()[IndexOf(p, 4)]->rect;
    const CRect s = p->GetItems()[IndexOf(p, 22)]->rect;
    EXPECT_EQ(Pixel(Dialog().m_pm, a.left + 2, a.top + 2), 0xFF00A0A0u);
    EXPECT_EQ(Pixel(Dialog().m_pm, s.left + 2, s.top + 2), 0xFF101010u);
}

// Catches a press that reports a stale item, or item data that cannot be read back after a press.
TEST_F(Picker, PressReportsTheItemAndItsData) {
    KeyFuncControl* p = Make();
    int first = 77, data = 0, second = -1, third = -1;
    std::wstring text;
    Press(Centre(p, 4));
    EXPECT_EQ(Dialog().notes,
              (std::vector<Notification>{{8, NOTIFY_PRESS, static_cast<unsigned>(IndexOf(p, 4)), 0}}));
    ASSERT_TRUE(p->GetCurItemData(first, data, second, third, text));
    EXPECT_EQ(first, 77); // never written
    EXPECT_EQ(data, 4);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(text, L"A");
    Press(Centre(p, 238));
    ASSERT_TRUE(p->GetCurItemData(first, data, second, third, text));
    EXPECT_EQ(data, 238);
    Dialog().notes.clear();
    Press(CPoint(300, 290)); // inside the control, between the items
    EXPECT_EQ(Dialog().notes, (std::vector<Notification>{{8, NOTIFY_PRESS, static_cast<unsigned>(-1), 0}}));
    EXPECT_FALSE(p->GetCurItemData(first, data, second, third, text));
}

// Catches tooltips shown for key items, or icon items that never explain themselves.
TEST_F(Picker, OnlyIconItemsShowTheirDescription) {
    KeyFuncControl* p = Make();
    p->SetItemDesc(238, L"Play / Pause");
    p->SetItemDesc(4, L"Letter A");
    const int i = IndexOf(p, 4);
    EXPECT_EQ(p->GetItems()[i]->text, L"Letter A");
    for (int pass = 0; pass < 2; ++pass)
        Move(Dialog(), Centre(p, 4).x, Centre(p, 4).y);
    EXPECT_TRUE(Dialog().m_pm.GetTooltipText().empty());
    for (int pass = 0; pass < 2; ++pass)
        Move(Dialog(), Centre(p, 238).x, Centre(p, 238).y);
    EXPECT_EQ(Dialog().m_pm.GetTooltipText(), L"Play / Pause");
    Move(Dialog(), Centre(p, 4).x, Centre(p, 4).y);
    EXPECT_TRUE(Dialog().m_pm.GetTooltipText().empty());
    EXPECT_EQ(p->GetHoverIndex(), i);
}

} // namespace
} // namespace toolkit_test
