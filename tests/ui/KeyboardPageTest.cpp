// The keyboard page in the window on the offscreen backend: what the profile list, the keyboard
// picture and the picker show, and what clicks, menus and the assignment dialog store.
#include "tests/ui/WindowTestSupport.h"

#include "keys/NameRules.h"
#include "platform/TextIds.h"
#include "store/ProgramList.h"
#include "ui/dialogs/CustomKeyDlg.h"
#include "ui/dialogs/ProgramListDlg.h"
#include "ui/pages/KeyboardPage.h"

#include "TavikUI/CCheckButton.h"
#include "TavikUI/CImageButton.h"
#include "TavikUI/ControlNotify.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/KeyFuncControl.h"
#include "TavikUI/KeyboardCtrl.h"
#include "TavikUI/MComboBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MRender.h"
#include "TavikUI/MText.h"
#include "TavikUI/Messages.h"

#include <filesystem>

using namespace TavikUI;

namespace {

constexpr int kF1 = 0x3A;
constexpr int kF2 = 0x3B;
constexpr int kUsageA = 4;
constexpr int kUsageC = 6;

std::wstring Text(int id) {
    return MRender::FromUtf8(LoadText(id));
}

class KeyboardPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_window->m_countWaitDialogs = true; // no worker closes one here
        m_window->OpenPage(PageTab::Keys);
        Pump();
    }

    KeyboardPage& Page() { return *m_window->KeysPage(); }
    KeyboardCtrl& Picture() { return *Page().Picture(); }
    KeyFuncControl& Picker() { return *Page().Picker(); }
    DListBox& List() { return *Page().ProfileList(); }
    int Profile() { return m_controller->Profiles().CurrentProfile(); }

    void Post(unsigned msg, unsigned wparam, CPoint pt) {
        Manager::PostMessage(m_window->GetSafeHwnd(), msg, wparam, MakeLParam(pt.x, pt.y));
    }
    void Click(CPoint pt, bool right = false) {
        Post(WM_MOUSEMOVE, 0, pt);
        Post(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, pt);
        Post(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, pt);
        Pump();
    }
    void ClickControl(unsigned id) {
        const CRect r = m_window->GetControl(ID_PAGE_KEYS)->GetControl(id)->GetRect();
        Click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // The middle of key `code` on the keyboard picture, in window pixels.
    CPoint KeyPoint(int code) {
        const int index = Page().KeyIndex(code);
        EXPECT_GE(index, 0) << code;
        const CRect k = Picture().GetKeyItems()[static_cast<size_t>(index)]->rect;
        const CPoint origin = Picture().GetPictureOffset();
        const CRect r = Picture().GetRect();
        return CPoint(r.left + origin.x + (k.left + k.right) / 2, r.top + origin.y + (k.top + k.bottom) / 2);
    }
    void ClickKey(int code, bool right = false) { Click(KeyPoint(code), right); }
    // Presses the picker's item with value `value` (a key's HID usage or a media code).
    void Pick(int value) {
        const CRect r = Picker().GetRect();
        for (const auto& item : Picker().GetItems())
            if (item->item_data == value) {
                Click(CPoint(r.left + (item->rect.left + item->rect.right) / 2,
                             r.top + (item->rect.top + item->rect.bottom) / 2));
                return;
            }
        ADD_FAILURE() << "no picker item " << value;
    }
    void Press(unsigned virtualKey) {
        Manager::PostMessage(m_window->GetSafeHwnd(), WM_KEYDOWN, virtualKey, 0);
        Manager::PostMessage(m_window->GetSafeHwnd(), WM_KEYUP, virtualKey, 0);
        Pump();
    }
    void Menu(unsigned message, int command) {
        Manager::PostMessage(m_window->GetSafeHwnd(), message, 0, command);
        Pump();
    }

    KeyAssignmentRecord Stored(int code, int profile = 0) {
        KeyAssignmentRecord row;
        row.m_macroType = static_cast<KeyFunction>(-1);
        (void)m_db.LoadKeyAssignment(profile ? profile : Profile(), 0, code, row);
        return row;
    }
    void Store(int profile, int code, KeyFunction type, int value, const std::string& description) {
        KeyAssignmentRecord row;
        row.m_profile = profile;
        row.m_keyCode = code;
        row.m_macroType = type;
        row.m_macroValue = value;
        row.m_macroDesc = description;
        ASSERT_GT(m_db.SaveKeyAssignment(row), 0);
    }
    // Fills the current profile's layer with `count` disabled keys, none of them F1 or F2.
    void FillCounted(int count) {
        int stored = 0;
        for (const LayoutKey& key : m_controller->LayoutKeys()) {
            if (stored == count) break;
            if (key.m_code == kF1 || key.m_code == kF2) continue;
            Store(Profile(), key.m_code, KeyFunction::Disabled, 1, "");
            ++stored;
        }
        ASSERT_EQ(stored, count);
    }
    const KEY_INFO* Key(int code) {
        const int index = Page().KeyIndex(code);
        return index < 0 ? nullptr : Picture().GetKeyItems()[static_cast<size_t>(index)];
    }
    std::vector<std::wstring> ListTexts() {
        std::vector<std::wstring> texts;
        for (int i = 0; i < List().GetItemCount(); ++i)
            texts.push_back(List().GetItemText(i));
        return texts;
    }
    bool AskedFor(int title, int text) {
        for (const auto& asked : m_window->m_asked)
            if (asked.title == title && asked.text == text) return true;
        return false;
    }
};

