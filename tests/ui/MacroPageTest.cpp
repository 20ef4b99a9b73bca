// The macro page in the window on the offscreen backend: what it shows, and what the user's clicks
// and keys store in the database.
#include "tests/ui/WindowTestSupport.h"

#include "device/KeyboardLayoutView.h"
#include "platform/TextIds.h"
#include "store/ExchangeFile.h"
#include "ui/pages/KeyboardPage.h"
#include "ui/pages/MacroPage.h"

#include "TavikUI/CRecordList.h"
#include "TavikUI/DListBox.h"
#include "TavikUI/MEdit.h"
#include "TavikUI/MPanel.h"
#include "TavikUI/MRender.h"
#include "TavikUI/Messages.h"

#include <filesystem>

using namespace TavikUI;

namespace {

std::wstring Text(int id) {
    return MRender::FromUtf8(LoadText(id));
}

class MacroPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_controller->SetRecordingNodes({"/nonexistent/event99"});
        m_window->OpenPage(PageTab::Macros);
        Pump();
    }

    MacroPage& Page() { return *m_window->Macros(); }
    CRecordList& Events() { return *Page().EventList(); }
    DListBox& List() { return *Page().MacroList(); }
    MControl* Control(unsigned id) { return m_window->GetControl(ID_PAGE_MACROS)->GetControl(id); }

    void Click(CPoint pt) {
        const auto hwnd = m_window->GetSafeHwnd();
        Manager::PostMessage(hwnd, WM_MOUSEMOVE, 0, MakeLParam(pt.x, pt.y));
        Manager::PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(pt.x, pt.y));
        Manager::PostMessage(hwnd, WM_LBUTTONUP, 0, MakeLParam(pt.x, pt.y));
        Pump();
    }
    void ClickControl(unsigned id) {
        const CRect r = Control(id)->GetRect();
        Click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // A point in event row `row` (the list scrolled to its top), in the event or the delay column.
    CPoint EventRow(int row, bool delayColumn) {
        const CRect r = Events().GetRect();
        const int x = r.left + (delayColumn ? CRecordList::kDelayLeft + 50 : CRecordList::kTextLeft + 50);
        return CPoint(x, r.top + row * Events().GetItemHeight() + Events().GetItemHeight() / 2);
    }
    // A key as the window system delivers it: the layout's key code and the key's set-1 scan code.
    void Key(unsigned vk, unsigned scan, bool down, bool repeat = false) {
        Manager::PostMessage(m_window->GetSafeHwnd(), down ? WM_KEYDOWN : WM_KEYUP, vk,
                             MakeKeyLParam(scan, false, down, repeat));
        Pump();
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            Manager::PostMessage(m_window->GetSafeHwnd(), WM_CHAR, static_cast<unsigned>(c), 1);
        Pump();
    }

    int AddMacro(const std::string& name, const std::vector<std::tuple<std::string, int, int, int>>& events) {
        const int id = m_db.CreateMacro(name);
        std::vector<MacroEventRecord> list;
        for (const auto& [description, type, value, delay] : events) {
            MacroEventRecord e;
            e.m_macroId = id;
            e.m_type = type;
            e.m_recordIndex = static_cast<int>(list.size());
            e.m_value = value;
            e.m_delayTime = delay;
            e.m_description = description;
            list.push_back(e);
        }
        EXPECT_TRUE(m_db.SaveMacroEvents(list));
        return id;
    }
    // The stored events as "A v 10, A ^ 20, ..." (v pressed, ^ released, then the pause).
    std::string Stored(int id) {
        std::vector<MacroEventRecord> events;
        m_db.LoadMacroEvents(id, events);
        std::string s;
        for (const MacroEventRecord& e : events) {
            if (!s.empty()) s += ", ";
            s += e.m_description + (e.m_type == 2 ? " v " : " ^ ") + std::to_string(e.m_delayTime);
        }
        return s;
    }
    std::string Shown() {
        std::string s;
        for (const RecordItem* row : Events().GetRecordItems()) {
            if (!s.empty()) s += ", ";
            s += MRender::ToUtf8(row->text) + (row->type == 2 ? " v " : " ^ ") + std::to_string(row->delay);
        }
        return s;
    }
};

} // namespace

