// The gallery's lists page: a profile list with rename, text fields, combo boxes and a tab strip with pages.
#include "DemoDialog.h"

#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/MButton.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MTabCtrl.h"
#include "TavikUI/MText.h"

using namespace TavikUI;

namespace {

constexpr int kLeft = 120;
constexpr int kRight = 560;

template <class T>
T* Make(MPanel* page, const wchar_t* cls, unsigned id, CRect rc, const wchar_t* title = L"") {
    return static_cast<T*>(page->CreateControl(cls, id, rc, title, 1, 1));
}

} // namespace

void DemoDialog::BuildListsPage(MPanel* page) {
    Section(page, kLeft, 144, L"PROFILES");
    auto* list = Make<DListBox>(page, L"DListBox", kProfiles, CRect(kLeft, 170, kLeft + 260, 362));
    list->SetImage(L"icon//icon_circle.png", 2);
    list->SetEditImage(L"img_edit.png", 4);
    list->EnableShowEdit(1);
    // Each profile's data is the item count before it is added plus one, so 1 to 7.
    for (const wchar_t* name :
         {L"Default", L"Gaming", L"Office", L"Streaming", L"Travel", L"Night", L"Guest"})
        list->AddString(name, static_cast<long>(list->GetItemCount() + 1), -1);
    list->SetCurSel(0);
    auto* rename = Make<MButton>(page, L"MButton", kRename, CRect(kLeft, 372, kLeft + 100, 404), L"Rename");
    rename->SetImage(L"btn_apply.png", 4);

    Section(page, kRight, 144, L"TEXT FIELDS");
    auto* name = Make<MEdit>(page, L"MEdit", kName, CRect(kRight, 170, kRight + 260, 202), L"Type a name");
    name->SetImage(L"img_edit.png", 4);
    auto* delay = Make<MEdit>(page, L"MEdit", kDelay, CRect(kRight, 212, kRight + 120, 244), L"Delay (ms)");
    delay->SetImage(L"img_edit.png", 4);
    // Only digits, at most 5 of them, so delays up to 99999.
    delay->m_numberOnly = 1;
    delay->m_limitText = 5;

    Section(page, kRight, 264, L"CHOICES");
    auto* language = Make<MComboBox>(page, L"MComboBox", kLanguage, CRect(kRight, 290, kRight + 260, 322));
    language->SetImage(L"img_combobox.png", 4);
    language->SetTextColor(0xFFFFFFFF);
    for (const wchar_t* l :
         {L"English", L"Deutsch", L"Français", L"Español", L"Italiano", L"Polski", L"日本語"})
        language->AddItem(l, language->GetItemCount() + 1);
    language->SetCurSel(0);
    auto* colour = Make<MComboBox>(page, L"MComboBox", m_nextId++, CRect(kRight, 332, kRight + 260, 364));
    colour->SetImage(L"img_combobox.png", 4);
    const struct {
        const wchar_t* name;
        uint32_t argb;
    } colours[] = {
        {L"Red", 0xFFE53935}, {L"Green", 0xFF43A047}, {L"Blue", 0xFF1E88E5}, {L"White", 0xFFF5F5F5}};
    // The item data keeps only the low 24 bits, while the full ARGB value is passed as the colour:
    // 0xFFE53935 stores 0xE53935.
    for (const auto& c : colours)
        colour->AddItem(c.name, static_cast<long>(c.argb & 0xFFFFFF), L"", c.argb);
    // Index 2 selects "Blue".
    colour->SetCurSel(2);

    Section(page, kLeft, 420, L"TABS");
    // The pages start at y 474, 30 px below the strip's top, leaving room for the 28-px tab row.
    auto* tabs = Make<MTabCtrl>(page, L"MTabCtrl", kInnerTabs, CRect(kLeft, 444, kRight + 260, 524));
    tabs->SetTabCtrlHeight(28);
    tabs->SetItemWidth(140, 80, 0);
    const wchar_t* texts[] = {L"The first page holds this line.", L"A second page: only one shows at a time.",
                              L"Arrows change the tab while the strip has the focus."};
    const wchar_t* titles[] = {L"Keys", L"Lighting", L"Macros"};
    // Tab i + 1 gets its own panel holding one line of text, and the first tab shows first.
    for (int i = 0; i < 3; ++i) {
        auto* tab_page = static_cast<MPanel*>(
            tabs->CreatePanel(L"MTabLayout", m_nextId++, CRect(kLeft, 474, kRight + 260, 524)));
        auto* line =
            Make<MText>(tab_page, L"MText", m_nextId++, CRect(kLeft + 10, 484, kRight + 250, 510), texts[i]);
        line->SetTextColor(0xFFB8C4CE);
        tabs->InsertItem(static_cast<unsigned>(i + 1), titles[i], L"", tab_page, -1, 0);
    }
    tabs->SetSelectItem(0);
}

// The profile list is looked up once for every case; the cases that use it skip their action when
// it is missing.
bool DemoDialog::OnListsMessage(unsigned id, unsigned code, unsigned wparam, long lparam) {
    auto* list = static_cast<DListBox*>(GetControl(kProfiles));
    switch (id) {
    // A click opens the in-place editor on the selected profile. Only clicks count as handled.
    case kRename:
        if (code == NOTIFY_CLICK && list) list->ShowEdit();
        return code == NOTIFY_CLICK;
    case kName:
    case kDelay:
        // Both live changes and the end of editing report the field's text; the end also adds
        // "(done)".
        if (code == NOTIFY_EDIT_CHANGED || code == NOTIFY_EDIT_END) {
            auto* edit = static_cast<MEdit*>(GetControl(id));
            SetStatus((id == kName ? L"Name: " : L"Delay: ") + edit->GetEditText() +
                      (code == NOTIFY_EDIT_END ? L" (done)" : L""));
            return true;
        }
        return false;
    case kProfiles:
        // After a rename, lparam carries the item index; for a click, wparam does.
        if (code == NOTIFY_EDIT_END && list) {
            SetStatus(L"Renamed to " + list->GetItemText(static_cast<int>(lparam)));
            return true;
        }
        if (code == NOTIFY_CLICK && list) {
            SetStatus(L"Profile " + list->GetItemText(static_cast<int>(wparam)));
            return true;
        }
        return false;
    case kLanguage:
        // wparam is the chosen item's index.
        if (code == NOTIFY_CLICK) {
            auto* combo = static_cast<MComboBox*>(GetControl(id));
            SetStatus(L"Language " + combo->GetItemText(static_cast<int>(wparam)));
            return true;
        }
        return false;
    default:
        return false;
    }
}