// Catches a page that shows no keys, another picture mode or a list out of step with the database.
TEST_F(KeyboardPageTest, ShowsTheLayoutTheProfilesAndTheCurrentProfile) {
    EXPECT_EQ(Picture().GetKeyboardCtrlMode(), 101);
    EXPECT_EQ(Picture().GetItemCount(), static_cast<int>(m_controller->LayoutKeys().size()));
    EXPECT_GE(Page().KeyIndex(kF2), 0);
    EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"Profile 1", L"Profile 2", L"Profile 3"}));
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(List().GetItemData(0), Profile());
    EXPECT_EQ(Picker().GetItems().size(), 122u);
}

// Catches marks, tips or a picker check left over from the profile shown before a switch.
TEST_F(KeyboardPageTest, ProfileSwitchShowsThatProfilesAssignments) {
    const int first = Profile();
    const int second = static_cast<int>(List().GetItemData(1));
    Store(first, kF1, KeyFunction::Shortcut, 2, "");
    Store(second, kF2, KeyFunction::KeyCombination, kUsageA, "A");
    m_controller->Keys().ShowProfileKeys(first);
    Page().ShowProfileKeys();
    ASSERT_EQ(Key(kF1)->check, 1);

    const CRect r = List().GetRect();
    Click(CPoint(r.left + 60, r.top + List().GetItemHeight() + List().GetItemHeight() / 2));
    EXPECT_EQ(Profile(), second);
    EXPECT_EQ(List().GetCurSel(), 1);
    EXPECT_EQ(Key(kF1)->check, 0);
    EXPECT_EQ(Key(kF1)->tip_title, L"");
    EXPECT_EQ(Key(kF2)->check, 1);
    EXPECT_EQ(Key(kF2)->tip_title, Text(TXT_TIP_KEY_REMAP));
    EXPECT_EQ(Key(kF2)->tip_text, L"A");
    EXPECT_GT(m_controller->ArmCount(), 0);

    // A click on F2 checks its function in the picker.
    ClickKey(kF2);
    const int checked = Picker().GetCheckedIndex();
    ASSERT_GE(checked, 0);
    EXPECT_EQ(Picker().GetItems()[static_cast<size_t>(checked)]->item_data, kUsageA);
}

// Catches names, tips and picker texts that stay in the old language.
TEST_F(KeyboardPageTest, LanguageChangeRewritesNamesTipsAndPickerTexts) {
    Store(Profile(), kF1, KeyFunction::Shortcut, 2, "stored text");
    m_window->OnLanguageChosen(2052);
    Pump();
    EXPECT_EQ(List().GetItemText(0), Text(TXT_PROFILE) + L" 1");
    EXPECT_NE(List().GetItemText(0), L"Profile 1");
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(Key(kF1)->tip_title, Text(TXT_SHORTCUT_FUNCTION));
    EXPECT_EQ(Key(kF1)->tip_text, Text(kShortcutTextBase + 2));
    for (const auto& item : Picker().GetItems())
        if (item->item_data == 249) {
            EXPECT_EQ(item->text, Text(TXT_MEDIA_MY_COMPUTER));
        }
    EXPECT_EQ(Page().RenameButton()->GetTooltip(), Text(TXT_RENAME_PROFILE));
    m_window->OnLanguageChosen(1033);
    Pump();
    EXPECT_EQ(List().GetItemText(0), L"Profile 1");
}

// Catches a device reload that refreshes the services but leaves the page showing the old list.
TEST_F(KeyboardPageTest, DeviceReloadShowsWhatTheDatabaseHoldsNow) {
    ProfileRecord added;
    added.m_name = "Travel";
    const int id = m_db.InsertProfile(added);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(m_db.SelectProfile(id));
    Store(id, kF2, KeyFunction::Disabled, 1, "");
    m_window->ReloadPages(LOAD_ALL);
    Pump();
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(List().GetItemText(3), L"Travel");
    EXPECT_EQ(List().GetCurSel(), 3);
    EXPECT_EQ(Key(kF2)->check, 1);
    EXPECT_EQ(Key(kF2)->tip_title, Text(TXT_DISABLE_KEY));
}