// Catches clicks on the event list and its buttons changing the rows shown but not the stored
// macro (or the other way round), and a delay typed in place not being saved or kept unbounded.
TEST_F(MacroPageTest, EventListEditsAndDelaysAreSaved) {
    const int id =
        AddMacro("Macro 1", {{"A", 2, 65, 10}, {"A", 3, 65, 20}, {"B", 2, 66, 30}, {"B", 3, 66, 40}});
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    ASSERT_EQ(Events().GetItemCount(), 4);

    Click(EventRow(1, false));
    EXPECT_EQ(Events().GetCurSel(), 1);
    ClickControl(ID_EVENT_UP);
    EXPECT_EQ(Stored(id), "A ^ 20, A v 10, B v 30, B ^ 40");
    EXPECT_EQ(Shown(), Stored(id));
    EXPECT_EQ(Events().GetCurSel(), 0);
    ClickControl(ID_EVENT_UP); // the first row stays first
    EXPECT_EQ(Stored(id), "A ^ 20, A v 10, B v 30, B ^ 40");
    ClickControl(ID_EVENT_DOWN);
    ClickControl(ID_EVENT_DOWN);
    EXPECT_EQ(Stored(id), "A v 10, B v 30, A ^ 20, B ^ 40");
    EXPECT_EQ(Shown(), Stored(id));
    ClickControl(ID_EVENT_DELETE);
    EXPECT_EQ(Stored(id), "A v 10, B v 30, B ^ 40");
    EXPECT_EQ(Shown(), Stored(id));

    const struct {
        const wchar_t* typed;
        int stored;
    } delays[] = {{L"250", 250}, {L"40000", 31000}, {L"", 10}};
    for (const auto& d : delays) {
        Click(EventRow(0, false));
        Click(EventRow(0, true));
        ASSERT_TRUE(Events().IsEditing()) << "a click on the delay of the selected row opens the editor";
        Key(VK_BACK, 0x0E, true); // the whole number is selected: this clears it
        Type(d.typed);
        Key(VK_RETURN, 0x1C, true);
        EXPECT_FALSE(Events().IsEditing());
        std::vector<MacroEventRecord> events;
        m_db.LoadMacroEvents(id, events);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].m_delayTime, d.stored) << MRender::ToUtf8(d.typed);
        EXPECT_EQ(Events().GetRecordItems()[0]->delay, d.stored) << "the row shows what was stored";
    }
}

// Catches a typed play count cut to its first digits by the field (250 stored as 25) instead of clamped
// to the 1-99 the keyboard plays.
TEST_F(MacroPageTest, TypedPlayCountIsClampedNotCut) {
    const int id = AddMacro("Macro 1", {{"A", 2, 65, 10}, {"A", 3, 65, 20}});
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    auto* field = static_cast<MEdit*>(Control(ID_PLAY_TIMES));
    const struct {
        const wchar_t* typed;
        int stored;
        const wchar_t* shown;
    } counts[] = {{L"250", 99, L"99"}, {L"7", 7, L"7"}, {L"0", 1, L"1"}, {L"100", 99, L"99"}};
    for (const auto& c : counts) {
        ClickControl(ID_PLAY_TIMES);
        for (int i = 0; i < 4; ++i)
            Key(VK_BACK, 0x0E, true);
        Type(c.typed);
        Key(VK_RETURN, 0x1C, true);
        MacroRecord record;
        ASSERT_TRUE(m_db.LoadMacro(id, record));
        EXPECT_EQ(record.m_playTimes, c.stored) << MRender::ToUtf8(c.typed);
        EXPECT_EQ(field->GetEditText(), c.shown) << MRender::ToUtf8(c.typed);
    }
}

// Catches a macro deleted without asking (by the button or by Delete on the focused list), a "no" that
// still deletes, or a question that does not name the keys the deletion would clear.
TEST_F(MacroPageTest, DeletingAMacroAsksNamingTheKeysThatPlayIt) {
    const int used = AddMacro("Used", {{"A", 2, 65, 10}, {"A", 3, 65, 20}});
    const int unused = AddMacro("Unused", {{"B", 2, 66, 10}});
    std::vector<ProfileRecord> profiles;
    m_db.LoadProfiles(profiles);
    ASSERT_GE(profiles.size(), 2u);
    std::vector<LayoutKey> keys; // two keys the layout names
    for (const LayoutKey& key : m_controller->LayoutKeys())
        if (!key.m_name.empty() && keys.size() < 2) keys.push_back(key);
    ASSERT_EQ(keys.size(), 2u);
    const struct {
        int profile;
        LayoutKey key;
    } plays[] = {{profiles[0].m_profileId, keys[0]}, {profiles[1].m_profileId, keys[1]}};
    for (const auto& p : plays) {
        KeyAssignmentRecord row;
        row.m_profile = p.profile;
        row.m_keyCode = p.key.m_code;
        row.m_macroType = KeyFunction::Macro;
        row.m_macroValue = used;
        ASSERT_GT(m_db.SaveKeyAssignment(row), 0);
    }
    const auto exists = [this](int id) {
        MacroRecord record;
        return m_db.LoadMacro(id, record);
    };
    const auto assigned = [this, &plays] {
        int count = 0;
        for (const auto& p : plays) {
            KeyAssignmentRecord row;
            count += m_db.LoadKeyAssignment(p.profile, 0, p.key.m_code, row) ? 1 : 0;
        }
        return count;
    };
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    ASSERT_EQ(List().GetItemCount(), 2);
    const CRect list = List().GetRect();
    const auto clickRow = [&](int row) {
        Click(CPoint(list.left + 40, list.top + row * List().GetItemHeight() + List().GetItemHeight() / 2));
    };

    const struct {
        const char* what;
        int row;
        bool byKey;
        unsigned answer; // 0: the question is closed without an answer
        bool deleted;
    } cases[] = {
        {"button, closed", 0, false, 0, false},
        {"button, no", 0, false, MESSAGE_BOX_SECOND, false},
        {"Delete key, no", 0, true, MESSAGE_BOX_SECOND, false},
        {"Delete key, yes", 0, true, MESSAGE_BOX_FIRST, true},
        {"button on the unused macro, yes", 0, false, MESSAGE_BOX_FIRST, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = m_controller->Macros().Items().empty() ? 0 : m_controller->Macros().Items()[0].m_id;
        clickRow(c.row);
        ASSERT_EQ(List().GetCurSel(), c.row);
        m_window->m_questions.clear();
        m_window->m_answers.clear();
        if (c.answer != 0) m_window->m_answers = {c.answer};
        if (c.byKey) {
            ASSERT_TRUE(List().IsFocusControl()) << "a click on a row focuses the list";
            Key(VK_DELETE, 0x53, true);
            Key(VK_DELETE, 0x53, false);
        } else {
            ClickControl(ID_DELETE_MACRO);
        }
        ASSERT_EQ(m_window->m_questions.size(), 1u);
        const TestWindow::Question& q = m_window->m_questions[0];
        EXPECT_EQ(q.title, TXT_DELETE_MACRO_TITLE);
        EXPECT_EQ(q.style, MessageBoxStyle::YesNoDefaultNo);
        const bool playsKeys = id == used;
        EXPECT_EQ(q.text.find(Text(TXT_DELETE_MACRO_KEYS)) != std::wstring::npos, playsKeys)
            << MRender::ToUtf8(q.text);
        if (playsKeys) {
            for (const auto& p : plays)
                EXPECT_NE(q.text.find(MRender::FromUtf8(p.key.m_name)), std::wstring::npos)
                    << MRender::ToUtf8(q.text);
            EXPECT_NE(q.text.find(L"Used"), std::wstring::npos) << MRender::ToUtf8(q.text);
        }
        EXPECT_EQ(exists(id), !c.deleted);
        if (id == used) {
            EXPECT_EQ(assigned(), c.deleted ? 0 : 2);
        }
        EXPECT_EQ(List().GetItemCount(), static_cast<int>(m_controller->Macros().Items().size()));
    }
    EXPECT_FALSE(exists(used));
    EXPECT_FALSE(exists(unused));
}

// Catches recording without readable input nodes ignoring the window's keys, recording their
// auto-repeats, letting them reach the page's fields, or not saying on the page where keys come from.
TEST_F(MacroPageTest, RecordsTheWindowsKeysWhenTheKeyboardCannotBeRead) {
    ClickControl(ID_NEW_MACRO);
    const int id = m_controller->Macros().SelectedMacroId();
    ASSERT_GT(id, 0);
    ClickControl(ID_DELAY_NONE);
    EXPECT_FALSE(Control(ID_RECORDING_NOTE)->IsVisible());
    ClickControl(ID_START_RECORDING);
    ASSERT_EQ(m_controller->Macros().Mode(), RecordingMode::Recording);
    EXPECT_TRUE(Control(ID_RECORDING_NOTE)->IsVisible());
    EXPECT_TRUE(Control(ID_STOP_RECORDING)->IsVisible());
    EXPECT_FALSE(Control(ID_START_RECORDING)->IsVisible());
    EXPECT_FALSE(Control(ID_MACRO_LIST)->IsEnabled()) << "the macro cannot change while recording";
    EXPECT_FALSE(m_window->GetControl(ID_TABS)->IsEnabled()) << "nor the page";

    Key('A', 0x1E, true);
    Key('A', 0x1E, true, true); // auto-repeat
    Key('A', 0x1E, false);
    Key(VK_TAB, 0x0F, true);
    Key(VK_TAB, 0x0F, false);
    Type(L"x");
    EXPECT_EQ(Shown(), "A v 0, A ^ 0, Tab v 0, Tab ^ 0") << "the rows appear while recording";
    ClickControl(ID_STOP_RECORDING);

    EXPECT_EQ(m_controller->Macros().Mode(), RecordingMode::Off);
    EXPECT_EQ(Stored(id), "A v 0, A ^ 0, Tab v 0, Tab ^ 0");
    std::vector<MacroEventRecord> events;
    m_db.LoadMacroEvents(id, events);
    EXPECT_EQ(events[0].m_value, 'A');
    EXPECT_EQ(events[2].m_value, VK_TAB);
    EXPECT_FALSE(Control(ID_RECORDING_NOTE)->IsVisible());
    EXPECT_TRUE(Control(ID_MACRO_LIST)->IsEnabled());
    EXPECT_TRUE(m_window->GetControl(ID_TABS)->IsEnabled());
    EXPECT_EQ(static_cast<MEdit*>(Control(ID_PLAY_TIMES))->GetEditText(), L"1") << "no key reached a field";

    // Once stopped, keys are the window's again.
    Key('B', 0x30, true);
    Key('B', 0x30, false);
    EXPECT_EQ(Stored(id), "A v 0, A ^ 0, Tab v 0, Tab ^ 0");
}

// Catches the page keeping the previous language's names and captions, or showing stale macros
// after a device load replaced the database's contents.
TEST_F(MacroPageTest, ShowsTheLanguageAndTheReloadedDatabase) {
    AddMacro("Macro 7", {{"A", 2, 65, 5}});
    AddMacro("\xe5\xae\x8f 8", {});
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0), L"Macro 7");
    EXPECT_EQ(List().GetItemText(1), L"Macro 8");

    m_window->OnLanguageChosen(2052);
    EXPECT_EQ(List().GetItemText(0), L"\u5b8f 7");
    EXPECT_EQ(List().GetItemText(1), L"\u5b8f 8");
    EXPECT_EQ(static_cast<MControlFont*>(Control(ID_MACRO_LIST_LABEL))->GetTitle(), Text(TXT_MACRO_LIST));
    EXPECT_EQ(static_cast<MControlFont*>(Control(ID_START_RECORDING))->GetTitle(), Text(TXT_START_RECORDING));
    EXPECT_NE(Text(TXT_START_RECORDING), L"Start Recording");
    EXPECT_EQ(Shown(), "A v 5") << "the events stay";
    m_window->OnLanguageChosen(1033);
    EXPECT_EQ(List().GetItemText(1), L"Macro 8");

    // A device load: the database now holds other macros and settings.
    std::vector<MacroRecord> macros;
    m_db.LoadMacros(macros);
    for (const MacroRecord& m : macros)
        ASSERT_TRUE(m_db.DeleteMacro(m.m_macroId));
    const int id = AddMacro("Loaded", {{"C", 2, 67, 1}, {"C", 3, 67, 2}});
    MacroRecord settings;
    ASSERT_TRUE(m_db.LoadMacro(id, settings));
    settings.m_playTimes = 5;
    settings.m_delayType = DELAY_FIXED;
    settings.m_delayTime = 30;
    ASSERT_TRUE(m_db.UpdateMacroSettings(settings));
    m_window->ReloadPages(LOAD_MACROS);
    Pump();
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0), L"Loaded");
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(Shown(), "C v 1, C ^ 2");
    EXPECT_EQ(static_cast<MEdit*>(Control(ID_PLAY_TIMES))->GetEditText(), L"5");
    EXPECT_EQ(static_cast<MEdit*>(Control(ID_FIXED_DELAY))->GetEditText(), L"30");
    EXPECT_TRUE(Control(ID_FIXED_DELAY)->IsEnabled());

    // And a device load that leaves no macro disables the editing controls.
    ASSERT_TRUE(m_db.DeleteMacro(id));
    m_window->ReloadPages(LOAD_MACROS);
    Pump();
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Events().GetItemCount(), 0);
    EXPECT_FALSE(Control(ID_START_RECORDING)->IsEnabled());
    EXPECT_TRUE(Control(ID_NEW_MACRO)->IsEnabled());
}