// Catches the buttons' profile rules going wrong in the window: names, the question (with "no" the
// button Return presses), the last profile.
TEST_F(KeyboardPageTest, AddDeleteAndRenameThroughTheButtonsAndTheList) {
    ClickControl(ID_PROFILE_ADD);
    EXPECT_EQ(ListTexts().back(), L"Profile 4");
    EXPECT_EQ(List().GetCurSel(), 3);
    const int added = Profile();
    EXPECT_EQ(List().GetItemData(3), added);

    // A no keeps it; a yes deletes it and the list and the current profile agree.
    m_window->m_answers = {MESSAGE_BOX_SECOND};
    ClickControl(ID_PROFILE_DELETE);
    EXPECT_TRUE(AskedFor(TXT_DELETE_PROFILE_TITLE, TXT_DELETE_PROFILE_CONFIRM));
    ASSERT_FALSE(m_window->m_asked.empty());
    EXPECT_EQ(m_window->m_asked.back().style, MessageBoxStyle::YesNoDefaultNo);
    EXPECT_EQ(List().GetItemCount(), 4);
    m_window->m_answers = {MESSAGE_BOX_FIRST};
    ClickControl(ID_PROFILE_DELETE);
    EXPECT_EQ(List().GetItemCount(), 3);
    std::string name;
    EXPECT_FALSE(m_db.GetProfileName(added, name));
    EXPECT_EQ(List().GetItemData(List().GetCurSel()), Profile());

    // The rename editor opens on the selection; a forbidden word is refused and the old name shown.
    const int row = List().GetCurSel();
    const std::wstring old = List().GetItemText(row);
    ClickControl(ID_PROFILE_RENAME);
    EXPECT_EQ(List().GetEditRow(), row);
    List().HideEdit(false);
    const std::wstring forbidden = L"My " + MRender::FromUtf8(ForbiddenWords().front()) + L" keys";
    m_window->m_asked.clear();
    List().ModifyItemString(row, forbidden.c_str());
    m_window->OnMessage(ID_PROFILE_LIST, NOTIFY_EDIT_END, 0, row);
    EXPECT_TRUE(AskedFor(TXT_RENAME, TXT_NAME_INVALID));
    EXPECT_EQ(List().GetItemText(row), old);
    List().ModifyItemString(row, L"Work");
    m_window->OnMessage(ID_PROFILE_LIST, NOTIFY_EDIT_END, 0, row);
    ASSERT_TRUE(m_db.GetProfileName(Profile(), name));
    EXPECT_EQ(name, "Work");
    EXPECT_EQ(List().GetItemText(row), L"Work");

    // With one profile left nothing is asked and nothing deleted.
    while (List().GetItemCount() > 1) {
        m_window->m_answers = {MESSAGE_BOX_FIRST};
        ClickControl(ID_PROFILE_DELETE);
    }
    m_window->m_asked.clear();
    ClickControl(ID_PROFILE_DELETE);
    EXPECT_TRUE(m_window->m_asked.empty());
    EXPECT_EQ(List().GetItemCount(), 1);
}

// Catches an in-place rename to a blank name that the list drops without a word, or that gets stored.
TEST_F(KeyboardPageTest, BlankRenameSaysWhyAndShowsTheOldName) {
    const int row = List().GetCurSel();
    const std::wstring old = List().GetItemText(row);
    for (const wchar_t* typed : {L"", L"   "}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(typed)));
        m_window->m_asked.clear();
        ClickControl(ID_PROFILE_RENAME);
        ASSERT_EQ(List().GetEditRow(), row);
        // The whole name starts selected: a delete empties it, spaces replace it; Enter ends the edit.
        Press(VK_DELETE);
        for (const wchar_t* c = typed; *c; ++c)
            Manager::PostMessage(m_window->GetSafeHwnd(), WM_CHAR, *c, 0);
        Press(VK_RETURN);
        EXPECT_EQ(List().GetEditRow(), -1);
        EXPECT_TRUE(AskedFor(TXT_RENAME, TXT_NAME_INVALID));
        EXPECT_EQ(List().GetItemText(row), old);
        std::string stored;
        ASSERT_TRUE(m_db.GetProfileName(Profile(), stored));
        EXPECT_EQ(MRender::FromUtf8(stored), old);
    }
}

// Catches a profile menu that offers the wrong commands or whose commands do nothing.
TEST_F(KeyboardPageTest, ProfileMenuOffersDeleteRenameImportExport) {
    const CRect r = List().GetRect();
    Click(CPoint(r.left + 60, r.top + List().GetItemHeight() / 2), true);
    ASSERT_EQ(m_window->m_menus.size(), 1u);
    EXPECT_EQ(m_window->m_menus[0].message, unsigned{WM_APP_PROFILE_MENU});
    std::vector<int> ids;
    for (const MenuChoice& item : m_window->m_menus[0].items)
        ids.push_back(item.m_id);
    EXPECT_EQ(ids, (std::vector<int>{605, 606, 607, 608}));
    Menu(WM_APP_PROFILE_MENU, PROFILE_MENU_RENAME);
    EXPECT_EQ(List().GetEditRow(), 0);
    List().HideEdit(false);
    m_window->m_answers = {MESSAGE_BOX_FIRST};
    Menu(WM_APP_PROFILE_MENU, PROFILE_MENU_DELETE);
    EXPECT_EQ(List().GetItemCount(), 2);
}

// Catches an export or import that ignores the chooser's answer or leaves the list unrefreshed.
TEST_F(KeyboardPageTest, ExportAndImportGoThroughTheHostsChooser) {
    Store(Profile(), kF2, KeyFunction::KeyCombination, kUsageC, "C");
    m_controller->Keys().ShowProfileKeys(Profile());
    const std::string file = (std::filesystem::path(GetUserDataFolder()) / "exported.xml").string();

    m_host.m_chosenFile.reset(); // cancelled: nothing written
    ClickControl(ID_PROFILE_EXPORT);
    ASSERT_EQ(m_host.m_fileRequests.size(), 1u);
    EXPECT_EQ(m_host.m_fileRequests[0].m_mode, FileRequest::Mode::Save);
    EXPECT_FALSE(std::filesystem::exists(file));

    m_host.m_chosenFile = file;
    ClickControl(ID_PROFILE_EXPORT);
    ASSERT_TRUE(std::filesystem::exists(file));

    ClickControl(ID_PROFILE_IMPORT);
    ASSERT_EQ(m_host.m_fileRequests.size(), 3u);
    EXPECT_EQ(m_host.m_fileRequests[2].m_mode, FileRequest::Mode::Open);
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(List().GetCurSel(), 3);
    EXPECT_EQ(Profile(), List().GetItemData(3));
    EXPECT_EQ(Stored(kF2).m_macroValue, kUsageC);
    EXPECT_EQ(Key(kF2)->check, 1);
    EXPECT_EQ(Key(kF2)->tip_text, L"C");
}