// Catches export and import not going through the host's chooser, a cancelled choice doing
// something, or a message after an import or export that worked.
TEST_F(MacroPageTest, ImportAndExportThroughTheChooser) {
    const int id = AddMacro("Macro 1", {{"A", 2, 65, 10}, {"A", 3, 65, 0}});
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    const std::string file = m_folder.Path("exported.xml");

    m_host.m_chosenFile = std::nullopt;
    ClickControl(ID_EXPORT_MACRO);
    ASSERT_EQ(m_host.m_fileRequests.size(), 1u);
    EXPECT_EQ(m_host.m_fileRequests[0].m_mode, FileRequest::Mode::Save);
    EXPECT_FALSE(std::filesystem::exists(file)) << "cancelled";

    m_host.m_chosenFile = file;
    ClickControl(ID_EXPORT_MACRO);
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(m_host.m_fileRequests.size(), 2u);
    ASSERT_FALSE(m_host.m_fileRequests[1].m_filters.empty());
    EXPECT_EQ(m_host.m_fileRequests[1].m_filters[0].m_patterns, std::vector<std::string>{"*.xml"});

    ClickControl(ID_IMPORT_MACRO);
    EXPECT_EQ(m_host.m_fileRequests.back().m_mode, FileRequest::Mode::Open);
    ASSERT_EQ(List().GetItemCount(), 2);
    const int imported = static_cast<int>(List().GetItemData(1));
    EXPECT_NE(imported, id);
    EXPECT_EQ(Stored(imported), Stored(id));
    EXPECT_EQ(List().GetCurSel(), 0) << "the import is appended, not selected";

    EXPECT_TRUE(m_window->m_texts.empty()) << "no message after an import or export that worked";
    EXPECT_TRUE(m_window->m_asked.empty());
}