// Catches the picker assigning past the limit, or refusing the 64th place.
TEST_F(KeyboardPageTest, PickerAssignsTheClickedKeyUpToTheLimit) {
    FillCounted(63);
    ClickKey(kF2);
    Pick(kUsageC);
    KeyAssignmentRecord row = Stored(kF2);
    EXPECT_EQ(row.m_macroType, KeyFunction::KeyCombination);
    EXPECT_EQ(row.m_macroValue, kUsageC);
    EXPECT_EQ(Key(kF2)->check, 1);
    EXPECT_EQ(Key(kF2)->tip_title, Text(TXT_TIP_KEY_REMAP));
    EXPECT_TRUE(m_window->m_asked.empty());

    // Replacing F2's own assignment is no new place; a 65th key is refused and stores nothing.
    Pick(kUsageA);
    EXPECT_EQ(Stored(kF2).m_macroValue, kUsageA);
    ClickKey(kF1);
    Pick(kUsageC);
    EXPECT_TRUE(AskedFor(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT));
    EXPECT_EQ(static_cast<int>(Stored(kF1).m_macroType), -1);
    EXPECT_EQ(Key(kF1)->check, 0);
}

// Catches a key menu with the wrong items, or commands that ignore the limit.
TEST_F(KeyboardPageTest, KeyMenuRestoresDisablesAndOpensTheDialogWithinTheLimit) {
    ClickKey(kF2, true);
    ASSERT_EQ(m_window->m_menus.size(), 1u);
    EXPECT_EQ(m_window->m_menus[0].message, unsigned{WM_APP_KEY_MENU});
    std::vector<int> ids;
    for (const MenuChoice& item : m_window->m_menus[0].items)
        ids.push_back(item.m_id);
    EXPECT_EQ(ids, (std::vector<int>{606, 608, 609, 607}));

    Menu(WM_APP_KEY_MENU, KEY_MENU_DISABLE);
    EXPECT_EQ(Stored(kF2).m_macroType, KeyFunction::Disabled);
    EXPECT_EQ(Key(kF2)->tip_title, Text(TXT_DISABLE_KEY));
    Menu(WM_APP_KEY_MENU, KEY_MENU_DEFAULT);
    // The key has its own function again: no disabling left, no tip.
    EXPECT_NE(Stored(kF2).m_macroType, KeyFunction::Disabled);
    EXPECT_EQ(Key(kF2)->tip_title, L"");

    // The function command runs the dialog; what it stored is shown afterwards.
    m_window->m_customKeyChoice = [](CustomKeyModel model) { return model.ApplyChoice(3).Ok(); };
    Menu(WM_APP_KEY_MENU, KEY_MENU_FUNCTION);
    ASSERT_EQ(m_window->m_customKeyDialogs.size(), 1u);
    EXPECT_EQ(m_window->m_customKeyDialogs[0], std::make_pair(kF2, KeyFunction::Shortcut));
    EXPECT_EQ(Stored(kF2).m_macroValue, 3);
    EXPECT_EQ(Key(kF2)->tip_text, Text(kShortcutTextBase + 3));

    // At 64 places the macro and function commands refuse; disabling stores and warns.
    FillCounted(64);
    ClickKey(kF1, true);
    m_window->m_asked.clear();
    Menu(WM_APP_KEY_MENU, KEY_MENU_MACRO);
    EXPECT_TRUE(AskedFor(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT));
    EXPECT_EQ(m_window->m_customKeyDialogs.size(), 1u);
    m_window->m_asked.clear();
    Menu(WM_APP_KEY_MENU, KEY_MENU_DISABLE);
    EXPECT_EQ(Stored(kF1).m_macroType, KeyFunction::Disabled);
    EXPECT_TRUE(AskedFor(TXT_ASSIGNMENT_LIMIT_TITLE, TXT_ASSIGNMENT_LIMIT));
}

// Catches a change made on the page that leaves the software key filter running the old assignments.
TEST_F(KeyboardPageTest, EveryChangeReArmsTheSoftwareFilter) {
    const std::string file = (std::filesystem::path(GetUserDataFolder()) / "armed.xml").string();
    m_host.m_chosenFile = file;
    ClickControl(ID_PROFILE_EXPORT);
    ASSERT_TRUE(std::filesystem::exists(file));
    m_window->m_customKeyChoice = [](CustomKeyModel model) { return model.ApplyChoice(2).Ok(); };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"add a profile", [&] { ClickControl(ID_PROFILE_ADD); }},
        {"select another profile",
         [&] {
             const CRect r = List().GetRect();
             Click(CPoint(r.left + 60, r.top + List().GetItemHeight() / 2));
         }},
        {"picker choice",
         [&] {
             ClickKey(kF2);
             Pick(kUsageC);
         }},
        {"disable from the key menu", [&] { Menu(WM_APP_KEY_MENU, KEY_MENU_DISABLE); }},
        {"restore default from the key menu", [&] { Menu(WM_APP_KEY_MENU, KEY_MENU_DEFAULT); }},
        {"assignment dialog applied", [&] { Menu(WM_APP_KEY_MENU, KEY_MENU_FUNCTION); }},
        {"import a profile", [&] { ClickControl(ID_PROFILE_IMPORT); }},
        {"delete a profile",
         [&] {
             m_window->m_answers = {MESSAGE_BOX_FIRST};
             ClickControl(ID_PROFILE_DELETE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = m_controller->ArmCount();
        c.change();
        EXPECT_GT(m_controller->ArmCount(), before);
    }
    EXPECT_EQ(m_window->m_customKeyDialogs.size(), 1u);
}

// The assignment dialog over the window, its controls set as the user sets them.
class CustomKeyDialogTest : public KeyboardPageTest {
protected:
    std::unique_ptr<CustomKeyDlg> Open(KeyFunction requested) {
        auto dialog = std::make_unique<CustomKeyDlg>(
            m_controller->Keys().AssignmentDialog(kF2, requested), *m_window,
            [this](const ServiceOutcome& outcome) { m_told.push_back(outcome); });
        EXPECT_TRUE(dialog->Create(m_window->GetSafeHwnd(), CustomKeyDlg::kCaption, 0x96020000u, 0,
                                   CRect(0, 0, CustomKeyDlg::kWidth, CustomKeyDlg::kHeight)));
        return dialog;
    }
    static void Choose(CustomKeyDlg& dialog, long value) {
        static_cast<MComboBox*>(dialog.GetControl(CustomKeyDlg::ID_CHOICE))->SelectData(value);
    }
    static void Type(CustomKeyDlg& dialog, unsigned id, const std::wstring& text) {
        static_cast<MEdit*>(dialog.GetControl(id))->SetEditText(text.c_str());
    }
    std::vector<ServiceOutcome> m_told;
};

// Catches a kind whose controls store the wrong row: type, values, description or extra record.
TEST_F(CustomKeyDialogTest, EachKindStoresItsRow) {
    const int macro = m_db.CreateMacro("Macro 1");
    MacroEventRecord press;
    press.m_macroId = macro;
    press.m_type = 2;
    press.m_value = 65;
    press.m_description = "A";
    ASSERT_GT(m_db.InsertMacroEvent(press), 0);
    const int other = static_cast<int>(List().GetItemData(1));
    std::string otherName;
    ASSERT_TRUE(m_db.GetProfileName(other, otherName));

    struct Case {
        const char* name;
        KeyFunction requested, kind;
        std::function<void(CustomKeyDlg&)> fill;
        int value, value2;
        std::string description;
        std::string extraParameter; // for kinds 8 to 11
    };
    const Case cases[] = {
        {"macro with play count", KeyFunction::Macro, KeyFunction::Macro,
         [&](CustomKeyDlg& d) {
             Choose(d, macro);
             Type(d, CustomKeyDlg::ID_PLAY_TIMES, L"5");
         },
         macro, 0, "Macro 1", ""},
        {"shortcut", KeyFunction::Shortcut, KeyFunction::Shortcut, [](CustomKeyDlg& d) { Choose(d, 4); }, 4,
         0, LoadText(kShortcutTextBase + 4), ""},
        {"mouse button", KeyFunction::Shortcut, KeyFunction::Mouse, [](CustomKeyDlg& d) { Choose(d, 3); }, 3,
         0, LoadText(TXT_MOUSE_RIGHT), ""},
        {"media function", KeyFunction::Shortcut, KeyFunction::Further, [](CustomKeyDlg& d) { Choose(d, 2); },
         2, 0, LoadText(TXT_MEDIA_STOP), ""},
        {"key combination from the keyboard", KeyFunction::Shortcut, KeyFunction::KeyCombination,
         [](CustomKeyDlg& d) {
             d.OnWindowMessage(WM_KEYDOWN, 0x11, 0); // Ctrl
             d.OnWindowMessage(WM_KEYDOWN, 0x10, 0); // Shift
             d.OnWindowMessage(WM_KEYDOWN, 'C', 0);
         },
         kUsageC, MOD_CTRL | MOD_SHIFT, "Shift + Ctrl + C", ""},
        {"program from the chooser", KeyFunction::Shortcut, KeyFunction::Program,
         [this](CustomKeyDlg& d) {
             m_host.m_chosenFile = "/usr/bin/gimp";
             d.BrowseProgram();
         },
         0, 0, "gimp", "/usr/bin/gimp"},
        {"web address", KeyFunction::Shortcut, KeyFunction::WebAddress,
         [](CustomKeyDlg& d) { Type(d, CustomKeyDlg::ID_TEXT, L"example.org"); }, 0, 0, "example.org", ""},
        {"text", KeyFunction::Shortcut, KeyFunction::Text,
         [](CustomKeyDlg& d) { Type(d, CustomKeyDlg::ID_TEXT, L"Grüße"); }, 0, 0, "Grüße", ""},
        {"profile switch", KeyFunction::Shortcut, KeyFunction::ProfileSwitch,
         [&](CustomKeyDlg& d) { Choose(d, other); }, 0, 0, otherName, std::to_string(other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(c.requested);
        if (c.kind != c.requested) dialog->SelectKind(c.kind);
        c.fill(*dialog);
        ASSERT_TRUE(dialog->Apply().Ok());
        const KeyAssignmentRecord row = Stored(kF2);
        EXPECT_EQ(row.m_macroType, c.kind);
        EXPECT_EQ(row.m_macroDesc, c.description);
        const bool extra = c.kind >= KeyFunction::Program && c.kind <= KeyFunction::ProfileSwitch;
        if (!extra) {
            EXPECT_EQ(row.m_macroValue, c.value);
            EXPECT_EQ(row.m_macroValue2, c.value2);
            continue;
        }
        std::string description, parameter;
        int type = 0;
        ASSERT_TRUE(m_db.LoadKeyExtra(row.m_macroValue, description, parameter, type));
        EXPECT_EQ(type, static_cast<int>(c.kind));
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(parameter, c.extraParameter);
    }
    int times = 0;
    ASSERT_TRUE(m_db.GetMacroPlayTimes(macro, times));
    EXPECT_EQ(times, 5);
    EXPECT_TRUE(m_told.empty());
}

// Catches a dialog that stores an empty field or a macro without events instead of saying why.
TEST_F(CustomKeyDialogTest, RefusalsStoreNothingAndSayWhy) {
    const int empty = m_db.CreateMacro("Macro 1");
    struct Case {
        const char* name;
        KeyFunction requested, kind;
        std::function<void(CustomKeyDlg&)> fill;
        int title, text;
    };
    const Case cases[] = {
        {"macro without events", KeyFunction::Macro, KeyFunction::Macro,
         [&](CustomKeyDlg& d) { Choose(d, empty); }, TXT_MACRO_FUNCTION, TXT_MACRO_HAS_NO_EVENTS},
        {"combination of modifiers only", KeyFunction::Shortcut, KeyFunction::KeyCombination,
         [](CustomKeyDlg& d) { d.OnWindowMessage(WM_KEYDOWN, 0x11, 0); }, TXT_KEY_COMBINATION,
         TXT_FILL_IN_FIRST},
        {"empty address", KeyFunction::Shortcut, KeyFunction::WebAddress, [](CustomKeyDlg&) {},
         TXT_OPEN_WEBSITE, TXT_FILL_IN_FIRST},
        {"program chooser cancelled", KeyFunction::Shortcut, KeyFunction::Program,
         [this](CustomKeyDlg& d) {
             m_host.m_chosenFile.reset();
             d.BrowseProgram();
         },
         TXT_RUN_PROGRAM, TXT_FILL_IN_FIRST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_told.clear();
        auto dialog = Open(c.requested);
        if (c.kind != c.requested) dialog->SelectKind(c.kind);
        c.fill(*dialog);
        EXPECT_FALSE(dialog->Apply().Ok());
        ASSERT_EQ(m_told.size(), 1u);
        EXPECT_EQ(m_told[0].m_title, c.title);
        EXPECT_EQ(m_told[0].m_text, c.text);
        EXPECT_EQ(static_cast<int>(Stored(kF2).m_macroType), -1);
    }
}

// Catches Esc closing the dialog (or vanishing) while the combination field listens for keys, and Esc no
// longer closing it once the field has let the keyboard go.
TEST_F(CustomKeyDialogTest, EscIsAKeyWhileTheCombinationFieldCaptures) {
    struct Case {
        const char* name;
        std::vector<unsigned> keys; // pressed in the field, in order
        int usage, modifiers;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"Esc alone", {VK_ESCAPE}, 0x29, 0, L"ESC"},
        {"Ctrl + Esc", {VK_CONTROL, VK_ESCAPE}, 0x29, MOD_CTRL, L"Ctrl + ESC"},
        {"Esc, then another key replaces it", {VK_ESCAPE, 'B'}, 0x05, 0, L"B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(KeyFunction::Shortcut);
        dialog->SelectKind(KeyFunction::KeyCombination);
        const WindowHandle hwnd = dialog->GetSafeHwnd();
        ASSERT_TRUE(dialog->Capturing());
        for (unsigned key : c.keys) {
            Manager::PostMessage(hwnd, WM_KEYDOWN, key, 0);
            Manager::PostMessage(hwnd, WM_KEYUP, key, 0);
        }
        Pump();
        ASSERT_NE(Manager::FindWnd(hwnd), nullptr) << "Esc closed the dialog";
        EXPECT_EQ(dialog->Capture().Usage(), c.usage);
        EXPECT_EQ(dialog->Capture().Modifiers(), c.modifiers);
        EXPECT_EQ(static_cast<MEdit*>(dialog->GetControl(CustomKeyDlg::ID_TEXT))->GetEditText(), c.shown);
        ASSERT_TRUE(dialog->Apply().Ok());
        EXPECT_EQ(Stored(kF2).m_macroValue, c.usage);
        EXPECT_EQ(Stored(kF2).m_macroValue2, c.modifiers);
    }

    // Tab leaves the field; Esc then closes the dialog without storing anything new.
    auto dialog = Open(KeyFunction::Shortcut);
    dialog->SelectKind(KeyFunction::KeyCombination);
    const WindowHandle hwnd = dialog->GetSafeHwnd();
    Manager::PostMessage(hwnd, WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_FALSE(dialog->Capturing());
    Manager::PostMessage(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(Manager::FindWnd(hwnd), nullptr) << "Esc outside the field must cancel";
    EXPECT_EQ(Stored(kF2).m_macroValue, 0x05);
}

// Catches a type box that offers kinds the dialog cannot store, or hides the key combination.
TEST_F(CustomKeyDialogTest, TypeBoxOffersTheKindsAndShowsTheirControls) {
    auto macro = Open(KeyFunction::Macro);
    auto* type = static_cast<MComboBox*>(macro->GetControl(CustomKeyDlg::ID_TYPE));
    ASSERT_EQ(type->GetItemCount(), 1);
    EXPECT_EQ(type->GetItemData(0), static_cast<long>(KeyFunction::Macro));
    EXPECT_TRUE(macro->GetControl(CustomKeyDlg::ID_PLAY_TIMES)->IsVisible());

    auto function = Open(KeyFunction::Shortcut);
    type = static_cast<MComboBox*>(function->GetControl(CustomKeyDlg::ID_TYPE));
    EXPECT_EQ(type->GetItemCount(), 8);
    EXPECT_EQ(type->GetCurData(), static_cast<long>(KeyFunction::Shortcut));
    EXPECT_EQ(static_cast<MComboBox*>(function->GetControl(CustomKeyDlg::ID_CHOICE))->GetItemCount(), 15);
    function->SelectKind(KeyFunction::KeyCombination);
    EXPECT_EQ(type->GetCurData(), static_cast<long>(KeyFunction::KeyCombination));
    EXPECT_TRUE(function->GetControl(CustomKeyDlg::ID_SHIFT)->IsVisible());
    EXPECT_FALSE(function->GetControl(CustomKeyDlg::ID_CHOICE)->IsVisible());
    function->OnWindowMessage(WM_KEYDOWN, 0x12, 0); // Alt
    function->OnWindowMessage(WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(static_cast<CCheckButton*>(function->GetControl(CustomKeyDlg::ID_ALT))->GetCheck(), 1);
    EXPECT_EQ(static_cast<MEdit*>(function->GetControl(CustomKeyDlg::ID_TEXT))->GetEditText(), L"Alt + A");
    function->SelectKind(KeyFunction::Program);
    EXPECT_TRUE(function->GetControl(CustomKeyDlg::ID_BROWSE)->IsVisible());
    EXPECT_FALSE(function->GetControl(CustomKeyDlg::ID_SHIFT)->IsVisible());
}

} // namespace

// The program list dialog over the window, its field typed into as the user types.
class ProgramListDialogTest : public KeyboardPageTest {
protected:
    std::unique_ptr<ProgramListDlg> Open(int profile) {
        auto dialog = std::make_unique<ProgramListDlg>(m_controller->Profiles(), profile);
        EXPECT_TRUE(dialog->Create(m_window->GetSafeHwnd(), ProgramListDlg::kCaption, 0x96020000u, 0,
                                   CRect(0, 0, ProgramListDlg::kWidth, ProgramListDlg::kHeight)));
        Pump();
        return dialog;
    }
    static MEdit& Field(ProgramListDlg& dialog) {
        return *static_cast<MEdit*>(dialog.GetControl(ProgramListDlg::ID_FIELD));
    }
    // Replaces the field's text, then types `typed` through the window a key at a time ('\n': Return).
    static void Type(ProgramListDlg& dialog, const std::wstring& text, const std::wstring& typed = L"") {
        Field(dialog).SetEditText(text.c_str());
        Field(dialog).ShowEdit();
        for (wchar_t c : typed) {
            if (c == L'\n') {
                Manager::PostMessage(dialog.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
                Manager::PostMessage(dialog.GetSafeHwnd(), WM_KEYUP, VK_RETURN, 0);
            } else {
                Manager::PostMessage(dialog.GetSafeHwnd(), WM_CHAR, static_cast<unsigned>(c), 0);
            }
        }
        Pump();
    }
    std::wstring Line() { return Page().ProgramsLine()->GetTitle(); }
    std::vector<std::string> Programs(int profile) {
        return m_controller->Profiles().ProfilePrograms(profile);
    }
};

// Catches the page's button not reaching the dialog of the selected profile, a list not stored as
// typed, or the line under the list not showing what is stored, also after the command line changed it.
TEST_F(ProgramListDialogTest, EditedListIsStoredAndShown) {
    const int second = static_cast<int>(List().GetItemData(1));
    const CRect r = List().GetRect();
    Click(CPoint(r.left + 60, r.top + List().GetItemHeight() + List().GetItemHeight() / 2));
    ASSERT_EQ(Profile(), second);
    EXPECT_EQ(Line(), L"Programs: none");
    m_window->m_programListChoice = [this](int profile) {
        auto dialog = Open(profile);
        EXPECT_EQ(Field(*dialog).GetEditText(), L"");
        Type(*dialog, L"steam\n  My Game \n\nsteam\na;b");
        return dialog->Apply().Ok();
    };
    ClickControl(ID_PROFILE_PROGRAMS_EDIT);
    EXPECT_EQ(m_window->m_programListDialogs, std::vector<int>{second});
    EXPECT_EQ(Programs(second), (std::vector<std::string>{"steam", "My Game", "a;b"}));
    EXPECT_EQ(Line(), L"Programs: steam, My Game, a;b");
    EXPECT_TRUE(Programs(static_cast<int>(List().GetItemData(0))).empty());

    // The command line replaces the list; the window's reload shows it, and the dialog starts from it.
    ASSERT_TRUE(m_db.SetProfileApp(second, "code;firefox"));
    m_window->OnInstanceCommand("reload " + std::to_string(LOAD_PROFILES));
    Pump();
    EXPECT_EQ(Line(), L"Programs: code, firefox");
    auto dialog = Open(second);
    EXPECT_EQ(Field(*dialog).GetEditText(), L"code\nfirefox");

    // A list wider than the column ends in "…" within it; the tooltip holds all of it.
    ASSERT_TRUE(m_db.SetProfileApp(second, "/usr/lib/firefox/firefox;org.gnome.Nautilus;steam"));
    m_window->OnInstanceCommand("reload " + std::to_string(LOAD_PROFILES));
    Pump();
    EXPECT_EQ(Line().rfind(L"Programs: /usr/lib/", 0), 0u) << MRender::ToUtf8(Line());
    EXPECT_EQ(Line().back(), L'…');
    EXPECT_LE(MRender::GetTextBounds(Line(), Page().ProgramsLine()->GetGDIFont()).cx,
              Page().ProgramsLine()->GetRect().Width());
    EXPECT_EQ(Page().ProgramsLine()->GetTooltip(), L"/usr/lib/firefox/firefox, org.gnome.Nautilus, steam");
}

// Catches a refused list stored in part or replacing the old one, or a refusal the user is not told
// in words (with the line to mend), in either language.
TEST_F(ProgramListDialogTest, RefusedListStoresNothingAndSaysWhy) {
    ASSERT_TRUE(m_db.SetProfileApp(Profile(), "steam"));
    std::wstring sixtyFive;
    for (int i = 1; i <= 65; ++i)
        sixtyFive += L"p" + std::to_wstring(i) + L"\n";
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring message;
    };
    const Case cases[] = {
        {"tab inside a name", L"code\nmy\tgame",
         L"Line 2: a program name cannot hold a tab or another control character."},
        {"name too long", L"\n\n" + std::wstring(kMaxProgramEntryBytes + 1, L'x'),
         L"Line 3: a program name can be at most 4096 bytes long."},
        {"sixty-five programs", sixtyFive, L"Line 65: a profile can name at most 64 programs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(Profile());
        Type(*dialog, c.text);
        EXPECT_EQ(dialog->Apply().m_kind, OutcomeKind::Refused);
        EXPECT_EQ(dialog->Message(), c.message);
        EXPECT_EQ(Programs(Profile()), std::vector<std::string>{"steam"});
    }
    m_window->OnLanguageChosen(2052);
    Pump();
    auto dialog = Open(Profile());
    Type(*dialog, L"code\nmy\tgame");
    EXPECT_EQ(dialog->Apply().m_kind, OutcomeKind::Refused);
    EXPECT_EQ(dialog->Message(), L"第 2 行：程序名不能包含制表符或其他控制字符。");
    m_window->OnLanguageChosen(1033);
    Pump();
}

// Catches a program two profiles name going unmentioned while typing, or the wrong profile named
// as the one that wins (the lower id).
TEST_F(ProgramListDialogTest, TypingNamesProgramsAnotherProfileNames) {
    const int first = static_cast<int>(List().GetItemData(0));
    const int second = static_cast<int>(List().GetItemData(1));
    const int third = static_cast<int>(List().GetItemData(2));
    ASSERT_TRUE(m_db.SetProfileApp(first, "steam"));
    ASSERT_TRUE(m_db.SetProfileApp(third, "code"));
    auto dialog = Open(second);
    EXPECT_EQ(dialog->Message(), L"");
    Type(*dialog, L"", L"steam\ncode");
    EXPECT_EQ(Field(*dialog).GetEditText(), L"steam\ncode");
    EXPECT_EQ(dialog->Message(), L"“steam” is also named by “Profile 1”, which comes first and wins.\n"
                                 L"“code” is also named by “Profile 3”; this profile comes first and wins.");
    // A fault in the field (a name too long) replaces the notes at the next key.
    Type(*dialog, L"steam\ncode\n" + std::wstring(kMaxProgramEntryBytes, L'x'), L"x");
    EXPECT_EQ(dialog->Message(), L"Line 3: a program name can be at most 4096 bytes long.");
    EXPECT_TRUE(Programs(second).empty());
}

// Catches the dialog staying open when the window closes its popups (a device change, the quit).
TEST_F(ProgramListDialogTest, ClosingThePopupsClosesTheDialog) {
    auto dialog = Open(Profile());
    auto open = [] {
        for (MWindow* window : Manager::GetWindows())
            if (window->GetWindowTextW() == ProgramListDlg::kCaption && window->IsWindowVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(open());
    m_window->ClosePopupsNow();
    Pump();
    EXPECT_FALSE(open());
}