// Catches the macro page telling a refused import or a failed export in words of its own (or not
// at all) instead of naming the file and the reason as the keyboard page does, and a refused file
// leaving a macro or profile behind.
TEST_F(MacroPageTest, FileFailuresAreToldAsOnTheKeyboardPage) {
    AddMacro("Macro 1", {{"A", 2, 65, 10}, {"A", 3, 65, 0}});
    m_window->LoadPages(LOAD_MACROS);
    Pump();
    const struct {
        const char* what;
        std::string path;
        int reason;
    } cases[] = {
        {"broken markup", m_folder.Write("broken.xml", "<macro><macroinfo"), TXT_FILE_NOT_EXCHANGE},
        {"missing", m_folder.Path("gone.xml"), TXT_FILE_MISSING},
        {"too large", m_folder.Write("huge.xml", std::string(kMaxExchangeFileBytes + 1, ' ')),
         TXT_FILE_TOO_LARGE},
    };
    const size_t profilesBefore = m_controller->Profiles().Items().size();
    for (const auto& c : cases) {
        const std::wstring name = MRender::FromUtf8(c.path.substr(c.path.rfind('/') + 1));
        std::wstring told[2];
        for (const bool macroPage : {true, false}) {
            m_window->m_texts.clear();
            m_host.m_chosenFile = c.path;
            m_window->OpenPage(macroPage ? PageTab::Macros : PageTab::Keys);
            Pump();
            if (macroPage) {
                ClickControl(ID_IMPORT_MACRO);
            } else {
                m_window->KeysPage()->ImportProfile();
                Pump();
            }
            ASSERT_EQ(m_window->m_texts.size(), 1u) << c.what;
            EXPECT_EQ(m_window->m_texts[0].title,
                      macroPage ? TXT_IMPORT_MACRO_TITLE : TXT_IMPORT_PROFILE_TITLE)
                << c.what;
            told[macroPage] = m_window->m_texts[0].text;
        }
        EXPECT_NE(told[1].find(name), std::wstring::npos) << c.what;
        EXPECT_NE(told[1].find(Text(c.reason)), std::wstring::npos) << c.what;
        EXPECT_EQ(told[1], told[0]) << c.what << ": the two pages say it differently";
        EXPECT_TRUE(m_window->m_asked.empty()) << c.what;
    }
    std::vector<MacroRecord> macros;
    m_db.LoadMacros(macros);
    EXPECT_EQ(macros.size(), 1u) << "nothing half-imported";
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(m_controller->Profiles().Items().size(), profilesBefore);

    // A place that cannot be written is named with its reason too.
    m_window->OpenPage(PageTab::Macros);
    Pump();
    m_window->m_texts.clear();
    m_host.m_chosenFile = m_folder.Path("no/such/folder/out.xml");
    ClickControl(ID_EXPORT_MACRO);
    ASSERT_EQ(m_window->m_texts.size(), 1u);
    EXPECT_EQ(m_window->m_texts[0].title, TXT_EXPORT_MACRO_TITLE);
    EXPECT_NE(m_window->m_texts[0].text.find(L"out.xml"), std::wstring::npos);
    EXPECT_NE(m_window->m_texts[0].text.find(Text(TXT_FILE_WRITE_FAILED)), std::wstring::npos);
}
